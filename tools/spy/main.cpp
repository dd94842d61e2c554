// quindle-spy: watches a run file event by event, in a window and on the terminal, and
// follows a run still being written as tail -f follows a log; see usage().
#include "RunSource.h"
#include "SpyViews.h"
#ifdef QUINDLE_SPY_HTTP
#include "HttpView.h"
#endif

#include "TH1.h"
#include "TSystem.h"

#include <getopt.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set from the signal handler and read by the loop in main. A handler may do little more than
// store to a volatile sig_atomic_t, so all the work of ending is left to the loop's exit, which
// still draws and writes the histograms.
volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
    gStop = 1;
}

void usage(std::ostream &out) {
    out << "usage: quindle-spy [options] RUN.orv\n"
           "  -p, --pedestals FILE   pedestal file; without one the pedestals and noise are\n"
           "                         computed from the run's first events (see -n)\n"
           "  -n, --pedestal-events N  events for those pedestals (default 500)\n"
           "  -g, --gain FILE        gain file\n"
           "  -m, --mask FILE        channel mask file\n"
           "  -f, --follow           follow the run as it is written (as tail -f does)\n"
           "  -r, --rate HZ          start running at HZ events a second (0: as fast as it goes)\n"
           "  -c, --clusters-only    step to events with clusters only\n"
           "  -o, --output FILE      ROOT file for the histograms (default RUN_spy.root here)\n"
           "  -i, --draw-interval MS redraw at most every MS milliseconds (default 50)\n"
           "  -e, --exit-at-end      end at the end of the run (with --follow: never)\n"
           "  -P, --print-events     one line per event shown on standard output\n"
           "  -b, --batch            no window\n"
           "      --http PORT        serve the views to a browser on PORT (0: a free port,\n"
           "                         told on standard error)\n"
           "      --http-address ADDR  listen on ADDR (default 127.0.0.1, this machine only)\n"
           "      --http-interval S  a new snapshot for the browser at most every S seconds\n"
           "                         (default 1)\n"
           "      --jsroot DIR       JSROOT's folder (default: found beside the program)\n"
           "  -h, --help             this text\n"
           "Commands (standard input, a line each) and keys (in the window):\n"
           "  next [K] / n, Right    K events on (default 1)\n"
           "  prev [K] / p, Left     K events back\n"
           "  goto N / digits then g or Return   event N\n"
           "  run [HZ] / r, space    run freely (space and r pause again)\n"
           "  pause                  stop running\n"
           "  clusters on|off / c    step to events with clusters only, or to every event\n"
           "  write [FILE] / w       write the histograms now\n"
           "  status                 where the display is, on standard error\n"
           "  quit / q               write the histograms and end\n"
           "  (window keys u and s: unzoom, save the view as spy.png)\n";
}

// The whole string must be one number within lo..hi. No digits leaves end at s, "12x" leaves end
// on the x, and an overflow shows only in errno, which is why it is cleared first. v is
// overwritten even when the result is false, so callers give up on false and don't go on with v.
bool to_long(const char *s, long long lo, long long hi, long long &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtoll(s, &end, 10);
    return end != s && *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

// The range test also covers what strtod accepts beyond plain numbers: "nan" fails both
// comparisons, and "inf" or an overflowing value is above hi, so errno needs no look here.
bool to_double(const char *s, double lo, double hi, double &v) {
    char *end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == '\0' && v >= lo && v <= hi;
}

// Each text continues a sentence that starts with the run's name, both in the report on standard
// error and in the canvas's status, so it must stay a verb phrase.
const char *change_text(AsciiRoot::FileChange c) {
    switch (c) {
    case AsciiRoot::FileChange::kReplaced:
        return "was replaced by another file";
    case AsciiRoot::FileChange::kGone:
        return "was removed";
    case AsciiRoot::FileChange::kTruncated:
        return "was truncated";
    case AsciiRoot::FileChange::kRewritten:
        return "was written anew from its start";
    default:
        return "";
    }
}

#ifdef QUINDLE_SPY_HTTP
// The views' snapshot for the browser: the same file Write makes, written in a folder of the
// program's own and read back, handed to the server's threads as bytes.
class Snapshots {
  public:
    // An empty fDir means that Start was not called or failed, so there is nothing of ours to
    // remove. The file goes first because rmdir takes away empty folders only.
    ~Snapshots() {
        if (fDir.empty()) return;
        ::unlink((fDir + "/snapshot.root").c_str());
        ::rmdir(fDir.c_str());
    }
    bool Start(std::string &error) {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/quindle-spy-XXXXXX";
        // mkdtemp replaces the XXXXXX inside templ itself, hence the writable pointer to its first
        // character. It makes a new folder open to this user only.
        if (!mkdtemp(&templ[0])) {
            error = "cannot make a folder for the browser's snapshots: " +
                    std::string(std::strerror(errno));
            return false;
        }
        // Set only once the folder exists, since the destructor removes whatever fDir names.
        fDir = templ;
        return true;
    }
    // The bytes of the last snapshot and the milliseconds it took to make.
    std::size_t size = 0;
    double ms = 0;
    // Goes through the file because Write is what produces the ROOT bytes: write, read back whole,
    // list the objects, hand both to the server. It must run on the thread that fills the
    // histograms. On false the server has been given nothing new.
    bool Publish(SpyViews &views, HttpView &server, std::string &error) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string path = fDir + "/snapshot.root";
        if (!views.Write(path, error)) return false;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            error = "cannot read back " + path;
            return false;
        }
        // Name, title and class of each object in the snapshot, copied as text so that the
        // server's side needs no ROOT object to list them. The canvas comes last, after the
        // histograms in the order of their pads.
        std::vector<HttpView::Item> items;
        for (TH1 *h : views.Histograms())
            items.push_back({h->GetName(), h->GetTitle(), h->ClassName()});
        items.push_back(
            {views.Canvas().GetName(), views.Canvas().GetTitle(), views.Canvas().ClassName()});
        std::string file = bytes.str();
        // Taken before the move below, after which file no longer holds the bytes.
        size = file.size();
        server.Publish(std::move(file), std::move(items));
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                 .count();
        return true;
    }

  private:
    std::string fDir;
};
#endif

// Drops the folder, so the output lands in the current directory: "/data/run12.orv" gives
// "run12_spy.root". Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which
// keeps the whole name. A name that is nothing but ".orv" is not stripped.
std::string default_output(const std::string &run) {
    std::string base = run.substr(run.find_last_of('/') + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".orv") == 0)
        base.erase(base.size() - 4);
    return base + "_spy.root";
}

// The events added to the histograms, as ranges: each event counts once, however often it is
// shown, and a jump leaves a gap that stepping through later fills. A few ranges per jump,
// nothing per event.
class Seen {
  public:
    // Ranges never overlap, so only the first one ending after n can hold it. With [0,3) and [4,6)
    // stored, 3 finds the range ending at 6, whose start 4 is above 3: not seen.
    bool has(long long n) const {
        auto it = fEnds.upper_bound(n); // the first range ending after n
        return it != fEnds.end() && it->second <= n;
    }
    // Keeps the ranges disjoint and merged with their neighbours. With [0,3) and [4,6) stored,
    // adding 3 begins as [3,4), takes over [4,6) because it starts at 4, then [0,3) because it
    // ends at 3, and leaves the single range [0,6).
    void add(long long n) {
        if (has(n)) return;
        long long lo = n, hi = n + 1;
        auto after = fEnds.upper_bound(n);
        if (after != fEnds.end() && after->second == n + 1) {
            hi = after->first;
            after = fEnds.erase(after);
        }
        // Keys are exclusive ends, so a range keyed n ends just before n and touches the new one.
        auto before = fEnds.find(n);
        if (before != fEnds.end()) {
            lo = before->second;
            fEnds.erase(before);
        }
        // Stored last, under the merged end. A neighbour left in the map would overlap this range
        // and break the lookup in has.
        fEnds[hi] = lo;
    }

  private:
    std::map<long long, long long> fEnds; // end (exclusive) -> start
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The state of one watching session and what each command does to it. Nothing here loops over time
// or waits: main calls forward while running and feeds command from the queue. Everything works on
// the one event that source's reader holds, so a successful read_at must come before show or
// wanted.
struct Spy {
    RunSource source;
    SpyViews views;
    bool follow = false, exitAtEnd = false, print = false, clustersOnly = false;
    // running is switched by the user and by the end of the run. stopped is final: main sets it
    // when the file is no longer the same run, and from then on neither events nor commands other
    // than quitting are taken. endReported keeps the check for a cut-short run to one time.
    bool running = false, quit = false, stopped = false, endReported = false;
    // Events a second; 0 means no pacing, as many events as fit between two redraws.
    double rate = 0;
    int pedEvents = 500;
    double drawInterval = 0.05;
    std::string output;
    // Lines from standard input and keys from the window both end up here, so they are carried out
    // in order of arrival at one place in main's loop.
    std::deque<std::string> commands;
    std::string digits; // typed in the window before g or Return
    std::string served; // the browser's latest snapshot, for status
    bool pedestalsReady = false;
    // Also moves over events that forward passes by in clusters-only mode, so it can be ahead of
    // what was last shown. -1 before the first event makes forward begin at 0.
    long long current = -1; // the event shown
    Seen seen;              // the events added to the histograms
    // The program's exit code once the loop has run: 3 when the run's file changed underneath, 4
    // when the final write failed, otherwise 0.
    int status = 0;

    Spy(const std::string &run, const std::string &ped, const std::string &gain,
        const std::string &mask, bool window)
        : source(run, ped, gain, mask), views(window) {}

    void report(const std::string &line) { std::cerr << "quindle-spy: " << line << std::endl; }

    // The event the reader holds becomes the one shown.
    void show(long long n) {
        AsciiRoot &r = source.reader();
        r.process_event(true);
        r.find_clusters(-1);
        // Asked before the add below, which would make the answer true for every event. Going back
        // to an event therefore redraws it without counting it a second time.
        const bool fresh = !seen.has(n);
        views.ShowEvent(r, n, fresh);
        if (fresh) seen.add(n);
        current = n;
        if (print) {
            int k = 0;
            for (auto it = r.begin(); it != r.end(); ++it)
                ++k;
            std::printf("event %lld time %.3f temp %.2f clusters %d\n", n, r.time(), r.temp(), k);
            // One flush per event, so that a program reading these lines through a pipe gets each
            // as it is shown and not when a buffer fills.
            std::fflush(stdout);
        }
    }

    // Passes over events without clusters when asked to, adding them to the histograms.
    bool wanted(long long n) {
        // Without the filter nothing is processed here; show does that for the event it displays.
        if (!clustersOnly) return true;
        AsciiRoot &r = source.reader();
        r.process_event(true);
        r.find_clusters(-1);
        if (!r.empty()) return true;
        // A passed event still belongs in the accumulated histograms, so the filter changes what
        // the user steps through and not what is counted.
        if (!seen.has(n)) {
            views.ShowEvent(r, n, true);
            seen.add(n);
        }
        return false;
    }

    // One step forward; false when the run has no next event (yet).
    bool forward() {
        // Goes round more than once only when clusters-only mode passes over events; one call can
        // therefore read a long stretch of the run.
        for (;;) {
            const long long n = current + 1;
            const RunSource::Got got = source.read_at(n);
            if (got != RunSource::kEvent) {
                // While following, a missing event may simply not be written yet: false is
                // returned without ending anything, and main tries the same number again on a
                // later pass.
                if (got == RunSource::kEnd || !follow) atEnd();
                return false;
            }
            if (wanted(n)) {
                show(n);
                return true;
            }
            // Without this step the loop would read the same event for ever. It also lets a
            // followed run resume after the events already passed when more of them arrive.
            current = n; // passed over
        }
    }

    // Goes k events back, not below 0, and in clusters-only mode further back to the nearest event
    // that has clusters. From event 10 with k = 3 it tries 7, then 6, then 5. Here k counts events
    // of either kind, whereas "next K" in that mode counts only those with clusters.
    void backward(long long k) {
        long long n = current - k;
        if (n < 0) n = 0;
        for (; n >= 0; --n) {
            if (source.read_at(n) != RunSource::kEvent) return;
            if (!clustersOnly || wanted(n)) {
                show(n);
                return;
            }
        }
    }

    // An event asked for by number is shown even in clusters-only mode. The events jumped over are
    // not read into the histograms; seen keeps the gap.
    void jump(long long n) {
        const RunSource::Got got = source.read_at(n);
        if (got == RunSource::kEvent) {
            show(n);
            return;
        }
        report("event " + std::to_string(n) + " is not in the run" + (follow ? " yet" : "") + " (" +
               std::to_string(source.found()) + " events found)");
        if (current >= 0) source.read_at(current); // the reader back on the event shown
    }

    void atEnd() {
        if (!follow && !endReported) {
            // A run that ends inside an event was cut short: its last bytes are no event.
            endReported = true;
            struct stat st;
            // What lies behind the reader's position: a file of 1000 bytes with the reader at 940
            // has 60 left. A failing stat counts as nothing left, so it yields no message.
            const long long left = ::stat(source.run().c_str(), &st) == 0
                                       ? static_cast<long long>(st.st_size) - source.reader().tell()
                                       : 0;
            if (source.next() == source.found() && left > 0)
                report("the run ends inside an event: its last " + std::to_string(left) +
                       " bytes are not a whole event (the run was cut short)");
        }
        // Clearing running also keeps this message to one per run command: stepping by hand
        // against the end gets here with running false and stays silent.
        if (running && !follow) {
            running = false;
            report("end of the run: " + std::to_string(source.found()) + " events");
        }
        if (exitAtEnd && !follow) quit = true;
    }

    bool write(const std::string &path) {
        std::string error;
        if (!views.Write(path, error)) {
            report(error);
            return false;
        }
        report("histograms of " + std::to_string(views.Accumulated()) + " events written to " +
               path);
        return true;
    }

    // Takes one line from the terminal or the queue's key equivalents: a verb and at most one
    // argument. A bad count, rate or event number is reported and leaves the state as it was.
    // Results go to standard error, apart from the event lines that show prints.
    void command(const std::string &line) {
        std::istringstream in(line);
        std::string verb, arg;
        in >> verb >> arg;
        long long k = 1;
        double hz = 0;
        if (verb.empty()) return;
        if (verb == "next" || verb == "n") {
            if (!arg.empty() && !to_long(arg.c_str(), 1, 1000000000, k))
                return report("next needs a count: " + line);
            // Stops at the first step that fails, so "next 1000" with 10 events left makes 10
            // steps. The steps are done in one go, with no redraw until the command is finished.
            while (k-- > 0 && forward()) {
            }
        } else if (verb == "prev" || verb == "p" || verb == "previous") {
            if (!arg.empty() && !to_long(arg.c_str(), 1, 1000000000, k))
                return report("prev needs a count: " + line);
            backward(k);
        } else if (verb == "goto" || verb == "g" || verb == "jump") {
            // An argument is required: an empty one fails to_long. The upper bound keeps n + 1,
            // used for the end of a range in Seen, far from overflow.
            if (!to_long(arg.c_str(), 0, (1LL << 62), k))
                return report("goto needs an event number: " + line);
            jump(k);
        } else if (verb == "run" || verb == "r") {
            if (!arg.empty() && !to_double(arg.c_str(), 0, 1e9, hz))
                return report("run needs a rate in events a second: " + line);
            // A bare "run" resumes at the rate used before, while "run 0" removes the pacing.
            if (!arg.empty()) rate = hz;
            running = true;
        } else if (verb == "pause") {
            running = false;
        } else if (verb == "clusters" || verb == "c") {
            clustersOnly = arg.empty() ? !clustersOnly : arg == "on";
            if (!arg.empty() && arg != "on" && arg != "off")
                return report("clusters on or off: " + line);
        } else if (verb == "write" || verb == "w") {
            write(arg.empty() ? output : arg);
        } else if (verb == "status") {
            report("event " + std::to_string(current) + ", " + std::to_string(source.found()) +
                   " found, " + std::to_string(views.Accumulated()) + " accumulated, " +
                   (running ? "running" : "paused") + (clustersOnly ? ", clusters only" : "") +
                   (served.empty() ? "" : ", " + served));
        } else if (verb == "quit" || verb == "q" || verb == "exit") {
            quit = true;
        } else {
            report("unknown command: " + line +
                   " (next, prev, goto N, run [HZ], pause, clusters on|off, write [FILE], status, "
                   "quit)");
        }
    }

    // Called from inside ROOT's event handling, so it only queues command lines and leaves the
    // work to main's loop. ch is the character, sym the key symbol for keys such as Return and the
    // arrows that have no printable one.
    void key(int ch, int sym) {
        if (ch >= '0' && ch <= '9') {
            digits += static_cast<char>(ch);
            return;
        }
        // Taken and cleared before the key is looked at, so any key other than a digit uses up the
        // typed number: 1, 2, g goes to event 12, while 1, 2, n, g makes one step and no jump.
        const std::string typed = digits;
        digits.clear();
        if ((ch == 'g' || sym == 0xff0d) && !typed.empty())
            return commands.push_back("goto " + typed);
        if (ch == 'n' || sym == 0xff53) return commands.push_back("next");
        if (ch == 'p' || sym == 0xff51) return commands.push_back("prev");
        // Resolved when the key is pressed, from the state at that moment, into an explicit pause
        // or run.
        if (ch == ' ' || ch == 'r') return commands.push_back(running ? "pause" : "run");
        if (ch == 'c') return commands.push_back("clusters");
        // Doubles the rate: at 100 it queues "run 200.000000". Unpaced running stays unpaced,
        // since 0 has nothing above it. Like minus, this also starts a paused display.
        if (ch == '+') return commands.push_back("run " + std::to_string(rate > 0 ? rate * 2 : 0));
        // Halves the rate. From unpaced running there is no number to halve, so it starts at 1000
        // events a second.
        if (ch == '-')
            return commands.push_back("run " + std::to_string(rate > 0 ? rate / 2 : 1000));
        if (ch == 'w') return commands.push_back("write");
        if (ch == 'q') return commands.push_back("quit");
    }
};

// Lines from standard input, without waiting; false at its end.
bool read_commands(std::string &pending, std::deque<std::string> &out) {
    // The zero timeout makes poll return at once, so the window and the run are not held up.
    // pending carries an unfinished line from call to call: "ne" now and "xt" with its newline
    // later make one "next".
    pollfd p{0, POLLIN, 0};
    // POLLHUP is accepted too: a pipe whose writer has closed may report it alone, and only the
    // read that follows returns 0 and shows the end.
    while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // A last line without a newline is still a command.
            if (!pending.empty()) out.push_back(pending);
            pending.clear();
            return false;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            out.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    return true;
}

// Commands are read only from a terminal or a pipe. Input from /dev/null or a regular file is left
// unread, so its immediate end does not count as the user having finished.
bool stdin_commands() {
    struct stat st;
    return isatty(0) || (fstat(0, &st) == 0 && S_ISFIFO(st.st_mode));
}

} // namespace

// Checks options and files, starts the browser server if asked, then repeats one loop until quit
// or a signal: open the run, get pedestals, take commands, step events, check the file, redraw,
// publish a snapshot, wait briefly if idle. All of it is on this thread, so no step may block for
// long. Exit codes are 2 for wrong usage, 1 for a failed start, 3 for a run that changed and 4 for
// histograms not written.
int main(int argc, char **argv) {
    std::string ped, gain, mask, output;
    bool follow = false, exitAtEnd = false, print = false, clustersOnly = false, batch = false;
    // -1 stands for no --rate given, which must differ from "--rate 0": the latter starts running
    // without pacing.
    double rate = -1, drawMs = 50, httpInterval = 1;
    // -1 is off, since 0 is a valid request for a free port.
    long long httpPort = -1;
    std::string httpAddress = "127.0.0.1", jsroot;
    long long pedEvents = 500;
    // Options without a short letter get values from 1000 up, beyond any character getopt_long can
    // return for a short one.
    static const option longopts[] = {{"pedestals", required_argument, nullptr, 'p'},
                                      {"pedestal-events", required_argument, nullptr, 'n'},
                                      {"gain", required_argument, nullptr, 'g'},
                                      {"mask", required_argument, nullptr, 'm'},
                                      {"follow", no_argument, nullptr, 'f'},
                                      {"rate", required_argument, nullptr, 'r'},
                                      {"clusters-only", no_argument, nullptr, 'c'},
                                      {"output", required_argument, nullptr, 'o'},
                                      {"draw-interval", required_argument, nullptr, 'i'},
                                      {"exit-at-end", no_argument, nullptr, 'e'},
                                      {"print-events", no_argument, nullptr, 'P'},
                                      {"batch", no_argument, nullptr, 'b'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"http", required_argument, nullptr, 1000},
                                      {"http-address", required_argument, nullptr, 1001},
                                      {"http-interval", required_argument, nullptr, 1002},
                                      {"jsroot", required_argument, nullptr, 1003},
                                      {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "p:n:g:m:fr:co:i:ePbh", longopts, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            ped = optarg;
            break;
        case 'g':
            gain = optarg;
            break;
        case 'm':
            mask = optarg;
            break;
        case 'o':
            output = optarg;
            break;
        case 'f':
            follow = true;
            break;
        case 'c':
            clustersOnly = true;
            break;
        case 'e':
            exitAtEnd = true;
            break;
        case 'P':
            print = true;
            break;
        case 'b':
            batch = true;
            break;
        case 'n':
            if (!to_long(optarg, 1, 1000000, pedEvents)) {
                std::cerr << "quindle-spy: --pedestal-events needs a number from 1 to 1000000"
                          << std::endl;
                return 2;
            }
            break;
        case 'r':
            if (!to_double(optarg, 0, 1e9, rate)) {
                std::cerr << "quindle-spy: --rate needs events a second, 0 or more" << std::endl;
                return 2;
            }
            break;
        case 'i':
            if (!to_double(optarg, 0, 60000, drawMs)) {
                std::cerr << "quindle-spy: --draw-interval needs milliseconds, 0 to 60000"
                          << std::endl;
                return 2;
            }
            break;
        case 1000:
            if (!to_long(optarg, 0, 65535, httpPort)) {
                std::cerr << "quindle-spy: --http needs a port from 0 to 65535" << std::endl;
                return 2;
            }
            break;
        case 1001:
            httpAddress = optarg;
            break;
        case 1002:
            if (!to_double(optarg, 0.05, 3600, httpInterval)) {
                std::cerr << "quindle-spy: --http-interval needs seconds, 0.05 to 3600"
                          << std::endl;
                return 2;
            }
            break;
        case 1003:
            jsroot = optarg;
            break;
        case 'h':
            usage(std::cout);
            return 0;
        default:
            usage(std::cerr);
            return 2;
        }
    }
    if (optind + 1 != argc) {
        usage(std::cerr);
        return 2;
    }
    const std::string run = argv[optind];
    // Checked up front so that a mistyped name is told by name and reason before a window opens.
    // The files not given are empty strings and are skipped.
    for (const std::string *f : {&ped, &gain, &mask})
        if (!f->empty() && access(f->c_str(), R_OK) != 0) {
            std::cerr << "quindle-spy: cannot read " << *f << ": " << std::strerror(errno)
                      << std::endl;
            return 1;
        }

#ifdef QUINDLE_SPY_HTTP
    HttpView server;
    Snapshots snapshots;
    if (httpPort >= 0) {
        if (jsroot.empty()) jsroot = FindJsroot("/proc/self/exe");
        struct stat st;
        // One known file inside the folder is tested, so a wrong --jsroot is refused here and not
        // discovered later as a blank page.
        if (jsroot.empty() || ::stat((jsroot + "/modules/main.mjs").c_str(), &st) != 0) {
            std::cerr << "quindle-spy: --http needs JSROOT's files: none "
                      << (jsroot.empty() ? std::string("beside the program")
                                         : "in " + jsroot + " (no modules/main.mjs)")
                      << "; name the folder with --jsroot" << std::endl;
            return 1;
        }
        std::string error;
        // The folder comes first; if it can't be made, the server is not started at all.
        if (!snapshots.Start(error) ||
            !server.Start(httpAddress, static_cast<int>(httpPort), jsroot, error)) {
            std::cerr << "quindle-spy: " << error << std::endl;
            return 1;
        }
        if (httpAddress.compare(0, 4, "127.") != 0 && httpAddress != "::1")
            std::cerr << "quindle-spy: warning: the browser view listens on " << httpAddress
                      << ", open to the network: anyone who reaches it sees the run" << std::endl;
        // The port is asked of the server because with --http 0 it is known only after the start.
        // An IPv6 address contains colons and needs brackets in a URL: "::1" is printed as
        // "[::1]".
        std::cerr << "quindle-spy: serving the views on http://"
                  << (httpAddress.find(':') != std::string::npos ? "[" + httpAddress + "]"
                                                                 : httpAddress)
                  << ":" << server.Port() << "/" << std::endl;
    }
#else
    if (httpPort >= 0) {
        std::cerr << "quindle-spy: --http is not available: this build has no libmicrohttpd"
                  << std::endl;
        return 1;
    }
#endif

    struct sigaction sa {};
    // No SA_RESTART among the flags: a signal during the idle poll ends the wait, and the loop's
    // condition sees gStop at once.
    sa.sa_handler = onStop;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    Spy spy(run, ped, gain, mask, !batch);
    spy.follow = follow;
    spy.exitAtEnd = exitAtEnd;
    spy.print = print;
    spy.clustersOnly = clustersOnly;
    spy.output = output.empty() ? default_output(run) : output;
    spy.drawInterval = drawMs / 1000.0;
    // Following implies running even without --rate; otherwise the display opens paused on the
    // first event.
    spy.running = rate >= 0 || follow;
    spy.rate = rate > 0 ? rate : 0;
    spy.views.Canvas().onKey = [&spy](int ch, int sym) { spy.key(ch, sym); };
    // Remembered from the start, because a missing window later means two things: it was closed by
    // the user, which ends the program, or there never was one.
    const bool hadWindow = spy.views.Canvas().HasWindow();

    bool commandsOpen = stdin_commands();
    std::string pending;
    // An hour in the past, so the first pass finds the redraw due whatever the interval.
    Clock::time_point lastDraw = Clock::now() - std::chrono::hours(1), lastStep = Clock::now(),
                      lastCheck = Clock::now();
    bool waitingShown = false;
#ifdef QUINDLE_SPY_HTTP
    long long published = -1; // the views' revision in the browser's snapshot
    Clock::time_point lastSnapshot = Clock::now() - std::chrono::hours(1);
#endif
    while (!spy.quit && !gStop) {
        // The run: opened once its header is there, its pedestals once it has their events.
        if (!spy.source.is_open()) {
            std::string error;
            if (!spy.source.open(error)) {
                // open gives an empty error when the header is merely not complete yet. That is
                // worth waiting for only while following; a real error ends the program either
                // way, before any output is written.
                if (!error.empty() || !follow) {
                    spy.report(error.empty() ? run + " holds no complete header" : error);
                    return 1;
                }
                if (!waitingShown) spy.views.SetStatus("waiting for the run's header");
                waitingShown = true;
            }
        }
        if (spy.source.is_open() && !spy.pedestalsReady) {
            if (spy.source.has_pedestals() ||
                spy.source.compute_pedestals(static_cast<int>(pedEvents), follow) ==
                    RunSource::kEvent) {
                spy.pedestalsReady = true;
                spy.views.SetCalibration(spy.source.reader());
                spy.views.SetStatus(follow ? "following" : "");
                if (!spy.source.has_pedestals())
                    spy.report("pedestals and noise from the first " + std::to_string(pedEvents) +
                               " events");
                // When not running nothing else would call forward, and the display would stay
                // empty until the first command.
                if (!spy.running) spy.forward(); // the first event on show
            } else {
                spy.views.SetStatus("waiting for " + std::to_string(pedEvents + 1) +
                                    " events for the pedestals");
            }
        }
        // What the user asked.
        if (commandsOpen) {
            commandsOpen = read_commands(pending, spy.commands);
            // With no window, no growing run and nothing running, no further input can come. The
            // quit goes to the back of the queue, so commands read just before the end of input
            // are carried out first.
            if (!commandsOpen && !hadWindow && !follow && !spy.running)
                spy.commands.push_back("quit");
        }
        // Runs the window's events, including key presses, which reach Spy::key and add to the
        // queue handled just below.
        gSystem->ProcessEvents();
        if (hadWindow && !spy.views.Canvas().HasWindow()) spy.quit = true; // the window closed
        while (!spy.commands.empty() && !spy.quit) {
            const std::string c = spy.commands.front();
            spy.commands.pop_front();
            // Commands other than quit or q are dropped, not kept, while there is no calibrated
            // event to act on and after the run has been given up.
            if (spy.pedestalsReady && !spy.stopped)
                spy.command(c);
            else if (c == "quit" || c == "q")
                spy.quit = true;
        }
        // Running: events at the rate, or as many as come until the next redraw is due.
        bool idle = true;
        if (spy.running && spy.pedestalsReady && !spy.stopped) {
            if (spy.rate > 0) {
                const double period = 1.0 / spy.rate;
                // No catching up after a pause or a wait for the run to grow.
                if (seconds_since(lastStep) > 1.0)
                    lastStep = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(period));
                // Makes up the steps that came due during the last pass: at 100 events a second
                // and 35 ms since the last step, three events are read and 5 ms remain. The limit
                // of 1000 lets commands and redraws in even when reading can't keep up with the
                // rate.
                for (int k = 0; k < 1000 && seconds_since(lastStep) >= period; ++k) {
                    if (!spy.forward()) break;
                    // Advances by one period and not to the present time, so the remainder counts
                    // toward the next step and the average rate holds.
                    lastStep += std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(period));
                    idle = false;
                }
            } else {
                // Reading stops when the next redraw is due, 50 ms after the last one by default.
                // The test comes after the step, so at least one event is tried even if the redraw
                // is already late or the interval is 0.
                const Clock::time_point until =
                    lastDraw + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(spy.drawInterval));
                do {
                    if (!spy.forward()) break;
                    idle = false;
                } while (Clock::now() < until);
            }
        }
        // A followed run that is no longer the run is reported, and nothing more is read.
        if (spy.source.is_open() && !spy.stopped && seconds_since(lastCheck) > 0.02) {
            lastCheck = Clock::now();
            const AsciiRoot::FileChange ch = spy.source.change();
            if (ch != AsciiRoot::FileChange::kNone) {
                spy.stopped = true;
                spy.running = false;
                spy.status = 3;
                spy.report(run + " " + change_text(ch) + " after " +
                           std::to_string(spy.source.found()) +
                           " events: nothing more is read from it");
                spy.views.SetStatus(std::string("the run ") + change_text(ch) + ": stopped");
                // With a window the program stays open so the last views can be examined and
                // saved; without one nothing is left to do.
                if (!hadWindow) spy.quit = true;
            }
        }
        if (seconds_since(lastDraw) >= spy.drawInterval) {
            spy.views.Draw();
            lastDraw = Clock::now();
        }
#ifdef QUINDLE_SPY_HTTP
        // The browser's snapshot, made here on the loop's thread: the server never sees the
        // histograms being filled.
        if (httpPort >= 0 && spy.views.Revision() != published &&
            seconds_since(lastSnapshot) >= httpInterval) {
            std::string error;
            if (!snapshots.Publish(spy.views, server, error))
                spy.report(error);
            else {
                // Kept as text for the status command, which appends it to its line.
                char text[120];
                std::snprintf(text, sizeof text, "snapshot %lld of %zu bytes made in %.2f ms",
                              server.Version(), snapshots.size, snapshots.ms);
                spy.served = text;
            }
            // Set after a failure too, so the same views are not tried and reported again and
            // again; the next change brings a new attempt.
            published = spy.views.Revision();
            lastSnapshot = Clock::now();
        }
#endif
        if (idle) {
            // Nothing was read in this pass, so give up the processor for up to 5 ms. A command on
            // standard input ends the wait early; once that input is closed, poll is given no
            // descriptors and just sleeps.
            pollfd p{0, POLLIN, 0};
            poll(&p, commandsOpen ? 1 : 0, 5);
        }
    }
    spy.views.Draw();
    // Reached on quit, a closed window, a signal or a changed run, so what was accumulated is kept
    // in each case. A failed write sets 4 only if no earlier status is there to be hidden.
    if (!spy.write(spy.output) && spy.status == 0) spy.status = 4;
    return spy.status;
}

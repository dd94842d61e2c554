// What the tool does with bad input, interruptions and a full disk, through the real binary:
// each case with the message it must give, its exit status and what it leaves on disk
// (nothing under the final name unless converted; an earlier good file intact; never a
// temporary file that looks like a result).

#include "OrvGen.h"
#include "RootFileReader.h"
#include "TempDir.h"
#include "TFile.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Eight bytes that no conversion could produce, planted where an earlier result would lie.
// Comparing the whole content afterwards catches a truncation, an append or a rewrite, and
// expect_complete could not accept these bytes by mistake.
const std::vector<unsigned char> kOld = {'o', 'l', 'd', ' ', 'g', 'o', 'o', 'd'};

struct Outcome {
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;  // the signal that ended it
    bool timed_out = false;
    long max_rss_kb = 0; // the child's peak resident memory
    std::string out, err;
};

// Spawns the tool (or a command line that runs it), stdin from stdin_fd when given, and
// waits at most timeout_s seconds; on_start sees the pid and the stdout read end.
Outcome spawn(const std::vector<std::string> &argv, const std::string &cwd = "", int stdin_fd = -1,
              double timeout_s = 120, const std::function<void(pid_t, int)> &on_start = {},
              const std::vector<std::string> &env = {}) {
    Outcome r;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (stdin_fd >= 0) dup2(stdin_fd, 0);
        close(out[0]);
        close(err[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        putenv(const_cast<char *>("TZ=UTC"));
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> a;
        for (const std::string &s : argv)
            a.push_back(const_cast<char *>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (on_start) on_start(pid, out[0]);
    // Both pipes drained by a thread each, so that a chatty child never blocks on them.
    auto drain = [](int fd, std::string *s) {
        char buf[65536];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            s->append(buf, static_cast<size_t>(n));
        close(fd);
    };
    std::thread to(drain, out[0], &r.out), te(drain, err[0], &r.err);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int st = 0;
    struct rusage ru {};
    for (;;) {
        if (wait4(pid, &st, WNOHANG, &ru) == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            wait4(pid, &st, 0, &ru);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    to.join();
    te.join();
    r.max_rss_kb = ru.ru_maxrss;
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    return r;
}

Outcome quindle(const std::vector<std::string> &args, const std::string &cwd = "", int stdin_fd = -1) {
    std::vector<std::string> argv{QUINDLE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(argv, cwd, stdin_fd);
}

// Uses lstat, so a symbolic link counts as existing even when its target is missing. A check that
// nothing was left behind therefore catches a dangling link too.
bool exists(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A folder that cannot be opened gives the same empty list as an empty folder, which lets callers
// ask about a RootFiles that was not created. The names come in the order readdir gives them, so
// compare whole lists just where at most one name is expected.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                v.push_back(e->d_name);
        closedir(d);
    }
    return v;
}

// The length test comes first because it keeps size() - 5 from wrapping below zero on short names.
// It also asks for at least one character between the dot and the ending: \".a.part\" with 7
// characters counts, \"..part\" with 6 does not.
bool is_temporary(const std::string &name) {
    return name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".part") == 0;
}

// Temporary files left in a folder; none of them may look like a result.
int temporaries(const std::string &dir) {
    int n = 0;
    for (const std::string &name : names_in(dir)) {
        if (is_temporary(name)) {
            ++n;
            // The search starts five characters before the end, so a match can lie nowhere but at
            // the very end. In \".run.root.part\", 14 characters long, it starts at index 9 and
            // passes over the \".root\" at index 4.
            EXPECT_EQ(name.find(".root", name.size() - 5), std::string::npos) << name;
        }
    }
    return n;
}

// A complete ROOT file: it opens, passes the structural checks and holds both trees.
void expect_complete(const std::string &path) {
    rootread::File f;
    // A failed ASSERT returns from this helper alone: the checks below are skipped for a file that
    // did not open, while the calling test carries on with its next statement.
    ASSERT_TRUE(f.Open(path)) << path << ": " << f.Error();
    EXPECT_TRUE(rootread::Check(f).empty()) << path;
    // Both keys must be present even in a file without events, since
    // UnreadableRunKeepsAnExistingFile applies this helper to such a file.
    EXPECT_NE(f.FindKey("Header"), nullptr);
    EXPECT_NE(f.FindKey("EventInfo"), nullptr);
}

long long make_run(const std::string &path, long long events = 20,
                   const std::function<void(orvgen::Config &)> &tune = {}) {
    orvgen::Config cfg;
    cfg.events = events;
    // tune runs after events is set, so it may override the count as well as switch on the damage
    // a case needs.
    if (tune) tune(cfg);
    orvgen::RunTruth truth;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns a number.
    EXPECT_EQ(orvgen::write_run(path, cfg, &truth), 0) << path;
    return truth.reader_events;
}

// Leaves out the line end, unlike refused, because some cases continue the line with a warning.
// Those that do not must add the newline themselves.
std::string wrote(const std::string &root, long long n) {
    return "Quindle: wrote " + root + " with " + std::to_string(n) + (n == 1 ? " event" : " events");
}

std::string refused(const std::string &reason) {
    return "Quindle: no ROOT file written: " + reason + "\n";
}

void append(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::app);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the first occurrence of the bytes in the file, -1 when they are not there.
long long find_bytes(const std::string &path, const std::vector<unsigned char> &what) {
    const std::vector<unsigned char> b = read_file(path);
    const auto at = std::search(b.begin(), b.end(), what.begin(), what.end());
    return at == b.end() ? -1 : static_cast<long long>(at - b.begin());
}

std::string skipped_warning(long long n, long long first) {
    return "; warning: " + std::to_string(n) + " bytes not understood were skipped, the first at offset " +
           std::to_string(first) + " (any event in them is lost)";
}

// Lowest byte first, whatever the byte order of the machine: 0xCAFE0003 becomes 03 00 FE CA. Each
// cast keeps the low eight bits of the shifted value.
std::vector<unsigned char> le32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

} // namespace

// Each case prepares a folder, runs the tool once and states what must follow.
TEST(BadInput, Table) {
    struct Case {
        const char *what;
        // Makes the inputs in dir and returns the arguments.
        std::function<std::vector<std::string>(const std::string &dir)> setup;
        int status;
        std::string out;                                        // a line standard output holds
        std::function<std::string(const std::string &dir)> err; // standard error, exactly
        std::function<void(const std::string &dir)> after;      // what is on disk
    };
    auto untouched = [](const std::string &path, const std::vector<unsigned char> &bytes) {
        EXPECT_EQ(read_file(path), bytes) << path << " changed";
    };
    const std::vector<Case> cases = {
        {"output path is the data file itself",
         [](const std::string &d) {
             mkdir((d + "/RootFiles").c_str(), 0777);
             make_run(d + "/RootFiles/run_1.dat");
             write_file(d + "/copy", read_file(d + "/RootFiles/run_1.dat"));
             return std::vector<std::string>{d + "/RootFiles/run_1.dat", d};
         },
         1, "Error! The output file ",
         [](const std::string &d) {
             return refused("the output file " + d + "/RootFiles/run_1.dat is the data file itself");
         },
         [](const std::string &d) {
             EXPECT_EQ(read_file(d + "/RootFiles/run_1.dat"), read_file(d + "/copy")) << "run destroyed";
         }},
        {"output path is the data file through .. and a symbolic link",
         [](const std::string &d) {
             mkdir((d + "/RootFiles").c_str(), 0777);
             mkdir((d + "/sub").c_str(), 0777);
             make_run(d + "/run.dat");
             EXPECT_EQ(symlink("../run.dat", (d + "/RootFiles/run.dat").c_str()), 0);
             return std::vector<std::string>{d + "/sub/../run.dat", d + "/sub/.."};
         },
         1, "is the data file itself",
         [](const std::string &d) {
             return refused("the output file " + d + "/sub/../RootFiles/run.dat is the data file itself");
         },
         [](const std::string &d) { EXPECT_GT(read_file(d + "/run.dat").size(), 4192u); }},
        {"directory as the data file",
         [](const std::string &d) {
             mkdir((d + "/runs").c_str(), 0777);
             return std::vector<std::string>{d + "/runs"};
         },
         1, "Error! Data file " /* ... is a directory */,
         [](const std::string &d) { return refused("data file " + d + "/runs is a directory, not a run"); },
         [](const std::string &d) { EXPECT_EQ(names_in(d), std::vector<std::string>{"runs"}); }},
        {"text file",
         [](const std::string &d) {
             std::ofstream(d + "/notes.txt") << std::string(5000, 'n') << "\nmore notes\n";
             return std::vector<std::string>{d + "/notes.txt"};
         },
         1, "is a text file, not a run, nothing converted.",
         [](const std::string &d) { return refused("data file " + d + "/notes.txt is a text file, not a run"); },
         [](const std::string &d) { EXPECT_FALSE(exists(d + "/RootFiles")); }},
        {"empty file",
         [](const std::string &d) {
             write_file(d + "/run.orv", {});
             return std::vector<std::string>{d + "/run.orv"};
         },
         1, "Error! Data file ",
         [](const std::string &d) { return refused("data file " + d + "/run.orv is empty"); },
         [](const std::string &d) { EXPECT_FALSE(exists(d + "/RootFiles")); }},
        {"header cut short",
         [](const std::string &d) {
             make_run(d + "/full.orv");
             std::vector<unsigned char> b = read_file(d + "/full.orv");
             b.resize(3000);
             write_file(d + "/run.orv", b);
             return std::vector<std::string>{d + "/run.orv"};
         },
         1, "shorter than its header",
         [](const std::string &d) {
             return refused("data file " + d + "/run.orv is shorter than its header (3000 of 4192 bytes)");
         },
         [](const std::string &d) { EXPECT_FALSE(exists(d + "/RootFiles")); }},
        {"data file not found in a folder not found",
         [](const std::string &d) { return std::vector<std::string>{d + "/no/such/run.orv"}; }, 1,
         "Error! Data file not found: ",
         [](const std::string &d) { return refused("data file not found: " + d + "/no/such/run.orv"); },
         [](const std::string &d) { EXPECT_TRUE(names_in(d).empty()); }},
        {"a device as the run",
         [](const std::string &) { return std::vector<std::string>{"/dev/zero", "."}; }, 1,
         "is a device",
         [](const std::string &) {
             return refused("data file /dev/zero is a device, not a run; a stream cannot be read "
                            "twice, save it to a file first");
         },
         [](const std::string &d) { EXPECT_TRUE(names_in(d).empty()); }},
        {"a FIFO as the run, with no writer: refused at once",
         [](const std::string &d) {
             mkfifo((d + "/run.orv").c_str(), 0600);
             return std::vector<std::string>{d + "/run.orv"};
         },
         1, "is a pipe or FIFO",
         [](const std::string &d) {
             return refused("data file " + d + "/run.orv is a pipe or FIFO, not a run; a stream "
                            "cannot be read twice, save it to a file first");
         },
         [](const std::string &d) { EXPECT_FALSE(exists(d + "/RootFiles")); }},
        {"run cut short inside its last event",
         [](const std::string &d) {
             make_run(d + "/run.orv", 20, [](orvgen::Config &c) { c.truncate_last = true; });
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "End of file",
         [](const std::string &d) {
             return wrote(d + "/RootFiles/run.root", 19) +
                    "; warning: the run ends inside an event or block, which is not converted\n";
         },
         [](const std::string &d) { expect_complete(d + "/RootFiles/run.root"); }},
        {"payload size 0xFFFFFFFF after the events",
         [](const std::string &d) {
             make_run(d + "/run.orv", 20, [](orvgen::Config &c) { c.run_blocks = false; });
             std::vector<unsigned char> b = le32(0xCAFE0003u), s = le32(0xFFFFFFFFu);
             b.insert(b.end(), s.begin(), s.end());
             b.resize(b.size() + 64, 0x5A);
             append(d + "/run.orv", b);
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "End of file",
         [](const std::string &d) {
             return wrote(d + "/RootFiles/run.root", 20) +
                    "; warning: the run ends inside an event or block, which is not converted\n";
         },
         [](const std::string &d) { expect_complete(d + "/RootFiles/run.root"); }},
        {"junk of odd length between events: the scan loses the blocks, as the format says, "
         "and the closing line says how much it skipped",
         [](const std::string &d) {
             // Event blocks are 598 bytes, 2 more than a multiple of 4: after 3 bytes of junk
             // no later block word lies on the scan's 4-byte grid.
             make_run(d + "/run.orv", 19, [](orvgen::Config &c) {
                 c.junk_every = 10;
                 c.junk_bytes = 3;
             });
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "Number of events in the Orvella file: 10",
         [](const std::string &d) {
             // From the junk (followed by event 11's block word) to the end of the file.
             const long long at = find_bytes(d + "/run.orv", {0xDE, 0xAD, 0xBE, 0x02, 0x00, 0xFE, 0xCA});
             const long long size = static_cast<long long>(read_file(d + "/run.orv").size());
             return wrote(d + "/RootFiles/run.root", 10) + skipped_warning(size - at, at) + "\n";
         },
         [](const std::string &d) { expect_complete(d + "/RootFiles/run.root"); }},
        {"4-byte junk after every fifth event: every event converted, the junk warned of",
         [](const std::string &d) {
             make_run(d + "/run.orv", 20, [](orvgen::Config &c) { c.junk_every = 5; });
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "Number of events in the Orvella file: 20",
         [](const std::string &d) {
             // After events 5, 10, 15 and 20; the first one before event 6's block word.
             const long long at = find_bytes(d + "/run.orv", {0xDE, 0xAD, 0xBE, 0xEF, 0x02, 0x00, 0xFE, 0xCA});
             return wrote(d + "/RootFiles/run.root", 20) + skipped_warning(16, at) + "\n";
         },
         [](const std::string &d) { expect_complete(d + "/RootFiles/run.root"); }},
        {"blanks, quotes, $(...), ;, a newline and a leading dash in the names",
         [](const std::string &d) {
             const std::string folder = d + "/-a b 'c' \"d\" $(touch pwned); e\nf";
             mkdir(folder.c_str(), 0777);
             make_run(folder + "/-run $(touch pwned2);\n'x'.orv");
             return std::vector<std::string>{folder + "/-run $(touch pwned2);\n'x'.orv"};
         },
         0, "Number of events in the Orvella file: 20",
         [](const std::string &d) {
             // The line breaks of the names are shown escaped: one line, whatever the names.
             return wrote(d + "/-a b 'c' \"d\" $(touch pwned); e\\x0af/RootFiles/-run $(touch pwned2);\\x0a'x'.root",
                          20) + "\n";
         },
         [](const std::string &d) {
             expect_complete(d + "/-a b 'c' \"d\" $(touch pwned); e\nf/RootFiles/-run $(touch pwned2);\n'x'.root");
             EXPECT_FALSE(exists(d + "/pwned"));
             EXPECT_FALSE(exists(d + "/pwned2"));
         }},
        {"an external path that starts with a dash is a folder, not an option",
         [](const std::string &d) {
             make_run(d + "/run.orv");
             mkdir((d + "/--info -x").c_str(), 0777);
             return std::vector<std::string>{d + "/run.orv", "--info -x"};
         },
         0, "Setting output to: mkdir --info -x/RootFiles\n",
         [](const std::string &) { return wrote("--info -x/RootFiles/run.root", 20) + "\n"; },
         [](const std::string &d) { expect_complete(d + "/--info -x/RootFiles/run.root"); }},
        {"output folder that cannot be created",
         [](const std::string &d) {
             make_run(d + "/run.orv");
             return std::vector<std::string>{d + "/run.orv", d + "/missing/deeper"};
         },
         1, "Error! Could not create the ROOT file ",
         [](const std::string &d) {
             return refused(d + "/missing/deeper/RootFiles/run.root can not be opened for writing "
                                "(No such file or directory)");
         },
         [](const std::string &d) { EXPECT_FALSE(exists(d + "/missing")); }},
        {"external path that is a regular file",
         [](const std::string &d) {
             make_run(d + "/run.orv");
             write_file(d + "/ext", kOld);
             return std::vector<std::string>{d + "/run.orv", d + "/ext"};
         },
         1, "Could not create folder ",
         [](const std::string &d) {
             return refused(d + "/ext/RootFiles/run.root can not be opened for writing (Not a directory)");
         },
         [&](const std::string &d) { untouched(d + "/ext", kOld); }},
        {"symbolic link at the output path: replaced, its target untouched",
         [](const std::string &d) {
             make_run(d + "/run.orv");
             mkdir((d + "/RootFiles").c_str(), 0777);
             write_file(d + "/victim", kOld);
             symlink("../victim", (d + "/RootFiles/run.root").c_str());
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "Information in the data: ",
         [](const std::string &d) { return wrote(d + "/RootFiles/run.root", 20) + "\n"; },
         [&](const std::string &d) {
             untouched(d + "/victim", kOld);
             struct stat st;
             ASSERT_EQ(lstat((d + "/RootFiles/run.root").c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             expect_complete(d + "/RootFiles/run.root");
         }},
        {"FIFO at the output path: replaced, nothing blocks",
         [](const std::string &d) {
             make_run(d + "/run.orv");
             mkdir((d + "/RootFiles").c_str(), 0777);
             mkfifo((d + "/RootFiles/run.root").c_str(), 0600);
             return std::vector<std::string>{d + "/run.orv"};
         },
         0, "Information in the data: ",
         [](const std::string &d) { return wrote(d + "/RootFiles/run.root", 20) + "\n"; },
         [](const std::string &d) { expect_complete(d + "/RootFiles/run.root"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const std::vector<std::string> args = c.setup(tmp.path());
        const Outcome r = quindle(args, tmp.path());
        ASSERT_FALSE(r.timed_out) << "hangs";
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err(tmp.path()));
        c.after(tmp.path());
        EXPECT_EQ(temporaries(tmp.path() + "/RootFiles"), 0);
    }
}

// Bytes that are plainly not a run are refused with the reason; what may be a run converts.
TEST(BadInput, NotARun) {
    struct Case {
        const char *what;
        std::function<void(const std::string &run)> make; // writes the data file
        int status;
        std::string err; // the closing line after "Quindle: ", RUN for the data file's path
        bool folder;     // whether RootFiles is left (empty) beside the run
    };
    // Runs packed by the usual tools, when they are installed.
    auto packed = [](const char *command) {
        return [command](const std::string &run) {
            make_run(run + ".plain", 50);
            const std::string line = std::string(command) + " < '" + run + ".plain' > '" + run + "'";
            if (std::system(line.c_str()) != 0) unlink(run.c_str());
            unlink((run + ".plain").c_str());
        };
    };
    // A fixed pseudo-random sequence: the same bytes on every machine.
    auto random_bytes = [](size_t n, std::uint64_t seed) {
        std::vector<unsigned char> b(n);
        for (unsigned char &c : b) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            c = static_cast<unsigned char>(seed >> 56);
        }
        return b;
    };
    auto header_of_run = [](const std::string &run) {
        make_run(run, 5);
        std::vector<unsigned char> b = read_file(run);
        b.resize(4192);
        return b;
    };
    const std::vector<Case> cases = {
        {"gzip", packed("gzip -c"), 1, "data file RUN is gzip-compressed, not a run (gunzip it first)", false},
        {"bzip2", packed("bzip2 -c"), 1, "data file RUN is bzip2-compressed, not a run (bunzip2 it first)", false},
        {"xz", packed("xz -c"), 1, "data file RUN is xz-compressed, not a run (unxz it first)", false},
        {"zstd", packed("zstd -q -c"), 1, "data file RUN is zstd-compressed, not a run (unzstd it first)", false},
        {"random bytes",
         [&](const std::string &run) { write_file(run, random_bytes(300000, 7)); },
         1,
         // The header's 512 doubles counted by the rule: not finite, or beyond 1e9.
         "data file RUN is not a run: BAD of the 512 pedestal and noise values of its header are "
         "not finite or beyond 1e9 ADC counts",
         false},
        {"a generated run with its header zeroed",
         [](const std::string &run) {
             make_run(run, 50);
             std::vector<unsigned char> b = read_file(run);
             std::fill(b.begin(), b.begin() + 4192, 0);
             write_file(run, b);
         },
         1,
         "data file RUN begins with a header of zero bytes (no run time, type, text, pedestals or "
         "noise), not a run",
         false},
        {"a generated run with its header text zeroed, so version 0",
         [](const std::string &run) {
             make_run(run, 50);
             std::vector<unsigned char> b = read_file(run);
             std::fill(b.begin() + 16, b.begin() + 96, 0);
             write_file(run, b);
         },
         1,
         "data file RUN holds blocks, but its header text names no format version, so its blocks "
         "would be read as bare event records: a damaged header, not converted",
         false},
        {"a run's header and then 200000 bytes without any block",
         [&](const std::string &run) {
             std::vector<unsigned char> b = header_of_run(run);
             b.resize(b.size() + 200000, 0x55);
             write_file(run, b);
         },
         1, "data file RUN holds no event block in 200000 bytes after its header, not a run", true},
        // Below the size that is refused: no event, and what was skipped is said.
        {"a run's header and then 1000 bytes without any block",
         [&](const std::string &run) {
             std::vector<unsigned char> b = header_of_run(run);
             b.resize(b.size() + 1000, 0x55);
             write_file(run, b);
         },
         0, "wrote DIR/RootFiles/run.root with 0 events" + skipped_warning(1000, 4192), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const std::string run = tmp.file("run.orv");
        c.make(run);
        if (!exists(run)) {
            std::printf("[ NOTE     ] %s: the packing tool is missing, case not run\n", c.what);
            continue;
        }
        std::string err = (c.status != 0 ? "no ROOT file written: " : "") + c.err;
        // The count first: the paths put in below may themselves hold the placeholders' letters.
        if (err.find("BAD") != std::string::npos) {
            const std::vector<unsigned char> b = read_file(run);
            // Where the header's doubles lie: after the 4-byte time when the word at 8 is
            // above 15.
            std::int32_t at8;
            std::memcpy(&at8, &b[8], 4);
            const size_t first = at8 > 15 ? 92 : 96;
            int bad = 0;
            for (size_t off = first; off < first + 4096; off += 8) {
                double v;
                std::memcpy(&v, &b[off], 8);
                bad += !std::isfinite(v) || std::fabs(v) > 1e9;
            }
            err.replace(err.find("BAD"), 3, std::to_string(bad));
        }
        for (size_t at = 0; (at = err.find("RUN", at)) != std::string::npos; at += run.size())
            err.replace(at, 3, run);
        for (size_t at = 0; (at = err.find("DIR", at)) != std::string::npos; at += tmp.path().size())
            err.replace(at, 3, tmp.path());
        const Outcome r = quindle({run}, tmp.path());
        ASSERT_FALSE(r.timed_out) << "hangs";
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.err, "Quindle: " + err + "\n");
        if (c.status != 0) {
            // "Error! Data file ..." or "Error! data file ...".
            const std::string said = err.substr(err.find("data file") + 1);
            EXPECT_NE(r.out.find("Error! "), std::string::npos);
            EXPECT_NE(r.out.find(said + ", nothing converted.\n"), std::string::npos) << r.out;
        }
        EXPECT_EQ(exists(tmp.file("RootFiles")), c.folder);
        if (c.status != 0 && c.folder) {
            EXPECT_TRUE(names_in(tmp.file("RootFiles")).empty()) << "no temporary file left";
        }
        if (c.status == 0) expect_complete(tmp.file("RootFiles/run.root"));
    }
}

// What the generator makes, and the damaged runs the format defines, still convert.
TEST(BadInput, EveryKindOfGeneratedRunConverts) {
    struct Case {
        const char *what;
        std::function<void(orvgen::Config &)> tune;
    };
    const Case cases[] = {
        {"version 0", [](orvgen::Config &c) { c.version = 0; }},
        {"version 1", [](orvgen::Config &c) { c.version = 1; }},
        {"version 2", [](orvgen::Config &) {}},
        {"version 3, 4-byte time", [](orvgen::Config &c) { c.version = 3; c.short_time = true; }},
        {"version 0, 4-byte time", [](orvgen::Config &c) { c.version = 0; c.short_time = true; }},
        {"zero events", [](orvgen::Config &c) { c.events = 0; }},
        {"zero events, version 0", [](orvgen::Config &c) { c.events = 0; c.version = 0; }},
        {"zero events, no run blocks", [](orvgen::Config &c) { c.events = 0; c.run_blocks = false; }},
        {"version 0, run time 0 and blank text",
         [](orvgen::Config &c) {
             c.version = 0;
             c.t0 = 0;
             c.header_text = std::string(80, ' ');
         }},
        {"every extra block", [](orvgen::Config &c) {
             c.checkpoint_every = 3;
             c.user_every = 4;
             c.unknown_every = 5;
             c.junk_every = 6;
         }},
        {"cut short, version 0", [](orvgen::Config &c) { c.version = 0; c.truncate_last = true; }},
        {"cut short, version 1", [](orvgen::Config &c) { c.version = 1; c.truncate_last = true; }},
        {"high ADC values, negative polarity", [](orvgen::Config &c) { c.high_adc = true; c.polarity = -1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const long long events = make_run(tmp.file("run.orv"), 20, c.tune);
        const Outcome r = quindle({tmp.file("run.orv")}, tmp.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(wrote(tmp.file("RootFiles/run.root"), events), 0), 0u) << r.err;
        expect_complete(tmp.file("RootFiles/run.root"));
    }
}

TEST(BadInput, EmptyArgumentsAreAWrongCommandLine) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    make_run(tmp.file("run.orv"));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{""}, std::vector<std::string>{tmp.file("run.orv"), ""}}) {
        const Outcome r = quindle(args, tmp.path());
        // Status 2 marks a wrong command line, apart from the 1 of a conversion that was tried and
        // refused.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(" is empty.\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Create a folder"), std::string::npos);
        // rfind with position 0 can match at the start alone, so the comparison with 0 means
        // \"begins with\" and leaves the rest of the line open.
        EXPECT_EQ(r.err.rfind("Quindle: no ROOT file written: the ", 0), 0u) << r.err;
    }
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"run.orv"});
}

TEST(BadInput, PipeAsTheRunIsRefused) {
    // cat run | Quindle /dev/stdin out: a pipe cannot be read twice.
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    make_run(tmp.file("run.orv"));
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The tool refuses the pipe without emptying it, so a write larger than the pipe's buffer
    // would block. On its own thread it cannot hold up the start of the tool.
    std::thread writer([&] {
        const std::vector<unsigned char> b = read_file(tmp.file("run.orv"));
        // Writing to a pipe with no reader would otherwise kill the test program; ignored, the
        // write fails with an error. The setting holds for the whole process and passes through
        // fork and exec, which is why SigpipeFromAClosedOutput restores the default in its child.
        signal(SIGPIPE, SIG_IGN);
        const ssize_t ignored = write(p[1], b.data(), b.size());
        (void)ignored;
        close(p[1]);
    });
    const Outcome r = quindle({"/dev/stdin", tmp.path()}, tmp.path(), p[0]);
    // Closed before the join: if the writer is still blocked, losing the last reader makes its
    // write fail and lets the thread end.
    close(p[0]);
    writer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refused("data file /dev/stdin is a pipe or FIFO, not a run; a stream cannot "
                             "be read twice, save it to a file first"));
    EXPECT_FALSE(exists(tmp.file("RootFiles")));
}

TEST(BadInput, UnreadableRunKeepsAnExistingFile) {
    // The Parts' file with the empty Header is written where there is none, never over one.
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    // The tool runs here without privileges and must be able to create RootFiles in a folder owned
    // by the test's user.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
    const std::string run = tmp.file("run.orv");
    make_run(run);
    ASSERT_TRUE(make_unreadable(run));
    // The superuser may read a file whatever its mode bits say, so the refusal can be seen only
    // from a process without that right. An empty program means that no such process can be
    // started.
    const Unprivileged u = unprivileged(QUINDLE_TOOL, {run});
    if (u.program.empty()) GTEST_SKIP() << "no way to run without privileges (setpriv missing)";
    std::vector<std::string> argv{u.program};
    argv.insert(argv.end(), u.args.begin(), u.args.end());

    Outcome r = spawn(argv);
    EXPECT_EQ(r.status, 1);
    // Status 1 even though a file is written: the run itself was not converted, and the file holds
    // no events.
    EXPECT_EQ(r.err, "Quindle: wrote " + tmp.file("RootFiles/run.root") +
                         " with no events: could not open data file " + run + " (Permission denied)\n");
    expect_complete(tmp.file("RootFiles/run.root"));

    // The same command again, now with something under the final name. The tool must keep it and
    // say so, where the first run was free to write its empty file.
    ASSERT_TRUE(write_file(tmp.file("RootFiles/run.root"), kOld));
    r = spawn(argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Could not open data file: " + run), std::string::npos);
    EXPECT_EQ(r.err, "Quindle: no ROOT file written: could not open the data file; the existing " +
                         tmp.file("RootFiles/run.root") + " is kept\n");
    EXPECT_EQ(read_file(tmp.file("RootFiles/run.root")), kOld);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

// A conversion long enough to be caught in the middle, over an earlier good file.
class Interrupted : public ::testing::Test {
  protected:
    // 150000 events make a run of about 90 MB, enough work for a signal sent after the first lines
    // to arrive before the tool is done.
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        make_run(run, 150000);
        mkdir(tmp.file("RootFiles").c_str(), 0777);
        ASSERT_TRUE(write_file(root, kOld));
    }
    // Runs the tool on the run and sends sig once it is counting or converting.
    Outcome interrupt(int sig) {
        return spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, [&](pid_t pid, int out) {
            // The first lines come before the counting: the conversion is under way.
            std::string seen;
            char buf[4096];
            while (seen.find("Number of events") == std::string::npos) {
                const ssize_t n = read(out, buf, sizeof buf);
                // Standard output ends early if the tool dies before printing the line. Leaving
                // the loop then lets the check below fail, where reading on would loop for ever.
                if (n <= 0) break;
                seen.append(buf, static_cast<size_t>(n));
            }
            // Proves that the signal falls inside a conversion. Without it a tool stopped before
            // creating its temporary file would pass the later check that none is left.
            EXPECT_EQ(temporaries(tmp.file("RootFiles")), 1) << "the conversion writes a temporary file";
            kill(pid, sig);
        });
    }
    // Members are initialised in the order they are declared, and run and root are built from tmp.
    // Moving tmp below them would make them use a folder that does not exist yet.
    TempDir tmp;
    const std::string run = tmp.file("run.orv");
    const std::string root = tmp.file("RootFiles/run.root");
};

TEST_F(Interrupted, SigintAndSigtermRemoveTheTemporaryFile) {
    // Both signals use one folder. The checks at the end of a turn demand the same state the next
    // one starts from: the old file whole and no temporary file.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const Outcome r = interrupt(sig);
        // The tool cleans up and then still dies by the signal, so spawn reports the signal and
        // not an exit status.
        EXPECT_EQ(r.signal, sig) << "ends by the signal, as a shell expects";
        EXPECT_NE(r.err.find("Quindle: interrupted by a signal, no ROOT file written\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(root), kOld) << "the earlier good file is intact";
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
    }
}

TEST_F(Interrupted, SigkillLeavesOnlyATemporaryName) {
    const Outcome r = interrupt(SIGKILL);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(read_file(root), kOld);
    // Nothing can clean up after SIGKILL: what is left is hidden and not named *.root.
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 1);
    // The two names are the earlier run.root and the one temporary file, so nothing else was left
    // either.
    EXPECT_EQ(names_in(tmp.file("RootFiles")).size(), 2u);
}

TEST_F(Interrupted, SigpipeFromAClosedOutput) {
    // Quindle run | head: standard output closes while the conversion is under way.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Forked by hand because spawn keeps reading standard output until the child ends, while this
    // test has to close it halfway.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 1);
        close(p[0]);
        close(p[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        // An ignored SIGPIPE is inherited through fork and exec, and PipeAsTheRunIsRefused leaves
        // it ignored in this process. Without this line the tool could see a write error in place
        // of the signal.
        signal(SIGPIPE, SIG_DFL);
        execl(QUINDLE_TOOL, QUINDLE_TOOL, run.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end open, a child that died early would leave the loop below waiting
    // for ever.
    close(p[1]);
    std::string seen;
    char buf[4096];
    while (seen.find("Number of events") == std::string::npos) {
        const ssize_t n = read(p[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 1);
    // The child closed its copy of this end, so the pipe now has no reader and the tool's next
    // write to standard output raises SIGPIPE. The temporary file had to be counted before this.
    close(p[0]);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGPIPE);
    EXPECT_EQ(read_file(root), kOld);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

TEST_F(Interrupted, RunThatShrinksDuringTheConversionIsAReadError) {
    // Counted whole, then cut to a tenth before the events are read: no file, status 1.
    struct stat st;
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, [&](pid_t pid, int out) {
        std::string seen;
        char buf[4096];
        while (seen.find("Number of events") == std::string::npos) {
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<size_t>(n));
        }
        // Stopped while it cuts, so that the event pass cannot have read past the cut first.
        kill(pid, SIGSTOP);
        EXPECT_EQ(truncate(run.c_str(), st.st_size / 10), 0);
        kill(pid, SIGCONT);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Quindle: no ROOT file written: data file " + run +
                         " changed while it was converted (size " + std::to_string(st.st_size) +
                         " -> " + std::to_string(st.st_size / 10) + " bytes, modification time, "
                         "status change time); event "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" of 150000 could not be read\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(root), kOld);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

TEST(ReadError, WhileCountingAndWhileConverting) {
    // The run is read in 1 MB pieces: its 90 MB are counted in about 90 reads, then read again.
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), root = tmp.file("RootFiles/run.root");
    make_run(run, 150000);
    mkdir(tmp.file("RootFiles").c_str(), 0777);
    struct Case {
        const char *what;
        int call;
        std::string err;
    };
    const Case cases[] = {
        // The header's bytes, read first: a read error, not a text file.
        {"in the header", 1,
         "Quindle: no ROOT file written: data file " + run + " could not be read (Input/output error)\n"},
        {"while counting", 3, "Quindle: no ROOT file written: data file " + run + " could not be read\n"},
        {"while converting", 130, "Quindle: no ROOT file written: data file " + run + ": event "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(root, kOld));
        const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, {},
                                {std::string("LD_PRELOAD=") + QUINDLE_FAILING_READ,
                                 "QUINDLE_TEST_FAIL_PATH=" + run,
                                 "QUINDLE_TEST_FAIL_CALL=" + std::to_string(c.call)});
        EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(read_file(root), kOld);
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
    }
}

// The ROOT file is flushed on another thread while it grows; the system reports a lost write to
// one flush only, so an error there must fail the conversion even though the last flush passes.
TEST(FlushError, SeenWhileTheFileGrowsFailsTheConversion) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), root = tmp.file("RootFiles/run.root");
    make_run(run, 400000); // converts for more than the tenth of a second between flushes
    mkdir(tmp.file("RootFiles").c_str(), 0777);
    // With compression threads and single-threaded: the flusher runs in both.
    for (const char *workers : {"2", "0"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        // Written anew for each turn, so that the check for a kept file does not depend on how the
        // turn before ended.
        ASSERT_TRUE(write_file(root, kOld));
        // One mark file for each setting. With a shared one, the marks of the first turn would
        // hide that the second made no flush.
        const std::string mark = tmp.file(std::string("flushes.") + workers);
        const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, {},
                                {std::string("LD_PRELOAD=") + QUINDLE_FAILING_READ,
                                 "QUINDLE_TEST_FAIL_FLUSH=" + tmp.file("RootFiles"),
                                 "QUINDLE_TEST_FLUSH_MARK=" + mark,
                                 std::string("ROOTLITE_WORKERS=") + workers});
        // Without a flush during the growth there is no error to notice and the test would prove
        // nothing, so it stops here.
        ASSERT_FALSE(read_file(mark).empty()) << "no flush while the file grew";
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Quindle: no ROOT file written: " + root +
                             " could not be written completely (Input/output error)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(root), kOld);
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
    }
}

TEST(Concurrent, SameRunTwiceAndTwoRunsOfOneNameIntoOneFolder) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    mkdir(tmp.file("a").c_str(), 0777);
    mkdir(tmp.file("b").c_str(), 0777);
    mkdir(tmp.file("out").c_str(), 0777);
    make_run(tmp.file("a/run.orv"), 30000);
    // A different seed and fewer events give a file of another size, which is how the results are
    // told apart below.
    make_run(tmp.file("b/run.orv"), 20000, [](orvgen::Config &c) { c.seed = 9; });
    const std::string root = tmp.file("out/RootFiles/run.root");
    // Each alone, for the size of its file.
    std::vector<long long> sizes;
    for (const char *r : {"a/run.orv", "b/run.orv"}) {
        // Both runs go to the same output name, so the second conversion replaces the first. Each
        // size must be read before the next turn.
        ASSERT_EQ(quindle({tmp.file(r), tmp.file("out")}).status, 0);
        struct stat st;
        ASSERT_EQ(stat(root.c_str(), &st), 0);
        sizes.push_back(st.st_size);
    }
    // Were the sizes equal, the size check after the concurrent conversions could not tell one
    // run's file from the other's.
    ASSERT_NE(sizes[0], sizes[1]);
    for (const auto &pair : {std::pair<const char *, const char *>{"a/run.orv", "a/run.orv"},
                             std::pair<const char *, const char *>{"a/run.orv", "b/run.orv"}}) {
        SCOPED_TRACE(std::string(pair.first) + " and " + pair.second);
        // Declared outside the threads. Each thread fills its own Outcome, and both are read after
        // the joins, so no lock is needed.
        Outcome r1, r2;
        std::thread t1([&] { r1 = quindle({tmp.file(pair.first), tmp.file("out")}); });
        std::thread t2([&] { r2 = quindle({tmp.file(pair.second), tmp.file("out")}); });
        t1.join();
        t2.join();
        EXPECT_EQ(r1.status, 0) << r1.err;
        EXPECT_EQ(r2.status, 0) << r2.err;
        // The last to finish gives the file; either way it is one whole conversion.
        expect_complete(root);
        struct stat st;
        ASSERT_EQ(stat(root.c_str(), &st), 0);
        // Either size is accepted because the order of finishing is open. Any third size would
        // mean a file that is not one of the two whole conversions.
        EXPECT_TRUE(st.st_size == sizes[0] || st.st_size == sizes[1]) << st.st_size;
        EXPECT_EQ(temporaries(tmp.file("out/RootFiles")), 0);
    }
}

TEST(FullDisk, NothingUnderTheFinalNameAndTheOldFileKept) {
    // Skipped, not failed, without root or where the system does not allow the mount, since
    // neither says anything about the tool.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string mnt = tmp.file("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0777), 0);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The run, about 12 MB at 598 bytes an event, lies outside the mount. The 2 MB limit therefore
    // meets the output alone, and the input can be read in full.
    make_run(tmp.file("run.orv"), 20000);
    mkdir((mnt + "/RootFiles").c_str(), 0777);
    ASSERT_TRUE(write_file(mnt + "/RootFiles/run.root", kOld));
    const Outcome r = quindle({tmp.file("run.orv"), mnt});
    // The content of a tmpfs is gone once it is unmounted, so the old file and the count of
    // temporary files are fetched first and judged afterwards.
    const std::vector<unsigned char> kept = read_file(mnt + "/RootFiles/run.root");
    const int temps = temporaries(mnt + "/RootFiles");
    // Unmounted before the remaining checks, so that the folder is an ordinary one again when tmp
    // goes out of scope.
    EXPECT_EQ(umount(mnt.c_str()), 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Quindle: no ROOT file written: " + mnt +
                         "/RootFiles/run.root could not be written completely"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(kept, kOld);
    EXPECT_EQ(temps, 0);
}

namespace {

// Reads the tool's standard output until text has come (or the output ends).
void read_until(int out, const std::string &text) {
    std::string seen;
    char buf[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t n = read(out, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
    }
}

// The event blocks of a run without run blocks: its bytes after the 4192-byte header.
std::vector<unsigned char> event_blocks(const std::string &dir, long long events, int seed) {
    const std::string path = dir + "/blocks." + std::to_string(seed);
    make_run(path, events, [seed](orvgen::Config &c) {
        c.run_blocks = false;
        c.seed = static_cast<std::uint64_t>(seed);
    });
    std::vector<unsigned char> b = read_file(path);
    unlink(path.c_str());
    b.erase(b.begin(), b.begin() + 4192);
    return b;
}

long long size_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::vector<std::string> temporary_names(const std::string &dir) {
    std::vector<std::string> v;
    for (const std::string &name : names_in(dir))
        if (is_temporary(name)) v.push_back(name);
    return v;
}

// The last line of a text.
std::string last_line(const std::string &text) {
    const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t at = text.rfind('\n', end ? end - 1 : 0);
    return text.substr(at == std::string::npos || at >= end ? 0 : at + 1);
}

} // namespace

// A run that changes while it is converted fails, naming what changed: each case stops the
// tool once its count is done ("Number of events" comes between the count and the event
// pass), changes the run as the readout or an operator might, and lets the tool go on. The
// earlier good file stays, nothing is renamed into place, no temporary file is left.
TEST(RunChanges, Table) {
    struct Case {
        const char *what;
        // Changes the run; returns what the message must say in its parentheses (a prefix of
        // it when exact is false).
        std::function<std::string(const std::string &run, const std::string &dir)> change;
        bool exact;
    };
    const long long kEvents = 150000;
    const std::vector<Case> cases = {
        {"grows between the count and the event pass",
         [](const std::string &run, const std::string &dir) {
             const long long before = size_of(run);
             append(run, event_blocks(dir, 100, 5));
             return "size " + std::to_string(before) + " -> " + std::to_string(size_of(run)) +
                    " bytes, modification time, status change time";
         },
         true},
        {"a second process keeps appending events while it converts",
         [](const std::string &run, const std::string &dir) {
             const long long before = size_of(run);
             const std::vector<unsigned char> more = event_blocks(dir, 200, 6);
             const pid_t writer = fork();
             if (writer == 0) {
                 // The readout: one event every millisecond, from another process.
                 const int fd = open(run.c_str(), O_WRONLY | O_APPEND);
                 for (size_t at = 0; fd >= 0 && at < more.size(); at += 598) {
                     if (write(fd, more.data() + at, 598) != 598) break;
                     usleep(1000);
                 }
                 _exit(0);
             }
             while (size_of(run) == before)
                 usleep(500);
             // Its writes go on while the tool converts; waited for when the tool is done.
             std::thread([writer] { waitpid(writer, nullptr, 0); }).detach();
             return "size " + std::to_string(before) + " -> ";
         },
         false},
        {"rewritten in place, at the same size",
         [](const std::string &run, const std::string &) {
             // Its own bytes written over it, as a copy onto the run would: only the times
             // tell. (Another run's bytes would also cut its last event, which the event pass
             // reports too or not, by how far it had read when the run was stopped.)
             const std::vector<unsigned char> b = read_file(run);
             const int fd = open(run.c_str(), O_WRONLY);
             EXPECT_EQ(pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
             close(fd);
             return std::string("modification time, status change time");
         },
         true},
        {"replaced by another file under its name",
         [](const std::string &run, const std::string &dir) {
             struct stat old_st, new_st;
             stat(run.c_str(), &old_st);
             make_run(dir + "/new.orv", kEvents, [](orvgen::Config &c) { c.seed = 78; });
             EXPECT_EQ(rename((dir + "/new.orv").c_str(), run.c_str()), 0);
             stat(run.c_str(), &new_st);
             // The file that was read lost its name, which changes its status too.
             return "status change time, the name is now another file (inode " +
                    std::to_string(old_st.st_ino) + " -> " + std::to_string(new_st.st_ino) + ")";
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const std::string run = tmp.file("run.orv"), root = tmp.file("RootFiles/run.root");
        make_run(run, kEvents);
        mkdir(tmp.file("RootFiles").c_str(), 0777);
        ASSERT_TRUE(write_file(root, kOld));
        std::string why;
        const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, [&](pid_t pid, int out) {
            read_until(out, "Number of events");
            kill(pid, SIGSTOP);
            why = c.change(run, tmp.path());
            kill(pid, SIGCONT);
        });
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string head = "Quindle: no ROOT file written: data file " + run +
                                 " changed while it was converted (" + why;
        if (c.exact)
            EXPECT_EQ(r.err, head + ")\n");
        else
            EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_NE(r.out.find("Error! data file " + run + " changed while it was converted ("),
                  std::string::npos);
        EXPECT_EQ(read_file(root), kOld) << "the earlier good file is intact";
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
    }
}

// Names up to the file system's 255 bytes convert: the temporary name is never longer than
// the final one, and cut only between whole characters.
TEST(LongNames, UpToTheLimitConvert) {
    const std::string e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
    std::vector<std::string> names; // of the run; the ROOT file's name is one byte longer
    for (size_t root_len : {241u, 242u, 243u, 250u, 254u, 255u})
        names.push_back(std::string(root_len - 5, 'r') + ".orv");
    std::string accents;
    for (int i = 0; i < 125; ++i)
        accents += e_acute;
    names.push_back(accents + ".orv"); // a 255-byte ROOT name of 2-byte characters
    std::string euros;
    for (int i = 0; i < 83; ++i)
        euros += euro;
    names.push_back(euros + ".orv"); // 254 bytes of 3-byte characters: 241 would cut one
    for (const std::string &name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + "-byte run name");
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const std::string run = tmp.file(name);
        make_run(run, 150000);
        const std::string root_name = name.substr(0, name.size() - 4) + ".root";
        std::vector<std::string> seen;
        const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, [&](pid_t pid, int out) {
            read_until(out, "Number of events");
            kill(pid, SIGSTOP);
            seen = temporary_names(tmp.file("RootFiles"));
            kill(pid, SIGCONT);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, wrote(tmp.file("RootFiles/" + root_name), 150000) + "\n");
        expect_complete(tmp.file("RootFiles/" + root_name));
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
        ASSERT_EQ(seen.size(), 1u);
        const std::string &temp = seen[0];
        if (1 + root_name.size() + 12 <= 255) {
            EXPECT_EQ(temp.size(), 1 + root_name.size() + 12) << "the whole name where it fits";
        } else {
            EXPECT_LE(temp.size(), root_name.size());
        }
        // ".", the start of the final name, ".", six random characters, ".part".
        const std::string stem = temp.substr(1, temp.size() - 13);
        EXPECT_EQ(root_name.compare(0, stem.size(), stem), 0) << temp;
        EXPECT_TRUE(stem.size() == root_name.size() ||
                    (static_cast<unsigned char>(root_name[stem.size()]) & 0xC0) != 0x80)
            << "cut inside a character";
    }
}

// A conversion killed outright leaves its temporary file; the next conversion of the same run
// removes it and says so. A file that a living conversion holds is never removed.
TEST_F(Interrupted, SigkillLeftoverIsRemovedByTheNextConversion) {
    const Outcome killed = interrupt(SIGKILL);
    EXPECT_EQ(killed.signal, SIGKILL);
    const std::vector<std::string> left = temporary_names(tmp.file("RootFiles"));
    ASSERT_EQ(left.size(), 1u);
    const Outcome r = quindle({run});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Removed " + tmp.file("RootFiles") + "/" + left[0] +
                         ", left by a conversion that was killed\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, wrote(root, 150000) + "\n");
    expect_complete(root);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

TEST_F(Interrupted, ALiveConversionsFileIsNeverRemoved) {
    // A is stopped in the middle of its conversion; B converts the same run into the same
    // folder from start to end meanwhile, and must leave A's file alone.
    Outcome b;
    std::vector<std::string> during, after_b;
    const Outcome a = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, [&](pid_t pid, int out) {
        read_until(out, "Number of events");
        kill(pid, SIGSTOP);
        during = temporary_names(tmp.file("RootFiles"));
        b = quindle({run});
        after_b = temporary_names(tmp.file("RootFiles"));
        kill(pid, SIGCONT);
    });
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out.find("Removed "), std::string::npos) << b.out;
    EXPECT_EQ(after_b, during) << "A's temporary file is still there, and B left none";
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, wrote(root, 150000) + "\n");
    expect_complete(root);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

TEST(Leftovers, OnlyUnheldTemporaryFilesOfTheSameNameAreRemoved) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), dir = tmp.file("RootFiles");
    make_run(run);
    mkdir(dir.c_str(), 0777);
    write_file(tmp.file("victim"), kOld);
    struct Plant {
        std::string name;
        bool removed;
    };
    const std::vector<Plant> plants = {
        {".run.root.Ab3dE9.part", true},         // a killed conversion's
        {".run.root.zzzzzz.part", true},         // another
        {".run.root.HELD01.part", false},        // held: a living conversion's
        {".other.root.Ab3dE9.part", false},      // another run's
        {".run.root.Ab3dE.part", false},         // not the pattern: five characters
        {".run.root.Ab3dE9.partial", false},     // nor this
        {"run.root.Ab3dE9.part", false},         // nor this, not hidden
        {".run.root.LINK01.part", false},        // a symbolic link: never followed
    };
    int held = -1;
    for (const Plant &p : plants) {
        const std::string path = dir + "/" + p.name;
        if (p.name.find("LINK") != std::string::npos) {
            ASSERT_EQ(symlink("../victim", path.c_str()), 0);
            continue;
        }
        ASSERT_TRUE(write_file(path, kOld));
        if (p.name.find("HELD") != std::string::npos) {
            held = open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
        }
    }
    const Outcome r = quindle({run});
    close(held);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Plant &p : plants) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(exists(dir + "/" + p.name), !p.removed);
        const bool said = r.out.find("Removed " + dir + "/" + p.name +
                                     ", left by a conversion that was killed\n") != std::string::npos;
        EXPECT_EQ(said, p.removed);
    }
    EXPECT_EQ(read_file(tmp.file("victim")), kOld);
    expect_complete(dir + "/run.root");
}

// A program of the user's writing the same ROOT file through the library holds its temporary
// file too: the conversion's clean-up leaves it alone.
TEST(Leftovers, ALibraryWritersTemporaryFileIsNeverRemoved) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), dir = tmp.file("RootFiles");
    make_run(run);
    mkdir(dir.c_str(), 0777);
    TFile *f = TFile::Open((dir + "/run.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    const std::vector<std::string> before = names_in(dir);
    ASSERT_EQ(before.size(), 1u) << "the library's temporary file";
    const Outcome r = quindle({run});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Removed "), std::string::npos) << r.out;
    EXPECT_TRUE(exists(dir + "/" + before[0])) << "a living writer's file was removed";
    f->Close();
    delete f;
}

TEST(Leftovers, ConversionsStartingTogetherNeverRemoveEachOthersFiles) {
    // Each round: a planted leftover and four conversions of one run into one folder at once.
    // Every one succeeds (none finds its own file gone), and the leftover goes exactly once.
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), dir = tmp.file("RootFiles");
    make_run(run, 2000);
    mkdir(dir.c_str(), 0777);
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(write_file(dir + "/.run.root.AAAAAA.part", kOld));
        Outcome r[4];
        std::vector<std::thread> t;
        for (Outcome &o : r)
            t.emplace_back([&o, &run] { o = quindle({run}); });
        for (std::thread &x : t)
            x.join();
        int removed = 0;
        for (const Outcome &o : r) {
            EXPECT_EQ(o.status, 0) << o.err;
            removed += o.out.find("Removed " + dir + "/.run.root.AAAAAA.part,") != std::string::npos;
        }
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(temporaries(dir), 0);
        expect_complete(dir + "/run.root");
    }
}

// A sparse run with a check point and a user data block claiming 2,000,000,000 bytes each:
// the tool, whose reader gives no callback anything, passes over both unread.
TEST(LargeBlocks, TwoGigabyteBlocksAreSkippedNotHeld) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv");
    const long long first = make_run(run, 1000, [](orvgen::Config &c) { c.run_blocks = false; });
    const std::vector<unsigned char> more = event_blocks(tmp.path(), 500, 4);
    const std::uint32_t kHuge = 2000000000u;
    std::vector<unsigned char> point = le32(0xCAFE0003u), user = le32(0xCAFE1002u), size = le32(kHuge);
    point.insert(point.end(), size.begin(), size.end());
    user.insert(user.end(), size.begin(), size.end());
    const long long at_point = size_of(run);
    const long long at_user = at_point + 8 + kHuge, at_more = at_user + 8 + kHuge;
    const int fd = open(run.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    bool ok = pwrite(fd, point.data(), 8, at_point) == 8 && pwrite(fd, user.data(), 8, at_user) == 8 &&
              pwrite(fd, more.data(), more.size(), at_more) == static_cast<ssize_t>(more.size());
    close(fd);
    if (!ok) GTEST_SKIP() << "no sparse files here";
    const Outcome r = quindle({run});
    EXPECT_EQ(r.status, 0) << r.err;
    // The user data block is an event of its own.
    EXPECT_EQ(r.err, wrote(tmp.file("RootFiles/run.root"), first + 1 + 500) + "\n");
    EXPECT_EQ(r.out.find("Block of type"), std::string::npos);
    expect_complete(tmp.file("RootFiles/run.root"));
    // What the README promises for any run; the sanitizers' own memory comes on top of it,
    // and even so stays far below the 2 GB that holding one payload takes.
#if defined(__SANITIZE_ADDRESS__)
    const long kLimitKB = 400 * 1024;
#else
    const long kLimitKB = 30 * 1024;
#endif
    EXPECT_LT(r.max_rss_kb, kLimitKB) << "peak memory";
}

// Ctrl-C just as the result takes its name: said as it is, whether or not the name was taken.
TEST_F(Interrupted, SigintAtTheFinalRename) {
    struct Case {
        const char *what;
        bool earlier_file, rename_fails;
    };
    const Case cases[] = {
        {"over an earlier file, renamed", true, false},
        {"no earlier file, renamed", false, false},
        {"over an earlier file, the rename fails", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.earlier_file)
            ASSERT_TRUE(write_file(root, kOld));
        else
            unlink(root.c_str());
        std::vector<std::string> env = {std::string("LD_PRELOAD=") + QUINDLE_FAILING_READ,
                                        "QUINDLE_TEST_SIGNAL_AT_RENAME=" + std::to_string(SIGINT)};
        if (c.rename_fails) env.push_back("QUINDLE_TEST_FAIL_RENAME=1");
        const Outcome r = spawn({QUINDLE_TOOL, run}, tmp.path(), -1, 120, {}, env);
        EXPECT_EQ(r.signal, SIGINT);
        if (c.rename_fails) {
            EXPECT_EQ(r.err, "Quindle: interrupted by a signal, no ROOT file written\n");
            EXPECT_EQ(read_file(root), kOld);
        } else {
            EXPECT_EQ(r.err, "Quindle: interrupted by a signal; " + root +
                                 " was already complete and in place\n");
            expect_complete(root);
        }
        EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
    }
}

// Escape sequences and line breaks in the header text and the names reach the console as
// inert text: every line is one line, and no byte below 32 but the line break is printed.
TEST(ControlBytes, EscapedOnTheConsole) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string folder = tmp.file("red\x1b[31mfolder");
    mkdir(folder.c_str(), 0777);
    const std::string run = folder + "/run\x1b]2;title\x07\nx.orv";
    make_run(run, 20, [](orvgen::Config &c) {
        c.header_text = "V2.0;128;40;5;1;beam\x1b[2J\rcleared\nline";
    });
    const Outcome r = quindle({run});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string shown_folder = tmp.file("red\\x1b[31mfolder");
    const std::string shown_run = shown_folder + "/run\\x1b]2;title\\x07\\x0ax.orv";
    EXPECT_NE(r.out.find("File to process: " + shown_run + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Setting output to: mkdir " + shown_folder + "/RootFiles\n"), std::string::npos);
    EXPECT_NE(r.out.find("type: 1 header: 128;40;5;1;beam\\x1b[2J\\x0dcleared\\x0aline\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "Quindle: wrote " + shown_folder + "/RootFiles/run\\x1b]2;title\\x07\\x0ax.root with 20 events\n");
    for (const std::string *text : {&r.out, &r.err})
        for (char ch : *text)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 || ch == '\n') << int(ch);
    expect_complete(folder + "/RootFiles/run\x1b]2;title\x07\nx.root");
}

// The C1 controls (U+0080-U+009F, which terminals take as escape sequences too) and bytes that
// are no UTF-8 are escaped byte by byte as well; whole characters beyond them stay as they are.
TEST(ControlBytes, C1ControlsAndBytesThatAreNoUtf8Escaped) {
    struct Case {
        const char *label;
        std::string name, shown;
    };
    const std::vector<Case> cases = {
        {"CSI as a C1 control", "csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
        {"NEL", "nel\xc2\x85x", "nel\\xc2\\x85x"},
        {"a Latin-1 byte", "caf\xe9", "caf\\xe9"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"an overlong slash", "over\xc0\xaflong", "over\\xc0\\xaflong"},
        {"a cut character", "cut\xe2\x82", "cut\\xe2\\x82"},
        {"a surrogate", "sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},
        {"U+00A0 and after stay", "nb\xc2\xa0" "caf\xc3\xa9\xe2\x82\xac", "nb\xc2\xa0" "caf\xc3\xa9\xe2\x82\xac"},
        {"a backslash stays", "back\\slash", "back\\slash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        const std::string run = tmp.file(c.name + ".orv");
        make_run(run, 20, [&](orvgen::Config &cfg) { cfg.header_text = "V2.0;128;40;5;1;" + c.name; });
        const Outcome r = quindle({run});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("File to process: " + tmp.file(c.shown + ".orv") + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("type: 1 header: 128;40;5;1;" + c.shown + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, wrote(tmp.file("RootFiles/" + c.shown + ".root"), 20) + "\n");
        expect_complete(tmp.file("RootFiles/" + c.name + ".root"));
    }
}

// The file-size limit (ulimit -f) fails the write as a full disk would: the closing line,
// status 1, the temporary file removed, the earlier file kept.
TEST(FileSizeLimit, IsAWriteError) {
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string run = tmp.file("run.orv"), root = tmp.file("RootFiles/run.root");
    make_run(run, 20000);
    mkdir(tmp.file("RootFiles").c_str(), 0777);
    ASSERT_TRUE(write_file(root, kOld));
    // 1000 blocks of 512 bytes: the 6 MB file meets it in the middle.
    const Outcome r = spawn({"/bin/sh", "-c", "ulimit -f 1000 && exec \"$0\" \"$@\"", QUINDLE_TOOL, run},
                            tmp.path());
    EXPECT_EQ(r.signal, 0) << "not ended by SIGXFSZ";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(last_line(r.err), "Quindle: no ROOT file written: " + root +
                                    " could not be written completely (File too large: the "
                                    "file-size limit, ulimit -f, was reached)\n");
    EXPECT_EQ(read_file(root), kOld);
    EXPECT_EQ(temporaries(tmp.file("RootFiles")), 0);
}

// Running Quindle, one process per run, several at once.
//
// Quindle writes its file under a temporary name and renames it into place when complete, so
// it never harms what stands under the final name: the campaign never renames, replaces or
// removes anything there. What a failed attempt leaves is no result either way: a file that
// is not complete is converted again next time, and so is one of no events for a run that
// holds events. A conversion that runs past --timeout, or one still running when the campaign
// is told to stop, gets SIGTERM and, --kill-after seconds later, SIGKILL.
#include "Campaign.h"
#include "OutputCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace campaign {

namespace {

volatile std::sig_atomic_t gStop = 0;    // the last stopping signal
volatile std::sig_atomic_t gSignals = 0; // how many came
int gWake[2] = {-1, -1};                 // written by the handlers, polled by the loop

void wake() {
    if (gWake[1] >= 0) {
        const ssize_t ignored = write(gWake[1], "", 1);
        (void)ignored;
    }
}

void on_signal(int sig) {
    const int saved = errno;
    gStop = sig;
    gSignals = gSignals + 1;
    wake();
    errno = saved;
}

void on_child(int) {
    const int saved = errno;
    wake();
    errno = saved;
}

using Clock = std::chrono::steady_clock;

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

struct Job {
    Run *run = nullptr;
    int out = -1, err = -1; // Quindle's standard output and error, unlinked files
    Clock::time_point start;
    // Ending it: SIGTERM sent (for a time-out or a stop), then SIGKILL, then given up on.
    enum { Running, Terminated, Killed } stage = Running;
    bool timed_out = false;
    Clock::time_point next; // when the next step is due, once terminated
    struct stat before {};  // the file under the final name before Quindle started
    bool had = false;
    long long in = -1; // the run's size
};

// A file without a name where the file system allows it, so that not even a kill leaves one.
int scratch_file() {
    const char *t = std::getenv("TMPDIR");
    const std::string dir = t && *t ? t : "/tmp";
    const int nameless = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nameless >= 0) return nameless;
    std::string tmpl = dir + "/quindle-campaign-XXXXXX";
    const int fd = mkostemp(&tmpl[0], O_CLOEXEC);
    if (fd >= 0) unlink(tmpl.c_str());
    return fd;
}

void close_logs(Job &job) {
    if (job.out >= 0) close(job.out);
    if (job.err >= 0) close(job.err);
    job.out = job.err = -1;
}

// The environment each Quindle gets. Each conversion starts compression threads of its own for
// the whole machine, so conversions running side by side would share the cores many times
// over (and an in-order commit waits for any descheduled one): each is told the workers its
// share of the usable cores allows as it starts (job_workers), unless the user chose
// ROOTLITE_WORKERS. A batch task's share comes from its allocation (cores), which a node that
// does not pin CPUs does not show in the affinity: there even a single conversion is told its
// share. A conversion alone here keeps Quindle's own count.
class Environment {
  public:
    explicit Environment(int cores) : fCores(cores) {
        for (char **e = environ; *e; ++e) {
            fEnv.emplace_back(*e);
            fChosen = fChosen || std::strncmp(*e, "ROOTLITE_WORKERS=", 17) == 0;
        }
    }
    std::vector<std::string> for_job(int jobs, int beside, int waiting) const {
        std::vector<std::string> env = fEnv;
        if (!fChosen && (side_by_side(jobs, beside, waiting) > 1 || fCores > 0)) {
            const int cores = fCores > 0 ? fCores : usable_cores();
            env.push_back("ROOTLITE_WORKERS=" + std::to_string(job_workers(cores, jobs, beside, waiting)));
        }
        return env;
    }

  private:
    std::vector<std::string> fEnv;
    bool fChosen = false;
    int fCores;
};

// How long conversions take, from those done: input bytes a second.
struct Pace {
    double bytes = 0, seconds = 0;
    void add(const Run &r, long long in) {
        if (r.status != Status::Converted || in <= 0 || r.seconds <= 0) return;
        bytes += static_cast<double>(in);
        seconds += r.seconds;
    }
    bool known() const { return bytes > 0 && seconds > 0; }
    double time_for(long long in) const { return static_cast<double>(std::max(in, 0LL)) * seconds / bytes; }
};

// SIGHUP ignored when the campaign started (nohup): it stays ignored, in Quindle too.
bool hup_ignored() {
    static const bool ignored = [] {
        struct sigaction old;
        return sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }();
    return ignored;
}

// Starts Quindle on the run; 0 when it could not be started (the reason is in the run).
pid_t start(Job &job, const Options &opt, std::vector<std::string> env) {
    Run &r = *job.run;
    job.had = stat(r.output.c_str(), &job.before) == 0;
    job.out = scratch_file();
    job.err = scratch_file();
    if (job.out < 0 || job.err < 0) {
        r.reason = std::string("no scratch file for Quindle's output: ") + std::strerror(errno);
        return 0;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, job.out, 1);
    posix_spawn_file_actions_adddup2(&fa, job.err, 2);
    // The campaign's handlers and mask are not Quindle's: it starts with the defaults.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, handled;
    sigemptyset(&none);
    sigemptyset(&handled);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        if (sig != SIGHUP || !hup_ignored()) sigaddset(&handled, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &handled);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string a0 = opt.quindle, a1 = r.path, a2 = opt.extpath;
    char *argv[] = {&a0[0], &a1[0], a2.empty() ? nullptr : &a2[0], nullptr};
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, opt.quindle.c_str(), &fa, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        r.reason = "cannot start " + opt.quindle + ": " + std::strerror(rc);
        return 0;
    }
    job.start = Clock::now();
    return pid;
}

// Quindle renames a new file into place: the very file that was there before is no result.
bool same_as_before(const Job &job) {
    struct stat now;
    return job.had && stat(job.run->output.c_str(), &now) == 0 && now.st_dev == job.before.st_dev &&
           now.st_ino == job.before.st_ino && now.st_size == job.before.st_size &&
           now.st_mtim.tv_sec == job.before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == job.before.st_mtim.tv_nsec;
}

std::vector<std::string> lines_of(int fd) {
    std::vector<std::string> out;
    std::string text;
    char buf[65536];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<size_t>(n));
    size_t from = 0;
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        std::string l = text.substr(from, nl - from);
        if (l.find_first_not_of(" \t\r") != std::string::npos) out.push_back(l);
        from = nl + 1;
    }
    return out;
}

// What Quindle said: the event count on standard output, and its closing line on standard
// error ("Quindle: wrote FILE with N events[; warning: ...]" or "Quindle: no ROOT file
// written: REASON"), or failing that its last error line, for the reason.
void read_logs(Job &job, std::string &said) {
    static const std::string kEvents = "Number of events in the Orvella file: ";
    for (const std::string &l : lines_of(job.out)) {
        if (l.compare(0, kEvents.size(), kEvents) == 0)
            job.run->events = std::atoll(l.c_str() + kEvents.size());
        else if (l.compare(0, 7, "Error! ") == 0 || l.compare(0, 10, "Could not ") == 0)
            said = l;
    }
    const std::vector<std::string> err = lines_of(job.err);
    if (err.empty()) return;
    said = err.back();
    if (said.compare(0, 9, "Quindle: ") == 0) said.erase(0, 9);
}

// The bytes a successful conversion's warning says were skipped ("N bytes not understood").
long long skipped_in(const std::string &said) {
    const size_t at = said.find(" bytes not understood");
    if (at == std::string::npos) return 0;
    const size_t from = said.find_last_not_of("0123456789", at - 1);
    return std::atoll(said.c_str() + (from == std::string::npos ? 0 : from + 1));
}

// A successful conversion's warning, from "warning" on; empty without one.
std::string warning_in(const std::string &said) {
    std::string low = said;
    for (char &c : low)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = low.find("warning");
    return at == std::string::npos ? std::string() : said.substr(at);
}

// How the campaign ended the conversion, for the reason; empty when it did not.
std::string how_ended(const Job &job) {
    if (job.stage == Job::Running) return std::string();
    return job.stage == Job::Killed ? "killed with SIGKILL after SIGTERM" : "ended by SIGTERM";
}

void finish(Job &job, int wstatus, const Options &opt) {
    Run &r = *job.run;
    r.seconds = std::chrono::duration<double>(Clock::now() - job.start).count();
    std::string said, why;
    read_logs(job, said);
    close_logs(job);
    r.status = Status::Failed;
    if (WIFSIGNALED(wstatus)) {
        const int sig = WTERMSIG(wstatus);
        r.reason = "killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    } else if (WEXITSTATUS(wstatus) != 0) {
        r.reason = "exit " + std::to_string(WEXITSTATUS(wstatus)) + (said.empty() ? "" : ": " + said);
    } else if (!root_complete(r.output, why)) {
        r.reason = "output incomplete: " + why;
    } else if (same_as_before(job)) {
        r.reason = "exit 0, but " + r.output + " is the file that was there before";
    } else {
        r.status = Status::Converted;
        r.reason = warning_in(said);
        r.skipped = skipped_in(said);
        struct stat st;
        if (stat(r.output.c_str(), &st) == 0) r.bytes = st.st_size;
        if (r.events < 0) r.events = root_nevents(r.output, why);
    }
    if (r.status == Status::Failed) {
        r.events = -1;
        // However Quindle ended once told to stop.
        const std::string how = how_ended(job);
        if (job.timed_out) r.reason = "timed out after " + seconds_text(opt.timeout) + " (" + how + ")";
        else if (gStop) r.reason = job.stage == Job::Killed ? "interrupted (" + how + ")" : "interrupted";
    }
}

// The next step of ending a conversion: SIGTERM, SIGKILL after the grace, and after as long
// again without an end, the campaign stops waiting for it (a process stuck in the kernel, on a
// file system that no longer answers). True when it was given up.
bool press(pid_t pid, Job &job, const Options &opt, Clock::time_point now) {
    switch (job.stage) {
    case Job::Running:
        kill(pid, SIGTERM);
        job.stage = Job::Terminated;
        job.next = now + seconds(opt.kill_after);
        return false;
    case Job::Terminated:
        kill(pid, SIGKILL);
        job.stage = Job::Killed;
        job.next = now + seconds(opt.kill_after);
        return false;
    default:
        return true;
    }
}

class Progress {
  public:
    Progress(const std::vector<Run> &runs, bool on) : fRuns(runs), fOn(on) {}
    void show(size_t running) {
        if (!fOn) return;
        size_t n[4] = {0, 0, 0, 0};
        for (const Run &r : fRuns)
            ++n[static_cast<int>(r.status)];
        const double s = std::chrono::duration<double>(Clock::now() - fStart).count();
        std::fprintf(stderr, "\r%zu/%zu runs: %zu converted, %zu skipped, %zu failed, %zu running, %.0f s ",
                     fRuns.size() - n[0], fRuns.size(), n[1], n[2], n[3], running, s);
        std::fflush(stderr);
    }
    ~Progress() {
        if (fOn) std::fprintf(stderr, "\r%100s\r", "");
    }

  private:
    const std::vector<Run> &fRuns;
    bool fOn;
    Clock::time_point fStart = Clock::now();
};

// The self-pipe the handlers write to, so that waiting for children, deadlines and signals
// is one poll.
bool open_wake_pipe() {
    if (gWake[0] >= 0) return true;
    if (pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        gWake[0] = gWake[1] = -1;
        return false;
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_child;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, nullptr);
    return true;
}

void drain_wake_pipe() {
    char buf[256];
    while (gWake[0] >= 0 && read(gWake[0], buf, sizeof buf) > 0) {
    }
}

} // namespace

void catch_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal; // no SA_RESTART: a blocking call returns so the campaign can stop
    sigemptyset(&sa.sa_mask);
    const bool keepHupIgnored = hup_ignored(); // looked at before the first handler is set
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        if (sig != SIGHUP || !keepHupIgnored) sigaction(sig, &sa, nullptr);
}

void convert_all(std::vector<Run> &runs, const Options &opt, bool progress,
                 const std::function<void(const Run &)> &done) {
    catch_signals();
    const bool pipeOk = open_wake_pipe();
    Progress bar(runs, progress);
    std::map<pid_t, Job> running;
    size_t next = 0;
    bool stopping = false, killedAll = false;
    int waiting = 0; // pending runs not started yet
    for (const Run &r : runs)
        waiting += r.status == Status::Pending;
    const Environment env(opt.cores);
    Pace pace;
    // The others that will still run for at least half of a new conversion's expected time
    // share the cores with it; those nearly done soon leave theirs to it. Before any is done,
    // all count.
    auto beside = [&](long long in, Clock::time_point now) {
        int n = 0;
        for (const auto &kv : running) {
            const Job &o = kv.second;
            if (o.stage != Job::Running) continue;
            const double elapsed = std::chrono::duration<double>(now - o.start).count();
            n += !pace.known() || pace.time_for(o.in) - elapsed >= 0.5 * pace.time_for(in);
        }
        return n;
    };
    bar.show(0);
    for (;;) {
        while (!gStop && static_cast<int>(running.size()) < opt.jobs && next < runs.size()) {
            Run &r = runs[next++];
            if (r.status != Status::Pending) continue;
            --waiting;
            Job job;
            job.run = &r;
            struct stat st;
            job.in = stat(r.path.c_str(), &st) == 0 ? st.st_size : -1;
            if (pid_t pid = start(job, opt, env.for_job(opt.jobs, beside(job.in, Clock::now()), waiting))) {
                running[pid] = job;
            } else {
                close_logs(job);
                r.status = Status::Failed;
                if (done) done(r);
            }
            bar.show(running.size());
        }
        Clock::time_point now = Clock::now();
        if (gStop && !stopping) {
            stopping = true;
            for (auto &kv : running)
                if (kv.second.stage == Job::Running) press(kv.first, kv.second, opt, now);
        }
        // A second signal: no more grace.
        if (gSignals > 1 && !killedAll) {
            killedAll = true;
            for (auto &kv : running)
                if (kv.second.stage == Job::Terminated) press(kv.first, kv.second, opt, now);
        }
        // Children that ended, reaped without blocking.
        for (;;) {
            int ws = 0;
            const pid_t pid = waitpid(-1, &ws, WNOHANG);
            if (pid <= 0) break;
            auto it = running.find(pid);
            if (it == running.end()) continue; // one given up on earlier
            finish(it->second, ws, opt);
            pace.add(*it->second.run, it->second.in);
            if (done) done(*it->second.run);
            running.erase(it);
            bar.show(running.size());
        }
        // Deadlines: time-outs, SIGKILL after the grace, giving up.
        now = Clock::now();
        for (auto it = running.begin(); it != running.end();) {
            Job &job = it->second;
            const bool due = job.stage == Job::Running
                                 ? opt.timeout > 0 && now >= job.start + seconds(opt.timeout)
                                 : now >= job.next;
            if (due && job.stage == Job::Running) job.timed_out = true;
            if (due && press(it->first, job, opt, now)) {
                Run &r = *job.run;
                close_logs(job);
                r.status = Status::Failed;
                r.events = -1;
                r.seconds = std::chrono::duration<double>(now - job.start).count();
                r.reason = std::string(job.timed_out ? "timed out after " + seconds_text(opt.timeout)
                                                     : std::string("interrupted")) +
                           " (still running " + seconds_text(opt.kill_after) +
                           " after SIGKILL; left behind as process " + std::to_string(it->first) + ")";
                if (done) done(r);
                it = running.erase(it);
                bar.show(running.size());
                continue;
            }
            ++it;
        }
        if (running.empty() && (gStop || next >= runs.size())) break;
        if (running.empty()) continue;
        // Wait for a child, a signal or the next deadline.
        Clock::time_point until = Clock::time_point::max();
        for (const auto &kv : running) {
            const Job &job = kv.second;
            if (job.stage != Job::Running) until = std::min(until, job.next);
            else if (opt.timeout > 0) until = std::min(until, job.start + seconds(opt.timeout));
        }
        int ms = -1;
        if (until != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            ms = static_cast<int>(std::max<long long>(0, std::min<long long>(left.count() + 1, 3600000)));
        }
        if (!pipeOk) ms = ms < 0 ? 100 : std::min(ms, 100); // no pipe: look now and then
        if (gStop && !stopping) ms = 0;
        pollfd p{gWake[0], POLLIN, 0};
        poll(&p, pipeOk ? 1 : 0, ms);
        drain_wake_pipe();
    }
    for (Run &r : runs)
        if (r.status == Status::Pending) {
            r.status = Status::Failed;
            r.reason = "not started: interrupted";
            if (done) done(r);
        }
}

bool interrupted() {
    return gStop != 0;
}

} // namespace campaign

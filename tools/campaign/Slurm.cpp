#include "Slurm.h"
#include "State.h"
#include "TempFiles.h"

#include "store/Workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace campaign {

int run_program(const std::vector<std::string> &args, std::string &out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

namespace {

bool in_path(const std::string &prog) {
    const char *path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= p.size()) {
        size_t colon = p.find(':', at);
        if (colon == std::string::npos) colon = p.size();
        const std::string dir = p.substr(at, colon - at);
        if (access(((dir.empty() ? "." : dir) + "/" + prog).c_str(), X_OK) == 0) return true;
        at = colon + 1;
    }
    return false;
}

// Single-quoted for the job script's shell.
std::string quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Written beside its final name under a temporary one no longer than that, renamed when
// complete. The temporary file is locked until its name is gone, so that one a killed campaign
// left is told from one being written; such leftovers of this name are removed first.
bool write_file(const std::string &path, const std::string &text, mode_t mode) {
    remove_temp_leftovers({path});
    std::string tmp = temp_beside(path);
    const int fd = quindle::create_locked(tmp, 0, O_CLOEXEC);
    if (fd < 0) return false;
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool ok = lock >= 0 && fchmod(fd, mode) == 0;
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    if (lock >= 0) close(lock);
    return ok;
}

std::string default_dir() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return absolute(std::string("quindle-campaign-") + stamp + "-" + std::to_string(getpid()));
}

// The options a batch task takes over from the submitting command line.
std::string task_flags(const Options &opt) {
    std::string s;
    if (!opt.extpath.empty()) s += " \\\n  -o " + quoted(opt.extpath);
    if (opt.force) s += " --force";
    char secs[64];
    if (opt.timeout > 0) {
        std::snprintf(secs, sizeof secs, " --timeout %g", opt.timeout);
        s += secs;
    }
    if (opt.kill_after != Options().kill_after) {
        std::snprintf(secs, sizeof secs, " --kill-after %g", opt.kill_after);
        s += secs;
    }
    return s;
}

std::string job_script(const std::string &dir, const std::string &id, const Options &opt,
                       int per_task) {
    std::string s = "#!/bin/sh\n"
                    "# One task of a Quindle campaign, written by quindle-campaign. Every path is\n"
                    "# absolute, so the script runs unchanged on any node that sees the same\n"
                    "# shared file system. Task N converts runs N*K .. N*K+K-1 of runs.list and\n"
                    "# leaves NAME.root.result beside each ROOT file. The log is appended to, so a\n"
                    "# requeued task keeps what its earlier attempts said.\n"
                    "echo \"== task ${SLURM_ARRAY_JOB_ID:-?}_${SLURM_ARRAY_TASK_ID:-?} on $(hostname)"
                    " at $(date -u +%Y-%m-%dT%H:%M:%SZ), restart ${SLURM_RESTART_COUNT:-0}\" >&2\n"
                    "exec " +
                    quoted(self_dir() + "/quindle-campaign") + " \\\n  --task-index " +
                    "\"${SLURM_ARRAY_TASK_ID:?not started as a Slurm array task}\" \\\n  --list " +
                    quoted(dir + "/runs.list") + " --per-task " + std::to_string(per_task) +
                    " \\\n  --campaign-id " + quoted(id) + " --quindle " + quoted(opt.quindle);
    s += task_flags(opt);
    return s + " --campaign-state " + locking_name(opt.locking) + " --quiet\n";
}

// Waits until squeue no longer lists the job.
bool wait_for(const std::string &job, bool quiet) {
    int failures = 0;
    double pause = 0.5;
    for (;;) {
        if (interrupted()) return false;
        std::string out;
        const int rc = run_program({"squeue", "-h", "-j", job, "-o", "%i %t"}, out);
        if (rc == 0) {
            failures = 0;
            if (trim(out).empty()) return true;
        } else if (++failures == 20) {
            std::cerr << "Error! squeue keeps failing; the job may still run: " << job << std::endl;
            return false;
        }
        if (!quiet && isatty(STDERR_FILENO)) {
            std::fprintf(stderr, "\rjob %s: %zu task(s) pending or running   ", job.c_str(),
                         static_cast<size_t>(std::count(out.begin(), out.end(), '\n')));
            std::fflush(stderr);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        pause = std::min(pause * 1.5, 5.0);
    }
}

} // namespace

// NAME.result, or for a NAME too long for that, NAME cut short with a hash of the whole name
// in a name no longer than NAME itself.
std::string result_path(const std::string &output) {
    const size_t slash = output.rfind('/') + 1; // 0 without a slash
    const std::string name = output.substr(slash);
    if (name.size() + 7 <= 255) return output + ".result";
    uint64_t h = 14695981039346656037ULL; // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ULL;
    size_t cut = name.size() - 24;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    char tail[32];
    std::snprintf(tail, sizeof tail, "~%016llx.result", static_cast<unsigned long long>(h));
    return output.substr(0, slash) + name.substr(0, cut) + tail;
}

namespace {

// Writes the run list and the job script into dir and submits the array; the job id, or
// empty after a message.
std::string submit(const std::vector<Run *> &todo, const Options &opt, const SlurmOptions &so,
                   const TaskLayout &layout, const std::string &dir, const std::string &id) {
    std::string list;
    for (const Run *r : todo)
        list += absolute(r->path) + "\n";
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::cerr << "Error! Cannot create " << printable(dir) << ": " << std::strerror(errno) << std::endl;
        return std::string();
    }
    if (!write_file(dir + "/runs.list", list, 0644) ||
        !write_file(dir + "/job.sh", job_script(dir, id, opt, static_cast<int>(layout.per_task)), 0755)) {
        std::cerr << "Error! Cannot write into " << printable(dir) << std::endl;
        return std::string();
    }
    const size_t tasks = layout.tasks;
    std::string array = "--array=0-" + std::to_string(tasks - 1);
    if (so.throttle > 0) array += "%" + std::to_string(so.throttle);
    // Appended to: a requeued task does not wipe its earlier attempt's log.
    std::vector<std::string> args = {"sbatch", "--parsable", "--job-name=quindle-campaign", array,
                                     "--output=" + dir + "/task-%A_%a.log", "--open-mode=append",
                                     "--chdir=" + dir};
    if (!so.partition.empty()) args.push_back("--partition=" + so.partition);
    if (!so.time.empty()) args.push_back("--time=" + so.time);
    if (!so.mem.empty()) args.push_back("--mem=" + so.mem);
    args.insert(args.end(), so.extra.begin(), so.extra.end());
    args.push_back(dir + "/job.sh");
    std::string out;
    const int rc = run_program(args, out);
    // --parsable prints "jobid" or "jobid;cluster"
    const std::string job = trim(out).substr(0, trim(out).find(';'));
    if (rc != 0 || job.empty()) {
        std::cerr << "Error! sbatch refused the campaign (exit " << rc << ")" << std::endl;
        return std::string();
    }
    if (!opt.quiet)
        std::cerr << "Submitted job array " << job << ": " << todo.size() << " runs in " << tasks
                  << " tasks" << (layout.per_task > 1 ? " of " + std::to_string(layout.per_task) + " runs" : "")
                  << "; job script and logs in " << printable(dir) << std::endl;
    return job;
}

} // namespace

std::map<size_t, std::pair<std::string, std::string>> task_states(const std::string &job) {
    std::map<size_t, std::pair<std::string, std::string>> states;
    std::string out;
    if (run_program({"sacct", "-n", "-P", "-X", "-j", job, "--format=JobID,State,ExitCode"}, out) == 0) {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const size_t u = line.find('_'), b1 = line.find('|'), b2 = line.find('|', b1 + 1);
            if (u == std::string::npos || b1 == std::string::npos || b2 == std::string::npos || u > b1) continue;
            const std::string index = line.substr(u + 1, b1 - u - 1);
            if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) continue;
            states[std::stoul(index)] = {trim(line.substr(b1 + 1, b2 - b1 - 1)), trim(line.substr(b2 + 1))};
        }
    }
    if (!states.empty()) return states;
    out.clear();
    if (run_program({"scontrol", "-o", "show", "job", job}, out) != 0) return states;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w, index, state, exit;
        while (words >> w) {
            if (w.compare(0, 12, "ArrayTaskId=") == 0) index = w.substr(12);
            else if (w.compare(0, 9, "JobState=") == 0) state = w.substr(9);
            else if (w.compare(0, 9, "ExitCode=") == 0) exit = w.substr(9);
        }
        if (!index.empty() && index.find_first_not_of("0123456789") == std::string::npos)
            states[std::stoul(index)] = {state, exit};
    }
    return states;
}

namespace {

// Each run's row from its task's result file; a missing or older result means the task
// never finished that run, and how the task ended says why.
void collect(const std::vector<Run *> &todo, const Options &opt, const TaskLayout &layout,
             const std::string &dir, const std::string &id, const std::string &job,
             std::vector<bool> &from_state) {
    from_state.assign(todo.size(), false);
    std::vector<std::string> results;
    for (const Run *r : todo)
        results.push_back(result_path(output_path(absolute(r->path), opt.extpath)));
    // The tasks have ended: what they left unheld is a killed task's.
    remove_temp_leftovers(results);
    std::map<size_t, std::pair<std::string, std::string>> states;
    bool looked = false;
    for (size_t i = 0; i < todo.size(); ++i) {
        Run &r = *todo[i];
        Run got;
        std::string gotId;
        const size_t index = i / layout.per_task;
        const std::string task = job + "_" + std::to_string(index);
        const std::string log = dir + "/task-" + task + ".log";
        const bool have = read_result(results[i], got, gotId) &&
                          gotId == id;
        if (have) {
            r.status = got.status;
            r.reason = got.reason;
            r.events = got.events;
            r.seconds = got.seconds;
            r.bytes = got.bytes;
        }
        // A task that Slurm stopped (a time limit sends SIGTERM first) leaves "interrupted" results,
        // or "killed by signal" where Slurm's signal reached the conversion before the task.
        const bool stopped = have && got.status == Status::Failed &&
                             (got.reason.compare(0, 11, "interrupted") == 0 ||
                              got.reason.compare(0, 24, "not started: interrupted") == 0 ||
                              got.reason.compare(0, 16, "killed by signal") == 0);
        if (have && !stopped) continue;
        if (!looked) {
            states = task_states(job);
            looked = true;
        }
        const auto st = states.find(index);
        const std::string why = st == states.end() ? std::string() : task_end_class(st->second.first, st->second.second);
        r.status = Status::Failed;
        from_state[i] = !have || !why.empty();
        if (why.empty()) {
            if (!have) r.reason = "no result from task " + task + " (see " + log + ")";
        } else {
            r.events = -1;
            r.reason = why + ": task " + task + " ended " + st->second.first +
                       (have ? " (" + got.reason + ")" : " before this run was done") + " (see " + log + ")";
        }
    }
}

// The cluster's array limit: task indices run from 0 to MaxArraySize - 1. Slurm's default
// when the configuration cannot be read.
long max_array_size() {
    std::string out;
    if (run_program({"scontrol", "show", "config"}, out) == 0) {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 12, "MaxArraySize") != 0) continue;
            const size_t eq = line.find('=');
            const long v = eq == std::string::npos ? 0 : std::atol(line.c_str() + eq + 1);
            if (v > 0) return v;
        }
    }
    return 1001;
}

} // namespace

bool task_layout(size_t runs, int per_task, long max_array, TaskLayout &out, std::string &err) {
    const size_t limit = static_cast<size_t>(max_array > 0 ? max_array : 1001);
    out.per_task = per_task > 0 ? static_cast<size_t>(per_task) : (runs + limit - 1) / limit;
    if (out.per_task == 0) out.per_task = 1;
    out.tasks = (runs + out.per_task - 1) / out.per_task;
    if (out.tasks > limit) {
        err = std::to_string(runs) + " runs of " + std::to_string(out.per_task) + " a task make " +
              std::to_string(out.tasks) + " array tasks, more than the cluster's MaxArraySize of " +
              std::to_string(limit) + " allows: use --per-task " +
              std::to_string((runs + limit - 1) / limit) + " or more, or leave --per-task out";
        return false;
    }
    return true;
}

std::string task_end_class(const std::string &state, const std::string &exit_code) {
    const std::string s = state.substr(0, state.find(' ')); // "CANCELLED by 0"
    if (s == "TIMEOUT") return "time limit";
    if (s == "OUT_OF_MEMORY") return "out of memory";
    if (s == "NODE_FAIL") return "lost node";
    if (s == "BOOT_FAIL") return "node failed to start";
    if (s == "CANCELLED") return "cancelled";
    if (s == "PREEMPTED") return "preempted";
    if (s == "DEADLINE") return "deadline";
    // "EXIT:SIGNAL": a task killed by a signal is FAILED with the signal after the colon.
    const size_t colon = exit_code.find(':');
    const int sig = colon == std::string::npos ? 0 : std::atoi(exit_code.c_str() + colon + 1);
    if (sig > 0) return "killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    return std::string();
}

int slurm_submit(std::vector<Run> &runs, const Options &opt_in, const SlurmOptions &so) {
    if (!in_path("sbatch")) {
        std::cerr << "Error! --slurm needs Slurm's sbatch, and no sbatch was found in PATH. "
                     "Run on a Slurm login node, or leave out --slurm to convert here."
                  << std::endl;
        return kExitRefused;
    }
    // The tasks run elsewhere, in another folder: every path they see is absolute.
    Options opt = opt_in;
    opt.quindle = absolute(opt.quindle);
    if (!opt.extpath.empty()) opt.extpath = absolute(opt.extpath);
    std::vector<Run *> todo;
    for (Run &r : runs)
        if (r.status == Status::Pending) todo.push_back(&r);
    const auto start = std::chrono::steady_clock::now();
    if (!todo.empty()) {
        TaskLayout layout;
        std::string err;
        if (!task_layout(todo.size(), so.per_task, max_array_size(), layout, err)) {
            std::cerr << "Error! " << err << "; nothing was submitted" << std::endl;
            return kExitRefused;
        }
        const std::string dir = so.dir.empty() ? default_dir() : absolute(so.dir);
        std::string busy;
        if (!campaign_idle(dir, busy)) {
            std::cerr << "Error! " << busy << "; nothing was submitted" << std::endl;
            return kExitRefused;
        }
        std::string fs;
        opt.locking = locking_for(dir, fs);
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        const std::string id = std::string(host) + "-" + std::to_string(getpid()) + "-" +
                               std::to_string(std::time(nullptr));
        // The runs are recorded as given out before sbatch, so that a task starting at once
        // finds its runs known; the job id follows, and a refused submission is taken back.
        State st;
        err.clear();
        std::vector<const Run *> given(todo.begin(), todo.end());
        std::vector<long> tasks;
        for (size_t i = 0; i < todo.size(); ++i)
            tasks.push_back(static_cast<long>(i / layout.per_task));
        Submission sub;
        sub.system = "slurm";
        sub.job = State::kSubmitting;
        sub.campaign_id = id;
        sub.per_task = static_cast<long>(layout.per_task);
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) err = std::strerror(errno);
        if (!err.empty() || !st.open(dir, true, err) || !st.set_meta("extpath", opt.extpath) ||
            !st.set_meta("quindle", opt.quindle) || !st.submitted(given, tasks, sub)) {
            std::cerr << "Error! Cannot write the campaign database in " << printable(dir) << ": "
                      << printable(err.empty() ? st.error() : err) << "; nothing was submitted" << std::endl;
            return kExitRefused;
        }
        const std::string job = submit(todo, opt, so, layout, dir, id);
        if (job.empty()) {
            st.set_job(std::string());
            return kExitRefused;
        }
        if (!st.set_job(job))
            std::cerr << "Error! The job array " << job << " was submitted, but its campaign database in "
                      << printable(dir) << " was not written: " << printable(st.error()) << std::endl;
        if (so.wait) {
            catch_signals();
            if (!wait_for(job, opt.quiet)) {
                if (interrupted()) {
                    std::cerr << "Stopped waiting; the job array " << job
                              << " goes on (scancel " << job << " stops it)" << std::endl;
                    return kExitInterrupted;
                }
                return 1;
            }
            if (!opt.quiet && isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%60s\r", "");
            std::vector<bool> from_state;
            collect(todo, opt, layout, dir, id, job, from_state);
            st.fold_results();
            for (size_t i = 0; i < todo.size(); ++i)
                if (from_state[i]) st.record(*todo[i], job + "_" + std::to_string(i / layout.per_task) + "|end");
        } else {
            for (size_t i = 0; i < todo.size(); ++i)
                todo[i]->reason = "submitted as task " + job + "_" + std::to_string(i / layout.per_task);
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (opt.json) print_json(runs);
    else if (!opt.quiet) print_table(runs, secs);
    for (const Run &r : runs)
        if (r.status == Status::Failed) return 1;
    return 0;
}

namespace {

// The cores a batch task was given: Slurm's count for the task, else for the job on this
// node, else what the cgroup quota and the affinity allow.
int allocated_cores() {
    for (const char *name : {"SLURM_CPUS_PER_TASK", "SLURM_CPUS_ON_NODE"}) {
        const char *v = std::getenv(name);
        if (v && std::atoi(v) > 0) return std::atoi(v);
    }
    return rootlite::UsableCpus();
}

} // namespace

int slurm_task(const std::string &list, long index, int per_task, const std::string &id,
               Options opt) {
    std::vector<Run> all, mine;
    std::string err;
    if (!add_list(list, all, err)) {
        std::cerr << "Error! " << printable(err) << std::endl;
        return 1;
    }
    const size_t first = static_cast<size_t>(index) * static_cast<size_t>(per_task);
    for (size_t i = first; i < all.size() && i < first + static_cast<size_t>(per_task); ++i)
        mine.push_back(all[i]);
    if (mine.empty()) {
        std::cerr << "Error! Task " << index << " has no runs in " << printable(list) << std::endl;
        return 1;
    }
    // Unless told, as many conversions at once as Slurm gave the task processors: a batch
    // task must not take the whole node, nor its Quindles' compression threads.
    const char *cpus = std::getenv("SLURM_CPUS_PER_TASK");
    if (opt.jobs == 0) opt.jobs = cpus && std::atoi(cpus) > 0 ? std::atoi(cpus) : 1;
    opt.cores = allocated_cores();
    plan(mine, opt);
    bool ok = true;
    // Where SQLite's locking holds, each outcome goes into the database at once too; the
    // result file stays, for --wait and for a database that cannot be written.
    State st;
    err.clear();
    const std::string dir = list.substr(0, list.rfind('/') + 1);
    const bool record = opt.locking == Locking::Database &&
                        access((dir + State::kFile).c_str(), F_OK) == 0 &&
                        st.open(dir.empty() ? "." : dir, false, err);
    const char *job = std::getenv("SLURM_ARRAY_JOB_ID");
    const std::string task = job ? std::string(job) + "_" + std::to_string(index) : std::string();
    auto save = [&](const Run &done) {
        Run r = done;
        r.ended = utc_now();
        r.job = task;
        if (r.status == Status::Converted) {
            r.checksum = file_checksum(r.output);
            r.version = quindle_version(opt.quindle);
        }
        if (record && !st.record(r, id + "|" + r.ended))
            std::cerr << "Warning: " << printable(dir) << State::kFile << " not written ("
                      << printable(st.error()) << "); the result file has the outcome" << std::endl;
        if (!write_file(result_path(r.output), result_text(r, id), 0644)) {
            std::cerr << "Error! Cannot write " << printable(result_path(r.output)) << std::endl;
            ok = false;
        }
        std::cerr << printable(r.path) << ": " << status_name(r.status)
                  << (r.reason.empty() ? "" : ": " + printable(r.reason)) << std::endl;
    };
    catch_signals();
    for (const Run &r : mine)
        if (r.status != Status::Pending) save(r);
    convert_all(mine, opt, false, save);
    if (interrupted()) return kExitInterrupted;
    for (const Run &r : mine)
        if (r.status == Status::Failed) ok = false;
    return ok ? 0 : 1;
}

namespace {

// The HTCondor job: the batch task for one run of the list, its index HTCondor's ProcId (the
// line of the run list the job was queued from).
std::string condor_script(const std::string &dir, const Options &opt) {
    std::string s = "#!/bin/sh\n"
                    "# One job of a Quindle campaign under HTCondor, written by quindle-campaign:\n"
                    "# condor-job.sh PROCID CLUSTERID converts line PROCID (from 0) of runs.list.\n"
                    "echo \"== job ${2:-?}.${1:-?} on $(hostname) at $(date -u +%Y-%m-%dT%H:%M:%SZ)\" >&2\n"
                    "exec " +
                    quoted(self_dir() + "/quindle-campaign") + " \\\n  --task-index \"${1:?no ProcId}\"" +
                    " --per-task 1 --list " + quoted(dir + "/runs.list") +
                    " \\\n  --campaign-id \"condor-${2:?no ClusterId}\" --quindle " + quoted(opt.quindle);
    s += task_flags(opt);
    return s + " -j 1 --campaign-state " + locking_name(opt.locking) + " --quiet\n";
}

// HTCondor's submit language has no quoting for a path with spaces or macros in it.
bool condor_safe(const std::string &path) {
    return path.find_first_of(" \t\n\"'$#=") == std::string::npos;
}

std::string condor_submit_text(const std::string &dir, const SlurmOptions &so) {
    std::string s =
        "# A Quindle campaign for HTCondor, written by quindle-campaign --htcondor.\n"
        "# One job per run, queued from the run list: job N converts line N (from 0) of\n"
        "# runs.list, so there are always as many jobs as runs.\n"
        "#\n"
        "# It needs a file system shared by the submit node and every execute node, under the\n"
        "# same paths: the runs, the output folder, this folder and the installed programs. No\n"
        "# file is transferred (should_transfer_files = NO), and the requirement below keeps the\n"
        "# jobs on machines of this file system domain.\n"
        "#\n"
        "# Retries: a job that is killed, evicted or interrupted (exit 3) runs again, up to\n"
        "# max_retries times, and converts only what its run still lacks; exit 1 (the run failed\n"
        "# for its own reasons: damaged, refused) and exit 2 (refused before starting) are final.\n"
        "# The same policy for HTCondor before 8.9, instead of max_retries and retry_until:\n"
        "#   on_exit_remove = (ExitBySignal == False && ExitCode != 3) || NumJobStarts > 3\n"
        "#\n"
        "# When the jobs are done: quindle-campaign --dry-run -l " + dir + "/runs.list\n"
        "# shows what is converted; each run's result is in NAME.root.result beside its file.\n"
        "\n"
        "universe       = vanilla\n"
        "executable     = " + dir + "/condor-job.sh\n"
        "arguments      = \"$(ProcId) $(ClusterId)\"\n"
        "initialdir     = " + dir + "\n"
        "output         = " + dir + "/task-$(ClusterId)_$(ProcId).log\n"
        "error          = " + dir + "/task-$(ClusterId)_$(ProcId).log\n"
        "log            = " + dir + "/condor-$(ClusterId).log\n"
        "should_transfer_files = NO\n"
        "requirements   = (TARGET.FileSystemDomain == MY.FileSystemDomain)\n"
        "request_cpus   = 1\n"
        "request_memory = " + (so.mem.empty() ? std::string("1 GB") : so.mem) + "\n"
        "max_retries    = 3\n"
        "retry_until    = (ExitBySignal == False) && (ExitCode == 1 || ExitCode == 2)\n";
    if (so.throttle > 0) s += "max_materialize = " + std::to_string(so.throttle) + "\n";
    return s + "\nqueue run from " + dir + "/runs.list\n";
}

} // namespace

int htcondor_submit(std::vector<Run> &runs, const Options &opt_in, const SlurmOptions &so) {
    Options opt = opt_in;
    opt.quindle = absolute(opt.quindle);
    if (!opt.extpath.empty()) opt.extpath = absolute(opt.extpath);
    std::string list;
    size_t n = 0;
    for (const Run &r : runs)
        if (r.status == Status::Pending) {
            const std::string a = absolute(r.path);
            if (!condor_safe(a)) {
                std::cerr << "Error! HTCondor's queue ... from list cannot take the run " << printable(a)
                          << " (a space, quote, $, # or = in its path); nothing was written" << std::endl;
                return kExitRefused;
            }
            list += a + "\n";
            ++n;
        }
    if (n == 0) {
        if (opt.json) print_json(runs);
        else if (!opt.quiet) print_table(runs, 0);
        for (const Run &r : runs)
            if (r.status == Status::Failed) return 1;
        return 0;
    }
    const std::string dir = so.dir.empty() ? default_dir() : absolute(so.dir);
    if (!condor_safe(dir)) {
        std::cerr << "Error! The campaign folder " << printable(dir)
                  << " has a space, quote, $, # or = in its path, which HTCondor's submit language cannot take"
                  << std::endl;
        return kExitRefused;
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::cerr << "Error! Cannot create " << printable(dir) << ": " << std::strerror(errno) << std::endl;
        return kExitRefused;
    }
    if (!write_file(dir + "/runs.list", list, 0644) ||
        !write_file(dir + "/condor-job.sh", condor_script(dir, opt), 0755) ||
        !write_file(dir + "/htcondor.sub", condor_submit_text(dir, so), 0644)) {
        std::cerr << "Error! Cannot write into " << printable(dir) << std::endl;
        return kExitRefused;
    }
    if (!in_path("condor_submit")) {
        std::cout << "Wrote " << printable(dir) << "/htcondor.sub for " << n
                  << " runs (one job each); no condor_submit here: submit it on an HTCondor submit node"
                     " with\n  condor_submit " << printable(dir) << "/htcondor.sub" << std::endl;
        return 0;
    }
    std::string out;
    const int rc = run_program({"condor_submit", dir + "/htcondor.sub"}, out);
    std::cout << out;
    if (rc != 0) {
        std::cerr << "Error! condor_submit refused the campaign (exit " << rc << ")" << std::endl;
        return kExitRefused;
    }
    return 0;
}

} // namespace campaign

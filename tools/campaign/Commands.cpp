// status, report, clean and merge: what campaign.db, the result files and Slurm say, brought
// together; and the guard against a second submission while the first is still queued.
#include "Merge.h"
#include "Slurm.h"
#include "State.h"
#include "TempFiles.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace campaign {

// Answers questions about a campaign and acts on it by joining three sources: the database, the
// result files beside the outputs, and Slurm's queue. Most commands open the State and call
// refresh, which folds in result files and closes runs whose task has left the queue, before they
// read any rows. Cleaning and resubmitting also ask campaign_idle first, so that they don't touch
// runs another process or job still works on. This first function fills tasks with array index and
// short state, and returns false when squeue fails, which callers must keep apart from an empty
// queue.
bool queued_tasks(const std::string &job, std::map<long, std::string> &tasks) {
    tasks.clear();
    std::string out;
    // -r: one line per array task, pending ones too.
    if (run_program({"squeue", "-h", "-r", "-j", job, "-o", "%i %t"}, out) != 0) return false;
    std::istringstream in(out);
    // For job 4711 the line "4711_12 PD" gives tasks[12] = "PD". The comparison takes the whole
    // text before the underscore, so 471_12 is not mistaken for a task of 4711.
    for (std::string id, st; in >> id >> st;) {
        const size_t u = id.find('_');
        if (u == std::string::npos || id.compare(0, u, job) != 0) continue;
        const std::string index = id.substr(u + 1);
        // std::stol throws on text that is no number, so an index with anything but digits is
        // passed over.
        if (!index.empty() && index.find_first_not_of("0123456789") == std::string::npos)
            tasks[std::stol(index)] = st;
    }
    return true;
}

// Returns true when no one is known to be working on the campaign; otherwise busy holds the
// reason, ready to be shown. A folder without a lock file or without a database counts as idle.
bool campaign_idle(const std::string &dir, std::string &busy) {
    const std::string lock = dir + "/campaign.lock";
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A shared lock is refused while another process holds the exclusive one, yet two such
        // probes do not disturb each other. LOCK_NB makes this a question instead of a wait, and
        // closing the descriptor gives the probe's lock back.
        const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
        close(fd);
        if (held)
            return busy =
                       "the campaign in " + dir + " is being converted by another quindle-campaign",
                   false;
    }
    if (access((dir + "/" + State::kFile).c_str(), F_OK) != 0) return true;
    State st;
    std::string err;
    Submission s;
    if (!st.open(dir, false, err)) return busy = err, false;
    // The queue is asked only about a Slurm job with a known id; without one there is nothing to
    // look up and the campaign counts as idle.
    if (!st.last_submission(s) || s.system != "slurm" || s.job.empty()) return true;
    std::map<long, std::string> tasks;
    // No answer from squeue counts as busy: the tasks may still be queued, and giving their runs
    // out again could have two jobs writing the same output.
    if (!queued_tasks(s.job, tasks))
        return busy = "squeue cannot say whether the campaign's job array " + s.job +
                      " is still queued",
               false;
    if (tasks.empty()) return true;
    return busy = "the campaign in " + dir + " still has " + std::to_string(tasks.size()) +
                  " task(s) of its job array " + s.job + " queued or running (scancel " + s.job +
                  " stops them)",
           false;
}

namespace {

// squeue's short states of a task that has started: running, completing, (re)configuring.
bool running_state(const std::string &st) {
    return st == "R" || st == "CG" || st == "CF";
}

// Counts the started tasks when running is true and the waiting ones when it is false; each state
// falls into exactly one of the two.
size_t queued_count(const std::map<long, std::string> &queue, bool running) {
    size_t n = 0;
    for (const auto &q : queue)
        n += running_state(q.second) == running;
    return n;
}

// "3 converted, 1 failed", or as the members of a JSON object.
std::string counts(const std::map<std::string, size_t> &n, bool json) {
    std::string out;
    for (const auto &c : n) {
        if (!out.empty()) out += json ? "," : ", ";
        out += json ? json_string(c.first) + ":" + std::to_string(c.second)
                    : std::to_string(c.second) + " " + c.first;
    }
    return out;
}

} // namespace

// Brings the database up to date with the last submission. The outcome of asking Slurm is in
// asked, not in the return value, which is true either way; queue is to be used only when asked is
// true or when it came in empty.
bool refresh(State &st, std::map<long, std::string> &queue, bool &asked, Submission &last) {
    asked = false;
    const bool have = st.last_submission(last);
    // The queue is read before the results are folded in. A task that ends in between is still in
    // queue and is left for the next refresh; in the other order its result could arrive after the
    // folding and the run be recorded as having none.
    if (have && last.system == "slurm" && !last.job.empty()) asked = queued_tasks(last.job, queue);
    st.fold_results();
    // Without the queue, a task's absence from it proves nothing, so no run is closed.
    if (!asked) return true;
    std::map<size_t, std::pair<std::string, std::string>> states;
    bool looked = false;
    for (const RunRow &r : st.runs()) {
        // Runs that may still need an ending: those with no outcome yet, and those whose task
        // reported only that it was interrupted.
        const bool open =
            r.status == "submitted" || (r.status == "failed" && r.cls == "interrupted");
        // Passed over are runs of an earlier job, runs without an array task (-1) and runs whose
        // task is still queued or running.
        if (!open || r.job != last.job || r.task < 0 || queue.count(r.task)) continue;
        // Slurm's record of ended tasks is fetched at most once per refresh, and not at all when
        // no run needs it.
        if (!looked) states = task_states(last.job), looked = true;
        const auto it = states.find(static_cast<size_t>(r.task));
        const std::string task = last.job + "_" + std::to_string(r.task);
        const std::string why = it == states.end()
                                    ? std::string()
                                    : task_end_class(it->second.first, it->second.second);
        if (r.status == "failed") {
            // The task's own "interrupted" told apart by how Slurm ended it, as --wait does.
            if (!why.empty() && r.reason.compare(0, why.size() + 7, why + ": task ") != 0)
                st.reclass(r.path, why + ": task " + task + " ended " + it->second.first + " (" +
                                       r.reason + ")");
            continue;
        }
        Run run;
        run.path = r.path;
        run.output = r.output;
        run.status = Status::Failed;
        run.job = task;
        // An empty why means that Slurm has no record of the task or that its end maps to no
        // class; the reason then points to the task's log.
        run.reason =
            why.empty()
                ? "no result from task " + task + " (see " + st.dir() + "/task-" + task + ".log)"
                : why + ": task " + task + " ended " + it->second.first +
                      (r.status == "failed" ? " (" + r.reason + ")" : " before this run was done");
        st.record(run, task + "|end");
    }
    return true;
}

// The campaign of dir opened and brought up to date (as refresh does); false, said on
// stderr, when it cannot be opened.
static bool open_current(const std::string &dir, State &st, std::map<long, std::string> &queue,
                  bool &asked, Submission &last) {
    std::string err;
    if (!st.open(dir, false, err)) {
        std::cerr << "quindle-campaign: " << printable(err) << std::endl;
        return false;
    }
    refresh(st, queue, asked, last);
    return true;
}

// Prints the campaign as JSON, as a table, or as a report without the table. The return value is 1
// when a run failed that is not known bad, 0 otherwise, and kExitRefused when the campaign cannot
// be opened.
int campaign_status(const std::string &dir, bool json, bool report) {
    State st;
    std::map<long, std::string> queue;
    bool asked = false;
    Submission last;
    if (!open_current(dir, st, queue, asked, last)) return kExitRefused;
    const std::vector<RunRow> rows = st.runs();
    std::map<std::string, size_t> by_status, by_class;
    size_t known_bad = 0, new_failures = 0, warnings = 0;
    long long events = 0, bytes = 0;
    double seconds = 0;
    std::set<std::string> versions;
    // Runs parallel to rows: shown[i] is the state to print for rows[i], which may be finer than
    // the one in the database.
    std::vector<std::string> shown(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const RunRow &r = rows[i];
        std::string s = r.status;
        // A submitted run is split by its task's state: "R" shows as running, "PD" as queued. When
        // squeue gave no answer the queue is empty and the run stays "submitted".
        if (s == "submitted" && r.job == last.job && queue.count(r.task))
            s = running_state(queue.at(r.task)) ? "running" : "queued";
        shown[i] = s;
        ++by_status[s];
        if (!r.cls.empty()) ++by_class[r.cls];
        // Known bad runs are taken out first, so they do not reach new_failures and do not change
        // the exit status.
        if (r.known_bad)
            ++known_bad;
        else if (r.status == "failed")
            ++new_failures;
        warnings += r.warnings.size();
        // Events count only for runs that have a valid output; the test above 0 also keeps the -1
        // of an unknown count out of the sum.
        if (r.events > 0 && (r.status == "converted" || r.status == "skipped")) events += r.events;
        if (r.bytes > 0) bytes += r.bytes;
        seconds += r.seconds;
        if (!r.version.empty()) versions.insert(r.version);
    }
    if (json) {
        std::ostringstream o;
        o << "{\"campaign\":" << json_string(dir)
          << ",\"locking\":" << json_string(st.meta("locking"))
          << ",\"job\":" << json_string(last.job)
          << ",\"queue_known\":" << (asked ? "true" : "false") << ",\"runs\":" << rows.size()
          << ",\"status\":{";
        o << counts(by_status, true) << "},\"classes\":{" << counts(by_class, true)
          << "},\"known_bad\":" << known_bad << ",\"new_failures\":" << new_failures
          << ",\"events\":" << events << ",\"bytes\":" << bytes << ",\"list\":[";
        for (size_t i = 0; i < rows.size(); ++i) {
            const RunRow &r = rows[i];
            o << (i ? "," : "") << "{\"run\":" << json_string(r.path)
              << ",\"output\":" << json_string(r.output) << ",\"status\":" << json_string(shown[i])
              << ",\"class\":" << json_string(r.cls) << ",\"reason\":" << json_string(r.reason)
              << ",\"attempts\":" << r.attempts << ",\"events\":";
            // A negative count means unknown, and null keeps a reader from adding it up as a
            // number.
            if (r.events < 0)
                o << "null";
            else
                o << r.events;
            o << ",\"checksum\":" << json_string(r.checksum)
              << ",\"known_bad\":" << (r.known_bad ? "true" : "false")
              << ",\"job\":" << json_string(r.job) << ",\"warnings\":[";
            for (size_t w = 0; w < r.warnings.size(); ++w)
                o << (w ? "," : "") << json_string(r.warnings[w]);
            o << "]}";
        }
        o << "]}";
        std::cout << o.str() << std::endl;
    } else {
        if (!report) {
            // Starts at 3, the width of the heading "run". Paths are measured after printable,
            // because an escaped byte takes four characters (\xHH) in the table.
            size_t wr = 3;
            for (const RunRow &r : rows)
                wr = std::max(wr, printable(r.path).size());
            std::printf("%-*s  %-9s  %-13s  %8s  %8s  %s\n", static_cast<int>(wr), "run", "status",
                        "class", "attempts", "events", "reason");
            for (size_t i = 0; i < rows.size(); ++i) {
                const RunRow &r = rows[i];
                std::printf("%-*s  %-9s  %-13s  %8d  %8s  %s%s\n", static_cast<int>(wr),
                            printable(r.path).c_str(), shown[i].c_str(),
                            r.cls.empty() ? "-" : r.cls.c_str(), r.attempts,
                            r.events < 0 ? "-" : std::to_string(r.events).c_str(),
                            r.known_bad ? "known bad: " : "", printable(r.reason).c_str());
            }
        }
        std::printf("%zu runs: %s\n", rows.size(), counts(by_status, false).c_str());
        if (!by_class.empty()) std::printf("classes: %s\n", counts(by_class, false).c_str());
        std::string busy;
        // The cheap tests come first, so the lock is probed only for a local campaign with pending
        // runs. The reason left in busy is not used here.
        if (last.system == "local" && by_status.count("pending") && campaign_idle(dir, busy))
            std::printf(
                "%zu run(s) pending that no quindle-campaign converts (one killed outright?): "
                "resubmit gives them out again\n",
                by_status["pending"]);
        if (known_bad)
            std::printf(
                "%zu known bad (refused twice for the same reason), not counted as new failures\n",
                known_bad);
        if (!last.job.empty()) {
            if (asked)
                std::printf("job array %s: %zu task(s) queued, %zu running\n", last.job.c_str(),
                            queued_count(queue, false), queued_count(queue, true));
            else
                std::printf(
                    "job array %s: squeue could not be asked; runs of tasks not known to have "
                    "ended show as submitted\n",
                    last.job.c_str());
        }
        if (report) {
            std::printf("%lld events converted, %.1f MB written, %.1f s of conversion\n", events,
                        bytes / 1e6, seconds);
            for (const std::string &v : versions)
                std::printf("written by %s\n", v.c_str());
            std::printf("%zu warning(s) kept from all attempts\n", warnings);
            for (const RunRow &r : rows) {
                for (const std::string &w : r.warnings)
                    std::printf("  warning: %s: %s\n", printable(r.path).c_str(),
                                printable(w).c_str());
                if (r.known_bad)
                    std::printf("  known bad: %s: %s\n", printable(r.path).c_str(),
                                printable(r.reason).c_str());
                else if (r.status == "failed")
                    std::printf("  failed (%s): %s: %s\n", r.cls.c_str(), printable(r.path).c_str(),
                                printable(r.reason).c_str());
            }
        }
        std::fflush(stdout);
    }
    return new_failures ? 1 : 0;
}

// Removes what a campaign leaves behind; a dry run only reports it. The order matters: the
// campaign must be idle before anything is touched, and refresh must fold the result files into
// the database before they are deleted at the end.
int campaign_clean(const std::string &dir, bool dry_run) {
    State st;
    std::string err;
    if (!st.open(dir, false, err)) {
        std::cerr << "quindle-campaign: " << printable(err) << std::endl;
        return kExitRefused;
    }
    std::string busy;
    if (!campaign_idle(dir, busy)) {
        std::cerr << "quindle-campaign: " << printable(busy) << "; nothing was cleaned"
                  << std::endl;
        return kExitRefused;
    }
    std::map<long, std::string> queue;
    bool asked = false;
    Submission last;
    refresh(st, queue, asked, last);
    const std::vector<RunRow> rows = st.runs();
    std::vector<Run> runs;
    std::vector<std::string> temps;
    std::map<std::string, std::vector<std::string>> folders; // folder, the outputs' names
    for (const RunRow &r : rows) {
        Run run;
        run.path = r.path;
        run.output = r.output;
        runs.push_back(run);
        temps.push_back(r.output);
        temps.push_back(result_path(r.output));
        // The slash stays with the folder: "/d/run.root" gives "/d/" and "run.root". For a name
        // without a slash, npos + 1 wraps to 0, so the folder is empty and the name whole.
        const size_t slash = r.output.rfind('/') + 1;
        folders[r.output.substr(0, slash)].push_back(r.output.substr(slash));
    }
    temps.push_back(dir + "/runs.list");
    temps.push_back(dir + "/job.sh");
    // The campaign's own temporaries (and those of its tasks) that nobody holds.
    remove_temp_leftovers(temps, dry_run);
    // Quindle's ".NAME.XXXXXX.part" files that no living conversion holds.
    for (const auto &folder : folders)
        for (const std::string &name : quindle::remove_unheld(
                 folder.first,
                 [&](const std::string &n) {
                     // ".NAME.XXXXXX.part", NAME cut short when the folder's names are short.
                     if (n.size() < 14 || n[0] != '.' || n.compare(n.size() - 5, 5, ".part") != 0)
                         return false;
                     // The 13 characters around the stem are the leading dot, the dot after the
                     // name, six random characters and ".part". ".run.root.Ab12Cd.part" has 21
                     // characters, which leaves 8 for "run.root". The stem need only begin an
                     // output's name, since it may have been cut short.
                     const std::string stem = n.substr(1, n.size() - 13);
                     for (const std::string &out : folder.second)
                         if (!stem.empty() && out.compare(0, stem.size(), stem) == 0) return true;
                     return false;
                 },
                 dry_run))
            std::cout << (dry_run ? "would remove " : "removed ") << printable(folder.first + name)
                      << std::endl;
    // Backups of the set-aside scheme go back or away as planning settles them.
    Options opt;
    opt.dry_run = dry_run;
    opt.quiet = true;
    plan(runs, opt);
    // Result files whose outcome the database holds: temporary once folded in.
    size_t results = 0;
    // The rows are read afresh, and only finished runs qualify; result files of failed or still
    // open runs stay where they are.
    for (const RunRow &r : st.runs()) {
        if (r.status != "converted" && r.status != "skipped") continue;
        const std::string rp = result_path(r.output);
        if (access(rp.c_str(), F_OK) != 0) continue;
        // A file that cannot be removed is left out of the count, while a dry run counts it
        // without trying.
        if (!dry_run && unlink(rp.c_str()) != 0) continue;
        ++results;
    }
    std::cout << (dry_run ? "would remove " : "removed ") << results << " result file(s) held in "
              << printable(dir) << "/" << State::kFile << std::endl;
    return 0;
}

// Collects the runs to give out again and fills in what the caller left open from the last
// submission: the batch system when neither is chosen, and the external path when it is empty.
// Returns false with the reason in err when the campaign cannot be opened or is not idle. The runs
// carry only their path; output and status are left for planning to settle.
bool resubmission(const std::string &dir, const std::set<std::string> &classes, Options &opt,
                  bool &slurm, bool &htcondor, std::vector<Run> &runs,
                  std::set<std::string> &known_bad, std::string &err) {
    State st;
    if (!st.open(dir, false, err)) return false;
    if (!campaign_idle(dir, err)) return false;
    std::map<long, std::string> queue;
    bool asked = false;
    Submission last;
    refresh(st, queue, asked, last);
    if (!slurm && !htcondor) {
        slurm = last.system == "slurm";
        htcondor = last.system == "htcondor";
    }
    if (opt.extpath.empty()) opt.extpath = st.meta("extpath");
    for (const RunRow &r : st.runs()) {
        // Converted and skipped are done; submitted ones are queued, but for a local campaign,
        // which no process converts any more (campaign_idle): a campaign killed outright.
        const bool orphan =
            last.system == "local" && (r.status == "pending" || r.status == "submitted");
        if (r.status != "failed" && !orphan) continue;
        // An orphan has no failure class of its own, so it goes by "interrupted" and can be picked
        // by that name.
        const std::string cls = orphan ? "interrupted" : r.cls;
        // With no classes named, all failures but the known bad ones are chosen. A named class
        // takes its known bad runs too, so naming it is the way to try those again.
        const bool chosen = classes.empty() ? !r.known_bad : classes.count(cls) > 0;
        if (!chosen) {
            // Handed back so that the caller can tell which runs were held back as known bad.
            if (r.known_bad) known_bad.insert(r.path);
            continue;
        }
        Run run;
        run.path = r.path;
        runs.push_back(run);
    }
    return true;
}

// Records a submission that has no Slurm array behind it. Each run gets task -1, which refresh
// passes over, and the job id stays empty, so campaign_idle does not ask squeue about it.
bool note_submission(const std::string &dir, const std::vector<Run> &runs,
                     const std::string &system, const Options &opt) {
    State st;
    std::string err;
    if (!st.open(dir, true, err)) return false;
    std::vector<const Run *> given;
    std::vector<long> tasks;
    for (const Run &r : runs) {
        given.push_back(&r);
        tasks.push_back(-1);
    }
    Submission s;
    s.system = system;
    // Paths are stored absolute so that a resubmission from another working directory finds the
    // same places. An empty external path stays empty, because it means beside each run. The
    // submission itself is recorded only once both settings are stored.
    return st.set_meta("extpath", opt.extpath.empty() ? "" : absolute(opt.extpath)) &&
           st.set_meta("quindle", absolute(opt.quindle)) && st.submitted(given, tasks, s);
}

// Merges the outputs of all converted and skipped runs into groups under target. Returns 1 when
// there is nothing to merge or a group failed, and 0 when each group succeeded, even if
// unconverted runs were left out.
int campaign_merge(const std::string &dir, const std::string &target, size_t per_group, bool force) {
    State st;
    std::map<long, std::string> queue;
    bool asked = false;
    Submission last;
    if (!open_current(dir, st, queue, asked, last)) return kExitRefused;
    std::vector<std::string> outputs;
    size_t pending = 0;
    for (const RunRow &r : st.runs()) {
        if (r.status == "converted" || r.status == "skipped")
            outputs.push_back(r.output);
        else if (!r.known_bad)
            ++pending;
    }
    if (outputs.empty()) {
        std::cerr << "quindle-campaign: no converted run in " << printable(dir) << " to merge" << std::endl;
        return 1;
    }
    if (pending)
        std::cerr << "quindle-campaign: " << pending << " run(s) not converted (yet) are left out; "
                  << "'status' lists them" << std::endl;
    quindle::MergeOptions mo;
    mo.force = force;
    mo.verbosity = 1;
    const auto groups = quindle::GroupOutputs(outputs, target, per_group);
    const auto results = quindle::MergeGroups(groups, mo, std::cerr);
    int status = 0;
    // Results and groups share their index. A failed group sets the status but does not end the
    // loop, so the groups after it are still listed.
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].ok) status = 1;
        std::cout << groups[i].target << ": " << groups[i].sources.size() << " runs, "
                  << results[i].histograms << " histograms, " << results[i].entries << " tree entries"
                  << (results[i].ok ? "" : " (FAILED)") << std::endl;
    }
    return status;
}

} // namespace campaign

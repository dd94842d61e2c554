// Campaigns at a cluster's scale: array tasks sized to the cluster's limit, how an ended task
// is reported, the checks made before anything starts, the exit status a pipeline reads,
// nohup, the compression threads of a batch task, and the HTCondor description.
#include "CampaignUtil.h"
#include "Slurm.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <thread>

using namespace campaign;

namespace {

// The folder's bin comes first, so a program put there is found ahead of a system one of the same
// name, while /usr/bin and /bin still give the scripts their ordinary tools.
std::string path_with(const TempDir &dir) {
    return "PATH=" + dir.file("bin") + ":/usr/bin:/bin";
}

// Replaces the file if it exists; binary mode keeps the text byte for byte.
void write_text(const std::string &path, const std::string &text) {
    std::ofstream o(path, std::ios::binary);
    o << text;
}

// A newline at the end adds no empty entry, so "a\nb\n" gives two lines and an empty text gives
// none. An empty line in the middle is kept, which lets callers compare sizes and whole lines.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

} // namespace

// Calls task_layout directly, with no cluster. For example, 100,000 runs under a limit of 40001
// give ceil(2.49) = 3 runs a task and ceil(33333.3) = 33334 tasks.
TEST(CampaignScale, TasksFitTheArrayLimit) {
    struct Case {
        const char *label;
        size_t runs;
        // 0 leaves the size to task_layout; any other value is the user's and has to be kept or
        // refused, not adjusted.
        int perTask;
        // 0 stands for a limit that could not be learned, and 1001 is then expected to apply.
        long maxArray;
        // When false, the two wanted figures are not looked at and the error text is checked
        // instead.
        bool ok;
        size_t wantPer, wantTasks; // by hand: per = ceil(runs / limit), tasks = ceil(runs / per)
    } cases[] = {
        {"one run", 1, 0, 1001, true, 1, 1},
        {"exactly the limit", 1001, 0, 1001, true, 1, 1001},
        {"one more than the limit", 1002, 0, 1001, true, 2, 501},
        {"5,000 runs on a default Slurm", 5000, 0, 1001, true, 5, 1000},
        {"100,000 runs on a default Slurm", 100000, 0, 1001, true, 100, 1000},
        {"100,000 runs, MaxArraySize 40001", 100000, 0, 40001, true, 3, 33334},
        {"per-task given", 12, 3, 1001, true, 3, 4},
        {"per-task given, fits just", 2002, 2, 1001, true, 2, 1001},
        {"per-task given, too many tasks", 5000, 1, 1001, false, 0, 0},
        {"limit unknown: Slurm's default", 3000, 0, 0, true, 3, 1000},
    };
    for (const Case &c : cases) {
        TaskLayout l;
        std::string err;
        EXPECT_EQ(task_layout(c.runs, c.perTask, c.maxArray, l, err), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(l.per_task, c.wantPer) << c.label;
            EXPECT_EQ(l.tasks, c.wantTasks) << c.label;
            // The same fallback to 1001 as the layout is expected to make, so the row with an
            // unknown limit is held to a bound too.
            EXPECT_LE(l.tasks, static_cast<size_t>(c.maxArray > 0 ? c.maxArray : 1001)) << c.label;
            // No run may be left out. The product may exceed the runs because the last task can be
            // short: 33334 tasks of 3 offer 100,002 places for 100,000 runs.
            EXPECT_GE(l.tasks * l.per_task, c.runs) << c.label;
        } else {
            // The 5 belongs to the one refused row, 5000 runs under a limit of 1001: ceil(5000 /
            // 1001) = 5. Another refused row with other numbers would need its own figure here.
            EXPECT_NE(err.find("use --per-task 5 or more"), std::string::npos) << err;
        }
    }
}

// The exit field is "code:signal". The state has to win over the signal: a cancelled task with
// 0:15 is "cancelled", not killed by signal 15, and only a plain FAILED with a signal is named by
// it. An empty class means that the ending explains nothing by itself, as with an ordinary exit
// code of 1.
TEST(CampaignScale, EndedTasksAreClassed) {
    const struct {
        const char *state, *exit, *klass;
    } cases[] = {
        {"TIMEOUT", "0:0", "time limit"},          {"OUT_OF_MEMORY", "0:125", "out of memory"},
        {"NODE_FAIL", "0:0", "lost node"},         {"CANCELLED by 0", "0:15", "cancelled"},
        {"CANCELLED", "0:0", "cancelled"},         {"PREEMPTED", "0:0", "preempted"},
        {"FAILED", "0:9", "killed by signal 9 (Killed)"},
        {"FAILED", "1:0", ""},                     {"COMPLETED", "0:0", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(task_end_class(c.state, c.exit), c.klass) << c.state << " " << c.exit;
}

// Through stand-ins: the array sized from scontrol's MaxArraySize, throttled, and the runs of a
// task that never reported classed by how sacct (or, without accounting, scontrol) says the
// task ended.
TEST(CampaignScale, ArraySizedThrottledAndEndedTasksNamed) {
    struct Case {
        const char *label;
        const char *sacct; // empty: sacct fails
        // For this field and sacct a null pointer leaves the file unwritten, whereas "" writes an
        // empty one.
        const char *jobs;  // scontrol -o show job
        // Only the start is compared, since the full reason goes on to a path that changes with
        // the temporary folder.
        const char *reason; // start of the reason of the runs of task 1
    } cases[] = {
        {"time limit from sacct", "42_0|COMPLETED|0:0\n42_1|TIMEOUT|0:0\n42_2|COMPLETED|0:0\n", "",
         "time limit: task 42_1 ended TIMEOUT before this run was done (see "},
        {"out of memory from sacct", "42_1|OUT_OF_MEMORY|0:125\n", "", "out of memory: task 42_1 ended OUT_OF_MEMORY"},
        {"lost node from sacct", "42_1|NODE_FAIL|0:0\n", "", "lost node: task 42_1 ended NODE_FAIL"},
        {"cancelled from sacct", "42_1|CANCELLED by 0|0:15\n", "", "cancelled: task 42_1 ended CANCELLED by 0"},
        {"time limit from scontrol, no accounting", nullptr,
         "JobId=43 ArrayJobId=42 ArrayTaskId=0 JobState=COMPLETED Reason=None ExitCode=0:0\n"
         "JobId=44 ArrayJobId=42 ArrayTaskId=1 JobState=TIMEOUT Reason=TimeLimit ExitCode=0:0\n",
         "time limit: task 42_1 ended TIMEOUT"},
        {"killed task from scontrol", nullptr,
         "JobId=44 ArrayJobId=42 ArrayTaskId=1 JobState=FAILED Reason=NonZeroExitCode ExitCode=0:9\n",
         "killed by signal 9 (Killed): task 42_1 ended FAILED"},
        {"nothing known", nullptr, nullptr, "no result from task 42_1 (see "},
    };
    // A new folder for each row keeps the sacct and jobs files of one row from answering for a
    // later row that has none.
    for (const Case &c : cases) {
        TempDir dir;
        fake_slurm(dir, 0);
        // The MaxArrayFoo line comes first and shares the beginning of the name, so a loose match
        // would read 2 and make 2 tasks of 5 runs. The padding before the equals sign has to be
        // accepted as well.
        write_text(dir.file("config"), "Configuration data as of 2027-01-04T10:00:00\nMaxArrayFoo = 2\n"
                                       "MaxArraySize            = 4\nMaxJobCount = 10000\n");
        // Task 1 is the one whose runs are expected below to end without a result.
        write_text(dir.file("skip"), "1\n");
        if (c.sacct) write_text(dir.file("sacct"), c.sacct);
        if (c.jobs) write_text(dir.file("jobs"), c.jobs);
        // The throttle of 2 should come back as the "%2" at the end of the array option.
        std::vector<std::string> args = {"--slurm", "--wait", "--json", "--throttle", "2",
                                         "--slurm-dir", dir.file("job")};
        // Ten runs against a limit of 4 give ceil(10 / 4) = 3 a task, so the tasks hold 3, 3, 3
        // and 1 runs.
        for (int i = 0; i < 10; ++i) {
            args.push_back(dir.file("r" + std::to_string(i) + ".orv"));
            ASSERT_GT(make_run(args.back(), 3 + i, 70 + i), 0);
        }
        const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args, "", {path_with(dir)});
        EXPECT_EQ(r.status, 1) << c.label << ": " << r.err;
        // 10 runs, at most 4 tasks: 3 a task, 4 tasks.
        EXPECT_NE(r.err.find("10 runs in 4 tasks of 3 runs"), std::string::npos) << r.err;
        const std::vector<std::string> sb = lines(read_text(dir.file("sbatch.args")));
        // Compared as one whole argument: indices 0 to 3 for the four tasks, with at most two of
        // them running at once.
        EXPECT_NE(std::find(sb.begin(), sb.end(), "--array=0-3%2"), sb.end()) << read_text(dir.file("sbatch.args"));
        const std::vector<JsonRow> rows = parse_rows(r.out);
        // Has to stop the test on a wrong count, because the loop below works out each row's task
        // from its position.
        ASSERT_EQ(rows.size(), 10u) << r.out;
        for (size_t i = 0; i < rows.size(); ++i) {
            const JsonRow &row = rows[i];
            // Rows are expected in the order the runs were given, so i / 3 is the task index and
            // rows 3, 4 and 5 belong to task 1. Those must fail with the row's reason while the
            // other seven are still converted.
            if (i / 3 == 1) {
                EXPECT_EQ(row.at("status"), "failed") << c.label;
                // rfind with position 0 can match only at the start, so 0 means that the reason
                // begins with the wanted text.
                EXPECT_EQ(row.at("reason").rfind(c.reason, 0), 0u) << c.label << ": " << row.at("reason");
            } else {
                EXPECT_EQ(row.at("status"), "converted") << c.label << " " << row.at("run") << " " << row.at("reason");
            }
        }
    }
}

// Three runs at one a task need three tasks where two are allowed. The size was asked for by the
// user, so the program must exit with 2 and name the limit rather than quietly pick 2 a task.
TEST(CampaignScale, PerTaskBeyondTheArrayLimitIsRefusedBeforeSubmitting) {
    TempDir dir;
    fake_slurm(dir, 0);
    write_text(dir.file("config"), "MaxArraySize = 2\n");
    std::vector<std::string> args = {"--slurm", "--per-task", "1", "--slurm-dir", dir.file("job")};
    for (int i = 0; i < 3; ++i) {
        args.push_back(dir.file("r" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(args.back(), 3, 80 + i), 0);
    }
    const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args, "", {path_with(dir)});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("MaxArraySize of 2"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir.file("sbatch.args"))) << "nothing submitted";
}

// A missing or unusable -o is refused once, before any Quindle starts or anything is submitted.
TEST(CampaignScale, OutputFolderCheckedBeforeStarting) {
    TempDir dir;
    fake_slurm(dir, 0);
    // Leaves a marker beside each run it is given, which is how the test can tell that no
    // conversion was started.
    const std::string fake = fake_quindle(dir.path(), "fake", "touch \"$run.started\"\nexit 1");
    write_text(dir.file("plain"), "not a folder\n");
    struct Case {
        const char *label;
        std::vector<std::string> mode;
        // The value given to -o, and a part of the message expected for it.
        std::string out, says;
    } cases[] = {
        {"local, missing", {}, dir.file("typo"), "the output folder " + dir.file("typo") + " (-o) does not exist"},
        {"Slurm, missing", {"--slurm", "--wait"}, dir.file("typo"), "(-o) does not exist"},
        {"local, a file", {}, dir.file("plain"), "(-o) is not a folder"},
        {"Slurm, a file", {"--slurm"}, dir.file("plain"), "(-o) is not a folder"},
    };
    std::vector<std::string> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(dir.file("r" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(runs.back(), 3, 90 + i), 0);
    }
    for (const Case &c : cases) {
        std::vector<std::string> args = c.mode;
        // --slurm-dir is passed in the local rows too, so the check that no campaign folder
        // appears means the same in each row.
        for (const std::string &a : {std::string("--slurm-dir"), dir.file("job"), std::string("--quindle"), fake,
                                     std::string("-o"), c.out})
            args.push_back(a);
        args.insert(args.end(), runs.begin(), runs.end());
        const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args, "", {path_with(dir)});
        EXPECT_EQ(r.status, 2) << c.label << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
        // Counts the mentions of "(-o)". With three runs, a check made for each run would say it
        // three times.
        size_t said = 0;
        for (size_t at = r.err.find("(-o)"); at != std::string::npos; at = r.err.find("(-o)", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << c.label << ": once, not per run: " << r.err;
        EXPECT_EQ(r.out, "") << c.label;
        // The rows share one folder and nothing is cleaned up between them, so a marker left by
        // one row would fail the later rows as well.
        for (const std::string &run : runs)
            EXPECT_FALSE(exists(run + ".started")) << c.label << ": a Quindle was started";
        EXPECT_FALSE(exists(dir.file("sbatch.args"))) << c.label << ": submitted";
        EXPECT_FALSE(exists(dir.file("job"))) << c.label << ": a campaign folder was made";
    }
}

// A file system too small for the runs' files: refused with what is needed and what is free.
// Needs a private mount namespace (root and unshare); skipped without.
TEST(CampaignScale, TooLittleSpaceIsRefusedWithTheFigures) {
    // Mounting a file system needs root, and unshare keeps the mount out of sight of the rest of
    // the machine.
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root and unshare";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("small").c_str(), 0755), 0);
    std::vector<std::string> runs;
    for (int i = 0; i < 6; ++i) {
        runs.push_back(dir.file("r" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(runs.back(), 3, 95 + i), 0);
    }
    // 6 runs need at least 6 x 0.5 MB; a 2 MB file system holds at most 3 of their files.
    std::string script = "mount -t tmpfs -o size=2m tmpfs \"$1\" || exit 77\nshift\nexec \"$@\"\n";
    // The "sh" after the script becomes $0 and the small folder $1, the mount point. After the
    // shift, exec replaces the shell with the campaign program and its own arguments, so the
    // status read is the program's. Exit 77 is kept for a mount that failed.
    std::vector<std::string> args = {"-m", "sh", "-c", script, "sh", dir.file("small"), QUINDLE_CAMPAIGN,
                                     "-o", dir.file("small")};
    args.insert(args.end(), runs.begin(), runs.end());
    const ProgramResult r = run_program("/usr/bin/unshare", args);
    // Even root may be denied a namespace or a mount, for instance in a container; that says
    // nothing about the program, so the test is skipped.
    if (r.status == 77 || r.err.find("unshare failed") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.status, 2) << r.err;
    // 6 runs x 0.5 MB = 3.0 MB.
    EXPECT_NE(r.err.find("not enough space for the ROOT files: 6 runs need at least 3.0"), std::string::npos) << r.err;
    // The size is reported in decimal megabytes: 2 MiB is 2,097,152 bytes, or 2.1 MB.
    EXPECT_NE(r.err.find(" has 2.1 MB free"), std::string::npos) << r.err; // 2 MiB
    // The same with room: 3 runs fit the figure.
    args.resize(9);
    // The nine arguments kept end with the -o folder, so only the runs are replaced. Three runs
    // need 1.5 MB, which is below the 2.1 MB free. Adding an argument above means changing the
    // nine.
    args.insert(args.end(), runs.begin(), runs.begin() + 3);
    const ProgramResult fits = run_program("/usr/bin/unshare", args);
    // Only the absence of the space message is checked; whether the three conversions succeed is
    // left open.
    EXPECT_EQ(fits.err.find("not enough space"), std::string::npos) << fits.err;
}

namespace {

} // namespace

// The exit status a pipeline reads: 0 done, 1 failures, 2 refused or wrong, 3 interrupted.
TEST(CampaignScale, ExitStatusTable) {
    // The rows share this folder and their order matters: the first converts the run, and the
    // second expects the finished run to be skipped and still give 0.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("full").c_str(), 0755), 0);
    ASSERT_GT(make_run(dir.file("full/a.orv"), 5, 1), 0);
    write_text(dir.file("bad.orv"), "a text file, not a run\n");
    // A comment and a blank line name no run, so this list must be treated like an empty folder
    // and refused with 2.
    write_text(dir.file("empty.list"), "# nothing yet\n\n");
    // Waits for a signal while it converts, then converts for real.
    const std::string slow = fake_quindle(dir.path(), "slow",
                                          "touch \"$run.started\"\nsleep 2\nexec \"" + std::string(QUINDLE_TOOL) + "\" \"$@\"");
    struct Case {
        const char *label;
        std::vector<std::string> args;
        int signal; // sent once the conversion started; 0 for none
        // Passed on to start_campaign, to start the program as nohup would, with SIGHUP ignored.
        bool ignoreHup;
        int status;
    } cases[] = {
        {"all done", {dir.file("full")}, 0, false, 0},
        {"all done again (skipped)", {dir.file("full")}, 0, false, 0},
        {"a run failed", {dir.file("full"), dir.file("bad.orv")}, 0, false, 1},
        {"empty folder", {dir.file("empty")}, 0, false, 2},
        {"empty folder beside a full one", {dir.file("full"), dir.file("empty")}, 0, false, 2},
        {"empty list", {"-l", dir.file("empty.list")}, 0, false, 2},
        {"missing output folder", {"-o", dir.file("nowhere"), dir.file("full")}, 0, false, 2},
        {"wrong option", {"--bogus", dir.file("full")}, 0, false, 2},
        {"SIGINT", {"--force", "--quindle", slow, dir.file("full")}, SIGINT, false, 3},
        {"SIGTERM", {"--force", "--quindle", slow, dir.file("full")}, SIGTERM, false, 3},
        {"SIGHUP", {"--force", "--quindle", slow, dir.file("full")}, SIGHUP, false, 3},
        {"SIGHUP under nohup", {"--force", "--json", "--quindle", slow, dir.file("full")}, SIGHUP, true, 0},
    };
    // The signal rows need --force. The run is already converted by then, and without it the run
    // would be skipped, the slow Quindle never started and its marker never written.
    for (const Case &c : cases) {
        // A marker left from the row before would end the wait below at once, and the signal could
        // arrive before the conversion had begun.
        unlink(dir.file("full/a.orv.started").c_str());
        const pid_t pid = start_campaign(c.args, dir.file("out"), {}, c.ignoreHup);
        if (c.signal) {
            // Waits at most 200 x 25 ms = 5 s for the marker. The slow Quindle then sleeps for 2
            // s, which leaves time for the signal to land during the conversion.
            for (int i = 0; i < 200 && !exists(dir.file("full/a.orv.started")); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            ASSERT_TRUE(exists(dir.file("full/a.orv.started"))) << c.label;
            // Goes to the campaign process alone, not to its process group.
            kill(pid, c.signal);
        }
        EXPECT_EQ(end_of(pid), c.status) << c.label << ": " << read_text(dir.file("out"));
        // Status 0 alone would not show that the run was converted, so the JSON row is read as
        // well; that is why only this row passes --json.
        if (c.ignoreHup) {
            const std::vector<JsonRow> rows = parse_rows(read_text(dir.file("out")));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].at("status"), "converted") << "the hang-up reached the conversion";
        }
    }
}

// Under nohup the conversions keep SIGHUP ignored too (a hang-up reaches the whole group).
TEST(CampaignScale, NohupReachesTheConversions) {
    TempDir dir;
    ASSERT_GT(make_run(dir.file("a.orv"), 5, 2), 0);
    // The shell standing in for Quindle writes down its own mask of ignored signals, which it
    // inherits from the campaign. It then exits with 1, so the run stays unconverted and the
    // second pass starts it again.
    const std::string fake = fake_quindle(dir.path(), "fake", "grep '^SigIgn' /proc/$$/status > \"$run.sigign\"\nexit 1");
    // The pass without nohup shows that the bit follows the way the campaign was started and is
    // not simply set each time.
    for (bool ignore : {true, false}) {
        const pid_t pid = start_campaign({"--quindle", fake, dir.file("a.orv")}, dir.file("out"), {}, ignore);
        EXPECT_EQ(end_of(pid), 1);
        const std::string line = read_text(dir.file("a.orv.sigign"));
        ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
        // Skips the seven characters of "SigIgn:"; stoull passes over the blank after it and reads
        // the rest as hexadecimal. Signal n is bit n - 1, so SIGHUP, signal 1, is the lowest bit.
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        EXPECT_EQ((mask & 1ULL) != 0, ignore) << "SIGHUP (bit 0) in " << line;
    }
}

// A batch task tells each Quindle its share of the task's allocation, which a node that does
// not pin CPUs does not show in the affinity.
TEST(CampaignScale, BatchTaskThreadsFromTheAllocation) {
    TempDir dir;
    // "${ROOTLITE_WORKERS-unset}" writes "unset" only when the variable is not there at all, so a
    // value that was never passed on cannot be mistaken for an empty one.
    const std::string fake =
        fake_quindle(dir.path(), "fake", "echo \"${ROOTLITE_WORKERS-unset}\" > \"$run.workers\"\nexit 1");
    std::string list;
    for (int i = 0; i < 4; ++i) {
        const std::string run = dir.file("r" + std::to_string(i) + ".orv");
        ASSERT_GT(make_run(run, 3, 10 + i), 0);
        list += run + "\n";
    }
    write_text(dir.file("runs.list"), list);
    struct Case {
        const char *label;
        // With both variables set, the CPUs of the task must win over those of the node: 4 CPUs
        // for 4 conversions give 1 each, where the node's 8 would give 2. A ROOTLITE_WORKERS
        // already set has to pass through unchanged.
        std::vector<std::string> env;
        // By hand: alone, Quindle's own count for the cores (none on one, one per CPU up to
        // 4); beside others, the task's cores / conversions at once, rounded.
        const char *workers;
    } cases[] = {
        {"1 CPU on the node", {"SLURM_CPUS_ON_NODE=1"}, "0"},
        {"3 CPUs on the node, one conversion", {"SLURM_CPUS_ON_NODE=3"}, "3"},
        {"--cpus-per-task=4: 4 conversions", {"SLURM_CPUS_PER_TASK=4", "SLURM_CPUS_ON_NODE=8"}, "1"},
        {"--cpus-per-task=8: 4 runs at once", {"SLURM_CPUS_PER_TASK=8", "SLURM_CPUS_ON_NODE=16"}, "2"},
        {"the user's choice", {"SLURM_CPUS_ON_NODE=1", "ROOTLITE_WORKERS=5"}, "5"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> env = c.env;
        env.push_back("TZ=UTC");
        // Runs the program as a batch task would, without submitting anything. Index 0 with 4 runs
        // a task covers the whole list.
        const ProgramResult r = run_program(
            QUINDLE_CAMPAIGN, {"--task-index", "0", "--per-task", "4", "--list", dir.file("runs.list"), "--quindle", fake},
            "", env);
        // The fake Quindle exits with 1 each time, so 1 is the expected status; what matters is
        // the workers file that each run leaves, overwritten in every row.
        EXPECT_EQ(r.status, 1) << c.label << r.err;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(read_text(dir.file("r" + std::to_string(i) + ".orv.workers")), std::string(c.workers) + "\n")
                << c.label;
    }
}

// The HTCondor description comes from the run list: as many jobs as runs, retries, the shared
// file system stated; its job script, run by hand as HTCondor would, converts every run.
TEST(CampaignScale, HtcondorDescriptionFromTheRunList) {
    TempDir dir;
    const int kRuns = 13; // more than the 12 a fixed "queue 12" would give
    std::vector<std::string> args = {"--htcondor", "--throttle", "5", "--slurm-dir", dir.file("condor"),
                                     "-o", dir.path()};
    // Events written to each run, by path, to compare with the ROOT file made from it at the end.
    std::map<std::string, long long> events;
    for (int i = 0; i < kRuns; ++i) {
        const std::string run = dir.file("runs/r" + std::to_string(i) + ".orv");
        // The folder has to exist before the first run is written into it.
        if (i == 0) ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
        events[run] = make_run(run, 2 + i, 200 + i);
        args.push_back(run);
    }
    // The PATH holds system folders only, so condor_submit is expected not to be found. The
    // description must be written all the same, with status 0.
    const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args, "", {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("for 13 runs (one job each); no condor_submit here"), std::string::npos) << r.out;
    const std::string sub = read_text(dir.file("condor/htcondor.sub"));
    // Whole lines, spacing included. The throttle of 5 becomes max_materialize. retry_until ends
    // the retries when the job exits by itself with 1 or 2, so a job killed by a signal is tried
    // again, up to three times.
    const std::vector<std::string> want = {
        "executable     = " + dir.file("condor") + "/condor-job.sh",
        "arguments      = \"$(ProcId) $(ClusterId)\"",
        "should_transfer_files = NO",
        "requirements   = (TARGET.FileSystemDomain == MY.FileSystemDomain)",
        "max_retries    = 3",
        "retry_until    = (ExitBySignal == False) && (ExitCode == 1 || ExitCode == 2)",
        "max_materialize = 5",
        "queue run from " + dir.file("condor") + "/runs.list",
    };
    const std::vector<std::string> got = lines(sub);
    for (const std::string &w : want)
        EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w << "\n" << sub;
    EXPECT_NE(sub.find("shared by the submit node and every execute node"), std::string::npos);
    // "queue 1" would also match "queue 12" or "queue 13", but not the wanted "queue run from".
    EXPECT_EQ(sub.find("queue 1"), std::string::npos) << "no fixed count";
    const std::vector<std::string> list = lines(read_text(dir.file("condor/runs.list")));
    ASSERT_EQ(list.size(), static_cast<size_t>(kRuns));
    // Each job as HTCondor starts it: ProcId = its line of the list, from another folder,
    // with nothing of this environment.
    for (int proc = 0; proc < kRuns; ++proc) {
        // env -i empties the environment, so the script has to find all it needs by itself. The
        // two arguments take the places of $(ProcId) and $(ClusterId), which makes the first job
        // 7.0.
        const ProgramResult job = run_program(
            "/usr/bin/env", {"-i", "PATH=/usr/bin:/bin", "sh", dir.file("condor/condor-job.sh"), std::to_string(proc), "7"},
            "/");
        EXPECT_EQ(job.status, 0) << proc << ": " << job.err;
        EXPECT_NE(job.err.find("== job 7." + std::to_string(proc) + " on "), std::string::npos) << job.err;
    }
    // Takes the paths from the written list, so they must be the same strings as those given; a
    // changed path would look up an event count of 0.
    for (const std::string &run : list) {
        const std::string base = run.substr(run.rfind('/') + 1);
        // Drops the four characters of ".orv", so runs/r0.orv is looked for as RootFiles/r0.root
        // under the -o folder.
        const std::string out = dir.file("RootFiles/" + base.substr(0, base.size() - 4) + ".root");
        // An empty string is the answer for a sound file; otherwise the text shows up in the
        // failure message.
        EXPECT_EQ(root_sound(out, events[run], false), "") << run;
        const std::string result = read_text(out + ".result");
        // The campaign's name is built from the cluster number given to the job script, here 7.
        EXPECT_NE(result.find("campaign\tcondor-7\n"), std::string::npos) << result;
        EXPECT_NE(result.find("status\tconverted\n"), std::string::npos) << result;
    }
    // A run whose path HTCondor's submit language cannot carry is refused before writing.
    ASSERT_EQ(mkdir(dir.file("a b").c_str(), 0755), 0);
    ASSERT_GT(make_run(dir.file("a b/r.orv"), 3, 1), 0);
    // Uses a second folder because the first campaign already made "condor", so the last check can
    // show that nothing was written.
    const ProgramResult spaced =
        run_program(QUINDLE_CAMPAIGN, {"--htcondor", "--slurm-dir", dir.file("condor2"), dir.file("a b/r.orv")});
    EXPECT_EQ(spaced.status, 2) << spaced.err;
    EXPECT_FALSE(exists(dir.file("condor2")));
}

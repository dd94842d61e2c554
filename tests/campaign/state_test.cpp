// campaign.db: tasks writing at once, a writer dying inside its transaction, result files
// folded in once, warnings kept over a later skip, known bad runs, and the subcommands on a
// local campaign.
#include "CampaignUtil.h"
#include "TFile.h"
#include "TTree.h"
#include "Slurm.h"
#include "State.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The output is derived from the path, "/r1.orv" giving "/r1.orv.root", so two calls with the same
// path describe the same run and the same result file. Tests that run the real program overwrite
// output, as conversions land in a RootFiles folder there. Callers pass -1 for events where a run
// has no count.
campaign::Run outcome(const std::string &path, campaign::Status s, const std::string &reason,
                      long long events) {
    campaign::Run r;
    r.path = path;
    r.output = path + ".root";
    r.status = s;
    r.reason = reason;
    r.events = events;
    return r;
}

bool write_text(const std::string &path, const std::string &text) {
    return write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Reads through a connection of its own, so it sees what writers have committed and nothing still
// pending in a transaction. A statement that fails to prepare or gives no row yields -1, which no
// count can equal. The open is checked with EXPECT because ASSERT needs a function returning void.
long long count_of(const std::string &db, const std::string &sql) {
    sqlite3 *h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *q = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int64(q, 0);
    // The statement goes before the connection: sqlite3_close refuses with SQLITE_BUSY while a
    // prepared statement is left. Finalizing a null statement, after a failed prepare, does
    // nothing.
    sqlite3_finalize(q);
    sqlite3_close(h);
    return n;
}

// The class comes from the status and the wording together. Several rows share a beginning or an
// ending but differ in class: behind "exit 1: no ROOT file written:" a file not found is refused,
// an EIO is damaged and an incomplete write is failed. "ended by SIGTERM" is interrupted after
// "interrupted" but a time limit after "timed out". Rewording a reason in the program can
// therefore move it to another class.
TEST(CampaignState, ReasonClasses) {
    using campaign::Status;
    const struct {
        Status status;
        const char *reason, *cls;
    } cases[] = {
        {Status::Converted, "", ""},
        {Status::Converted, "warning: the run ends inside an event", "warning"},
        {Status::Skipped, "", ""},
        {Status::Failed, "text file, not a run", "refused"},
        {Status::Failed, "same output as /a/b.orv", "refused"},
        {Status::Failed, "exit 1: no ROOT file written: data file not found: /x.orv", "refused"},
        {Status::Failed, "exit 1: no ROOT file written: data file /x.orv could not be read (EIO)",
         "damaged"},
        {Status::Failed, "output incomplete: fEND 5 differs from the file size 9 (not closed)",
         "damaged"},
        {Status::Failed, "exit 1: no ROOT file written: /o.root could not be written completely",
         "failed"},
        {Status::Failed, "interrupted (ended by SIGTERM)", "interrupted"},
        {Status::Failed, "not started: interrupted", "interrupted"},
        {Status::Failed, "killed by signal 9 (Killed)", "interrupted"},
        {Status::Failed, "timed out after 5 s (ended by SIGTERM)", "time limit"},
        {Status::Failed, "time limit: task 7_1 ended TIMEOUT before this run was done",
         "time limit"},
        {Status::Failed, "out of memory: task 7_1 ended OUT_OF_MEMORY", "out of memory"},
        {Status::Failed, "lost node: task 7_1 ended NODE_FAIL", "lost node"},
        {Status::Failed, "no result from task 7_1 (see log)", "failed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(campaign::reason_class(outcome("/r.orv", c.status, c.reason, -1)), c.cls)
            << c.reason;
}

// Processes recording at once, each its own runs and attempts: nothing lost, nothing doubled.
TEST(CampaignState, ConcurrentTasksLoseNothing) {
    TempDir dir;
    {
        // The database is made and its connection closed in this block, before the first fork: an
        // SQLite connection must not be carried into a child process. Each child then opens its
        // own, passing false because campaign.db exists by then.
        campaign::State st;
        std::string err;
        ASSERT_TRUE(st.open(dir.path(), true, err)) << err;
    }
    constexpr int kTasks = 8, kRuns = 40;
    std::vector<pid_t> kids;
    for (int t = 0; t < kTasks; ++t) {
        const pid_t pid = fork();
        if (pid == 0) {
            campaign::State st;
            std::string err;
            // The exit code tells the parent which step failed: 2 for the open, 3 for recording
            // the failure, 4 for recording the conversion.
            if (!st.open(dir.path(), false, err)) _exit(2);
            for (int i = 0; i < kRuns; ++i) {
                // Task number and index both go into the path, so no two children write the same
                // run. They compete for the database as a whole, not for a row.
                const std::string run =
                    "/data/t" + std::to_string(t) + "_" + std::to_string(i) + ".orv";
                // Every run twice: a failure, then its conversion.
                if (!st.record(outcome(run, campaign::Status::Failed, "interrupted", -1), "a"))
                    _exit(3);
                if (!st.record(outcome(run, campaign::Status::Converted, "", i), "b")) _exit(4);
            }
            // _exit ends the child without running destructors or the test framework's own exit
            // work, which belongs to the parent. Since st is not closed in an orderly way, each
            // record must already be committed when it returns.
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) {
        int ws = 0;
        waitpid(k, &ws, 0);
        // The number printed is the raw wait status, not the exit code: on Linux a child leaving
        // with 3 shows as 768, which is 3 times 256.
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "a writer failed: " << ws;
    }
    const std::string db = dir.file("campaign.db");
    // 8 tasks of 40 runs make 320 rows in runs, and two records for each run make 640 in attempts.
    // A lost write lowers one of these counts, a doubled one raises it.
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs"), kTasks * kRuns);
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM attempts"), 2 * kTasks * kRuns);
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs WHERE status='converted' AND attempts=2"),
              kTasks * kRuns);
    // Each task's conversions carry 0 to 39 events, which add up to 40 * 39 / 2 = 780, so 8 tasks
    // give 6240. The sum also shows that the conversion's count replaced the -1 given with the
    // failure.
    EXPECT_EQ(count_of(db, "SELECT sum(events) FROM runs"), kTasks * (kRuns * (kRuns - 1) / 2));
}

// A writer killed between its statements leaves the database as it was before its transaction.
TEST(CampaignState, WriterDyingInsideItsTransactionChangesNothing) {
    TempDir dir;
    campaign::State st;
    std::string err;
    ASSERT_TRUE(st.open(dir.path(), true, err)) << err;
    ASSERT_TRUE(st.record(outcome("/r1.orv", campaign::Status::Converted, "", 10), "a"));
    const std::string db = dir.file("campaign.db");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child works through a raw handle of its own instead of st, because it has to stop
        // halfway through a transaction.
        sqlite3 *h = nullptr;
        sqlite3_open(db.c_str(), &h);
        // BEGIN IMMEDIATE takes the write lock at once, and there is no COMMIT, so both changes
        // are still open when the process dies.
        sqlite3_exec(h,
                     "BEGIN IMMEDIATE; UPDATE runs SET status='failed', events=NULL;"
                     "INSERT INTO runs(path,output) VALUES('/r2.orv','/r2.root');",
                     nullptr, nullptr, nullptr);
        // SIGKILL cannot be caught, so no handler or destructor gets to roll back. What restores
        // the database is SQLite itself, when the next connection uses it.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    // Confirms that the child died by the signal and did not reach _exit(1), which would be an
    // orderly end.
    ASSERT_TRUE(WIFSIGNALED(ws));
    // Had the open transaction leaked through, there would be 2 runs here, and the check below
    // would find 0 converted ones, as the UPDATE set status and events on the existing row.
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs"), 1);
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs WHERE status='converted' AND events=10"), 1);
    // And it takes the next writer at once.
    EXPECT_TRUE(st.record(outcome("/r2.orv", campaign::Status::Converted, "", 5), "a"));
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs"), 2);
}

// Result files of tasks that could not write the database: folded in once, however often
// folding runs, and a later skip keeps the warning and the first conversion's numbers.
TEST(CampaignState, ResultFilesFoldedInOnceAndWarningsKept) {
    TempDir dir;
    campaign::State st;
    std::string err;
    ASSERT_TRUE(st.open(dir.path(), true, err)) << err;
    std::vector<campaign::Run> runs;
    for (int i = 0; i < 3; ++i) {
        campaign::Run r =
            outcome(dir.file("r" + std::to_string(i) + ".orv"), campaign::Status::Pending, "", -1);
        runs.push_back(r);
    }
    // These pointers lead into runs, so the vector must be full before they are taken: a later
    // push_back could move its elements.
    std::vector<const campaign::Run *> given = {&runs[0], &runs[1], &runs[2]};
    campaign::Submission sub;
    sub.system = "slurm";
    sub.job = "77";
    // The list holds one number for each given run, in the same order: the first two share 0 and
    // the third has 1.
    ASSERT_TRUE(st.submitted(given, {0, 0, 1}, sub));
    // Built from the submitted path, so that path and output match the row the submission left.
    // The result file is placed by that output.
    campaign::Run a =
        outcome(runs[0].path, campaign::Status::Converted, "warning: 12 bytes skipped", 30);
    a.ended = "2027-01-01T00:00:00Z";
    campaign::Run b = outcome(runs[1].path, campaign::Status::Failed, "interrupted", -1);
    b.ended = "2027-01-01T00:00:01Z";
    ASSERT_TRUE(write_text(campaign::result_path(a.output), campaign::result_text(a, "c1")));
    ASSERT_TRUE(write_text(campaign::result_path(b.output), campaign::result_text(b, "c1")));
    // Two of the three runs have a result file, hence 2. The second call's return value is not
    // compared; the attempts count below settles it, since inserting again would make it 4.
    EXPECT_EQ(st.fold_results(), 2);
    st.fold_results();
    const std::string db = dir.file("campaign.db");
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM attempts"), 2) << "each result once";
    EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs WHERE status='submitted'"), 1)
        << "the third has none yet";
    // A later attempt that finds the output done: a skip, which keeps the warning.
    ASSERT_TRUE(st.record(outcome(a.path, campaign::Status::Skipped, "", 30), "c2|x"));
    // Guards the loop: without it, a missing row for this path would let the test pass with none
    // of the checks made.
    bool seen = false;
    for (const campaign::RunRow &r : st.runs()) {
        if (r.path != a.path) continue;
        seen = true;
        EXPECT_EQ(r.status, "converted");
        EXPECT_EQ(r.cls, "warning");
        // The skip came with an empty reason, so the text can only be the one from the first
        // conversion. The two attempts are that conversion and the skip, and the single warning
        // shows that the skip added no second one.
        EXPECT_EQ(r.reason, "warning: 12 bytes skipped");
        EXPECT_EQ(r.attempts, 2);
        ASSERT_EQ(r.warnings.size(), 1u);
    }
    EXPECT_TRUE(seen);
}

// Known bad takes two things at once: both attempts refused, and for the same reason. Different
// refusals do not count, and neither does an interruption repeated word for word, because it says
// nothing about the run itself.
TEST(CampaignState, RefusedTwiceForTheSameReasonIsKnownBad) {
    TempDir dir;
    campaign::State st;
    std::string err;
    ASSERT_TRUE(st.open(dir.path(), true, err)) << err;
    const struct {
        const char *label, *first, *second;
        bool bad;
    } cases[] = {
        {"same refusal twice", "text file, not a run", "text file, not a run", true},
        {"two different refusals", "empty file", "text file, not a run", false},
        {"refused, then interrupted", "empty file", "interrupted", false},
        {"interrupted twice", "interrupted", "interrupted", false},
    };
    int i = 0;
    for (const auto &c : cases) {
        // Each case gets a path of its own, /k0.orv to /k3.orv, as they share one database and the
        // verdict depends on a run's earlier attempts.
        const std::string run = "/k" + std::to_string(i++) + ".orv";
        ASSERT_TRUE(st.record(outcome(run, campaign::Status::Failed, c.first, -1), "1"));
        ASSERT_TRUE(st.record(outcome(run, campaign::Status::Failed, c.second, -1), "2"));
        for (const campaign::RunRow &r : st.runs())
            if (r.path == run) {
                EXPECT_EQ(r.known_bad, c.bad) << c.label;
            }
    }
}

// The subcommands on a local campaign: a run that is no run fails once (exit 1), is refused
// again by resubmit and is then known bad (exit 0); the converted runs are never resubmitted.
TEST(CampaignState, LocalCampaignSubmitStatusResubmit) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
    long long events = 0;
    for (int i = 0; i < 3; ++i)
        events += make_run(dir.file("runs/r" + std::to_string(i) + ".orv"), 40 + i, 90 + i);
    // Plain text under a run's extension: it is taken up by the submit like the others and then
    // refused by the converter.
    ASSERT_TRUE(write_text(dir.file("runs/bad.orv"), "no run here, only text\n"));
    const std::string camp = dir.file("camp");
    ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"submit", "-C", camp, "-q", dir.file("runs")});
    EXPECT_EQ(r.status, 1) << r.err;
    r = run_program(QUINDLE_CAMPAIGN, {"status", "-C", camp, "--json"});
    EXPECT_EQ(r.status, 1) << "a new failure";
    EXPECT_NE(r.out.find("\"status\":{\"converted\":3,\"failed\":1}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"classes\":{\"refused\":1}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"events\":" + std::to_string(events)), std::string::npos) << r.out;
    // Taken before the resubmit, so that an equal time afterwards proves the finished file was not
    // written again.
    const long long first = mtime_ns(dir.file("runs/RootFiles/r0.root"));
    r = run_program(QUINDLE_CAMPAIGN, {"resubmit", "-C", camp, "--json"});
    EXPECT_EQ(r.status, 0) << "refused twice for the same reason: known bad\n" << r.out << r.err;
    EXPECT_EQ(parse_rows(r.out).size(), 1u) << "only the failed run given again:\n" << r.out;
    EXPECT_EQ(mtime_ns(dir.file("runs/RootFiles/r0.root")), first)
        << "a done run is never converted again";
    // The failure is still in the database, but it has moved from new to known, and that is what
    // turns the exit code from 1 to 0.
    r = run_program(QUINDLE_CAMPAIGN, {"status", "-C", camp, "--json"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"known_bad\":1,\"new_failures\":0"), std::string::npos) << r.out;
    // A known bad run is not given a third time, so this resubmit finds no work and still
    // succeeds.
    r = run_program(QUINDLE_CAMPAIGN, {"resubmit", "-C", camp});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Nothing to resubmit"), std::string::npos) << r.out;
    r = run_program(QUINDLE_CAMPAIGN, {"report", "-C", camp});
    EXPECT_NE(r.out.find("known bad: " + dir.file("runs/bad.orv")), std::string::npos) << r.out;
    // Without a campaign folder, a subcommand is a wrong command line.
    EXPECT_EQ(run_program(QUINDLE_CAMPAIGN, {"status"}).status, 2);
}

// merge: the converted runs' files merged in the campaign's order, the failed one left out
// and said so; groups of --per-file runs; an existing target kept without -f.
TEST(CampaignState, MergeJoinsTheConvertedRuns) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
    std::vector<long long> events;
    for (int i = 0; i < 3; ++i)
        events.push_back(make_run(dir.file("runs/r" + std::to_string(i) + ".orv"), 30 + 10 * i, 70 + i));
    ASSERT_TRUE(write_text(dir.file("runs/bad.orv"), "no run here\n"));
    const std::string camp = dir.file("camp");
    ASSERT_EQ(run_program(QUINDLE_CAMPAIGN, {"submit", "-C", camp, "-q", dir.file("runs")}).status, 1);
    // Returns -1 when the file does not open and -2 when it has no EventInfo tree, so neither can
    // pass for an entry count.
    const auto entries = [](const std::string &path) -> long long {
        std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
        if (!f || f->IsZombie()) return -1;
        TTree *t = nullptr;
        f->GetObject("EventInfo", t);
        const long long n = t ? t->GetEntries() : -2;
        // The tree belongs to the open file, which would delete it on closing. Deleting it here,
        // while f is still alive, takes it out of the file first; after f it would be a second
        // delete.
        delete t;
        return n;
    };
    // Three converted runs at two a file give part_0 with r0 and r1, and part_1 with r2 alone; the
    // numbers put in for %d start at 0.
    const struct {
        const char *label;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, long long>> files; // merged file, EventInfo entries
    } cases[] = {
        {"one file", {"all.root"}, {{"all.root", events[0] + events[1] + events[2]}}},
        {"two runs a file", {"--per-file=2", "part_%d.root"},
         {{"part_0.root", events[0] + events[1]}, {"part_1.root", events[2]}}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"merge", "-C", camp};
        // Arguments containing .root are targets and get the temporary folder in front; options
        // such as --per-file=2 pass unchanged.
        for (const auto &a : c.args) args.push_back(a.find(".root") != std::string::npos ? dir.file(a) : a);
        const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args);
        EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
        // The run left out is reported on stderr, yet the exit code stays 0: a partial campaign
        // can be merged.
        EXPECT_NE(r.err.find("1 run(s) not converted"), std::string::npos) << c.label << ": " << r.err;
        for (const auto &f : c.files) EXPECT_EQ(entries(dir.file(f.first)), f.second) << c.label << ": " << f.first;
    }
    // Uses the all.root left by the first case above, so that case has to run before this.
    // Refusing an existing target exits with 1, while a target without %d for groups is a wrong
    // command line, 2.
    const long long before = mtime_ns(dir.file("all.root"));
    EXPECT_EQ(run_program(QUINDLE_CAMPAIGN, {"merge", "-C", camp, dir.file("all.root")}).status, 1);
    EXPECT_EQ(mtime_ns(dir.file("all.root")), before) << "an existing target stays without -f";
    EXPECT_EQ(run_program(QUINDLE_CAMPAIGN, {"merge", "-C", camp, "-f", dir.file("all.root")}).status, 0);
    EXPECT_EQ(run_program(QUINDLE_CAMPAIGN, {"merge", "-C", camp, "--per-file=2", dir.file("x.root")}).status, 2)
        << "groups need a %d in the target";
}

// clean: a .part file nobody holds goes, one a living writer holds stays, result files of
// done runs go once the database holds them; -n removes nothing.
TEST(CampaignState, CleanRemovesDebrisOnly) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
    make_run(dir.file("runs/c0.orv"), 30, 5);
    const std::string camp = dir.file("camp");
    ASSERT_EQ(run_program(QUINDLE_CAMPAIGN, {"submit", "-C", camp, "-q", dir.file("runs")}).status,
              0);
    // A conversion's temporary file is named with a dot, the output's name, six characters and
    // .part. The third file below has the dot and the ending but no output's name, so clean must
    // leave it.
    const std::string stale = dir.file("runs/RootFiles/.c0.root.Ab12Cd.part");
    const std::string held = dir.file("runs/RootFiles/.c0.root.Zz98Yy.part");
    const std::string other = dir.file("runs/RootFiles/.notes.part"); // no output's name
    for (const std::string &p : {stale, held, other})
        ASSERT_TRUE(write_text(p, "partial"));
    // A write lock needs a descriptor open for writing, hence O_RDWR. O_CLOEXEC keeps the programs
    // started below from inheriting the descriptor and the lock with it.
    const int fd = open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Zeroed because an open file description lock requires l_pid to be 0; l_start and l_len of 0
    // cover the whole file. The lock belongs to this open file and lasts until fd is closed, so
    // the test itself plays the living writer.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0) << "the writer's lock";
    const std::string result = dir.file("runs/RootFiles/c0.root.result");
    campaign::Run done = outcome(dir.file("runs/c0.orv"), campaign::Status::Converted, "", 30);
    // outcome() would give runs/c0.orv.root; the result has to name the file the campaign really
    // wrote.
    done.output = dir.file("runs/RootFiles/c0.root");
    ASSERT_TRUE(write_text(result, campaign::result_text(done, "x")));

    ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"clean", "-C", camp, "-n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("would remove " + stale), std::string::npos) << r.out;
    for (const std::string &p : {stale, held, other, result})
        EXPECT_TRUE(exists(p)) << "a dry run kept " << p;
    r = run_program(QUINDLE_CAMPAIGN, {"clean", "-C", camp});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(stale)) << r.out;
    EXPECT_FALSE(exists(result)) << r.out;
    EXPECT_TRUE(exists(held)) << "held by a living writer";
    EXPECT_TRUE(exists(other)) << "not a conversion's";
    EXPECT_TRUE(exists(dir.file("runs/RootFiles/c0.root")));
    // Closing drops the lock, so it must come after the last clean and its checks.
    close(fd);
}

// A local campaign killed outright mid-run: its unfinished runs stay pending, status says no
// campaign converts them, and resubmit converts those only.
TEST(CampaignState, LocalCampaignKilledOutrightIsResubmitted) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
    // With -j 1 the runs convert one at a time, and z_slow sorts last, so a0 and a1 are finished
    // when the slow one begins.
    for (const char *r : {"a0", "a1", "z_slow"})
        make_run(dir.file(std::string("runs/") + r + ".orv"), 20, 3);
    const std::string fake =
        fake_quindle(dir.path(), "fake",
                     "case \"$run\" in *slow*) touch " + dir.file("slow") +
                         "; sleep 5; exit 1 ;; esac\nexec " QUINDLE_TOOL " \"$@\"");
    const std::string camp = dir.file("camp");
    const pid_t pid =
        start_campaign({"submit", "-C", camp, "-j", "1", "-q", "--quindle", fake, dir.file("runs")},
                       dir.file("out"));
    // Waits for the marker up to 300 times 50 ms, 15 seconds, and goes on as soon as it appears.
    for (int i = 0; i < 300 && !exists(dir.file("slow")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(exists(dir.file("slow"))) << read_text(dir.file("out"));
    // SIGKILL leaves the campaign no chance to record an interruption, which is why the run stays
    // pending instead of failed.
    kill(pid, SIGKILL);
    end_of(pid);
    ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"status", "-C", camp});
    EXPECT_NE(r.out.find("3 runs: 2 converted, 1 pending"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 run(s) pending that no quindle-campaign converts"), std::string::npos)
        << r.out;
    const long long first = mtime_ns(dir.file("runs/RootFiles/a0.root"));
    r = run_program(QUINDLE_CAMPAIGN,
                    {"resubmit", "-C", camp, "--quindle", QUINDLE_TOOL, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(parse_rows(r.out).size(), 1u) << r.out;
    EXPECT_EQ(parse_rows(r.out)[0].at("status"), "converted") << r.out;
    EXPECT_EQ(mtime_ns(dir.file("runs/RootFiles/a0.root")), first);
    r = run_program(QUINDLE_CAMPAIGN, {"status", "-C", camp});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("3 runs: 3 converted"), std::string::npos) << r.out;
}

// Tasks on a file system where SQLite's locking is not trusted: they leave result files
// only (the database untouched by them), and the next status folds them in.
TEST(CampaignState, TasksThroughResultFilesFoldedInByStatus) {
    // Both modes must end in the same database; they differ in who writes it, the tasks themselves
    // or the status command afterwards.
    for (const char *mode : {"results", "database"}) {
        TempDir dir;
        fake_slurm(dir, 0);
        ASSERT_EQ(mkdir(dir.file("runs").c_str(), 0755), 0);
        for (int i = 0; i < 4; ++i)
            make_run(dir.file("runs/f" + std::to_string(i) + ".orv"), 15 + i, 40 + i);
        const std::string camp = dir.file("camp");
        const ProgramResult r =
            run_program(QUINDLE_CAMPAIGN,
                        {"submit", "-C", camp, "--slurm", "--per-task", "2", dir.file("runs")}, "",
                        {"PATH=" + dir.file("bin") + ":/usr/bin:/bin",
                         std::string("QUINDLE_CAMPAIGN_LOCKING=") + mode});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string script = read_text(camp + "/job.sh");
        EXPECT_NE(script.find(std::string("--campaign-state ") + mode), std::string::npos)
            << script;
        const std::string db = camp + "/campaign.db";
        const bool byTasks = std::string(mode) == "database";
        // Looked at before status runs, since status folds results in and would hide the
        // difference: 4 attempts already there when the tasks write the database, none when they
        // leave files.
        EXPECT_EQ(count_of(db, "SELECT count(*) FROM attempts"), byTasks ? 4 : 0) << mode;
        EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs WHERE status='converted'"),
                  byTasks ? 4 : 0)
            << mode;
        const ProgramResult st = run_program(QUINDLE_CAMPAIGN, {"status", "-C", camp, "--json"}, "",
                                             {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"});
        EXPECT_EQ(st.status, 0) << st.out;
        EXPECT_NE(st.out.find("\"status\":{\"converted\":4}"), std::string::npos)
            << mode << ": " << st.out;
        // Now 4 in both modes: folding adds the missing attempts in one and doubles none in the
        // other.
        EXPECT_EQ(count_of(db, "SELECT count(*) FROM attempts"), 4)
            << mode << ": each attempt once";
        // Checksum and version have to survive the way through a result file too. A row where
        // either is NULL would not match, so the count also catches fields that were dropped.
        EXPECT_EQ(count_of(db, "SELECT count(*) FROM runs WHERE checksum <> '' AND quindle_version "
                               "LIKE 'Quindle %'"),
                  4)
            << mode;
    }
}

} // namespace

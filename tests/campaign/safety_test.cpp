// What the campaign does about leftovers of the set-aside scheme of earlier versions and of
// its own temporary files, files of no events, ".orv" in folder names, conversions that hang,
// names near the file system's limit and control bytes in names: for each, the case provoked,
// what is left on disk, the message and the exit status.
#include "Campaign.h"
#include "CampaignUtil.h"
#include "Slurm.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace {

bool contains(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

// ---- Leftovers of the set-aside scheme ----

enum class Final { Missing, Good, Other, Cut, Empty };

struct LeftoverCase {
    const char *label;
    Final final;        // what stands under the final name at the start
    bool leftoverGood;  // the leftover: the run's good file, or another run's
    bool leftoverOlder; // its time older than the final file's
    bool dryRun;
    const char *message; // on standard error
    const char *status;  // the run's row
    bool leftoverStays;
    Final after; // under the final name at the end
};

TEST(CampaignLeftovers, SetAsideFilesOfEarlierVersionsComeBack) {
    const LeftoverCase cases[] = {
        {"final name missing", Final::Missing, true, false, false,
         "put back RF/run.root from the leftover", "skipped", false, Final::Good},
        {"final name missing, dry run", Final::Missing, true, false, true, "would put back RF/.run.root.campaign-old as RF/run.root",
         "pending", true, Final::Missing},
        {"the same bytes", Final::Good, true, false, false, "is complete and the same", "skipped", false, Final::Good},
        {"older than a complete file", Final::Good, false, true, false, "is complete and newer", "skipped", false,
         Final::Good},
        {"newer than the complete file", Final::Good, false, false, false, "but not newer; compare the two", "skipped",
         true, Final::Good},
        {"older, the final file cut short", Final::Cut, true, true, false, "but not complete; compare the two",
         "converted", true, Final::Good},
        {"older, the final file of no events", Final::Empty, true, true, false, "but of fewer events; compare the two",
         "converted", true, Final::Good},
    };
    for (const LeftoverCase &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string run = dir.file("run.orv"), out = dir.file("RootFiles/run.root");
        const std::string old = dir.file("RootFiles/.run.root.campaign-old");
        const long long n = make_run(run, 40, 3);
        ASSERT_GT(make_run(dir.file("other.orv"), 30, 4), 0);
        set_mtime(run, 1500000000);
        ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("other.orv")}).status, 0);
        ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
        const std::vector<unsigned char> good = read_file(out), other = read_file(dir.file("RootFiles/other.root"));
        unlink(dir.file("RootFiles/other.root").c_str());
        ASSERT_TRUE(write_file(old, c.leftoverGood ? good : other));
        if (c.final == Final::Missing) unlink(out.c_str());
        if (c.final == Final::Empty) {
            ASSERT_EQ(make_run(dir.file("empty.orv"), 0, 4), 0);
            ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("empty.orv")}).status, 0);
            ASSERT_EQ(rename(dir.file("RootFiles/empty.root").c_str(), out.c_str()), 0);
        }
        if (c.final == Final::Cut) {
            ASSERT_TRUE(write_file(out, std::vector<unsigned char>(good.begin(), good.begin() + 5000)));
        }
        if (c.final != Final::Missing) set_mtime(out, 1600000000);
        set_mtime(old, c.leftoverOlder ? 1550000000 : 1650000000);
        std::vector<std::string> args = {"--json", run};
        if (c.dryRun) args.push_back("--dry-run");
        const ProgramResult r = run_campaign(args);
        std::string err = r.err;
        for (size_t at; (at = err.find(dir.file("RootFiles"))) != std::string::npos;)
            err.replace(at, dir.file("RootFiles").size(), "RF");
        EXPECT_TRUE(contains(err, c.message)) << err;
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<JsonRow> rows = parse_rows(r.out);
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0].at("status"), c.status);
        EXPECT_EQ(exists(old), c.leftoverStays);
        if (c.leftoverStays) {
            EXPECT_EQ(read_file(old), c.leftoverGood ? good : other) << "the leftover changed";
        }
        if (c.after == Final::Missing) {
            EXPECT_FALSE(exists(out));
        }
        else EXPECT_EQ(root_sound(out, n), "");
        if (c.final == Final::Good) {
            EXPECT_EQ(read_file(out), good) << "the final file changed";
        }
    }
}

// A leftover that is no regular file, or none at all: nothing said, nothing changed.
TEST(CampaignLeftovers, OnlyRegularLeftoversAreTouched) {
    TempDir dir;
    const std::string run = dir.file("run.orv");
    ASSERT_GT(make_run(run, 40, 3), 0);
    ASSERT_EQ(mkdir(dir.file("RootFiles").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("RootFiles/.run.root.campaign-old").c_str(), 0755), 0);
    const ProgramResult r = run_campaign({"--json", run});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(parse_rows(r.out).at(0).at("status"), "converted");
    EXPECT_EQ(TempDir::entries(dir.file("RootFiles/.run.root.campaign-old")), 0u);
}

// ---- Temporary files a killed campaign left ----

// A process that holds the file locked as a living writer does, until it is killed.
class Holder {
  public:
    explicit Holder(const std::string &path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char ok = 'n';
        _held = _pid > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~Holder() { end(); }
    bool held() const { return _held; }
    void end() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

  private:
    pid_t _pid = -1;
    bool _held = false;
};

enum class Plant { File, Held, Link, Folder };

struct TempLeftover {
    const char *name; // in RootFiles
    Plant kind;
    bool ours; // a temporary of this campaign's naming that nobody holds
};

// The campaign's temporary files of a run's result (".run.root.result-" and six of mkstemp's
// letters and digits) that nobody holds are removed, one line each; nothing else is touched:
// not a file a living process holds, not a link, nor a folder, nor another name.
TEST(CampaignLeftovers, UnheldTemporaryFilesOfItsOwnAreRemoved) {
    const TempLeftover plants[] = {
        {".run.root.result-Ab3dE9", Plant::File, true},     // a killed task's
        {".run.root.result-zzzzzz", Plant::File, true},     // another
        {".run.root.result-HELD01", Plant::Held, false},    // a living task's
        {".run.root.result-LINK01", Plant::Link, false},    // never followed
        {".run.root.result-DIR001", Plant::Folder, false},  // no regular file
        {".other.root.result-Ab3dE9", Plant::File, false},  // not a run of this campaign
        {".run.root.result-Ab3dE", Plant::File, false},     // five characters
        {".run.root.result-Ab3d.9", Plant::File, false},    // not mkstemp's letters
        {".run.root.result-Ab3dE9x", Plant::File, false},   // seven
        {"run.root.result-Ab3dE9", Plant::File, false},     // not hidden
        {".run.root.Ab3dE9.part", Plant::Held, false},      // a living Quindle's
    };
    struct Scenario {
        const char *label;
        std::vector<std::string> args; // RUN and LIST stand for the run and a list of it
        const char *said;              // before each name removed
        int status;
        bool removes;
    };
    const Scenario scenarios[] = {
        {"a campaign at its start", {"--json", "RUN"}, "removed ", 0, true},
        {"a dry run", {"--json", "--dry-run", "RUN"}, "would remove ", 0, false},
        {"a batch task", {"--task-index", "0", "--list", "LIST", "--campaign-id", "c1", "--quiet"}, "removed ", 0, true},
    };
    for (const Scenario &sc : scenarios) {
        SCOPED_TRACE(sc.label);
        TempDir dir;
        const std::string run = dir.file("run.orv"), rf = dir.file("RootFiles");
        const long long n = make_run(run, 30, 3);
        ASSERT_GT(n, 0);
        {
            std::ofstream list(dir.file("runs.list"));
            list << run << "\n";
        }
        ASSERT_TRUE(write_file(dir.file("victim"), {'v'}));
        ASSERT_EQ(mkdir(rf.c_str(), 0755), 0);
        std::vector<std::unique_ptr<Holder>> holders;
        for (const TempLeftover &p : plants) {
            const std::string path = rf + "/" + p.name;
            if (p.kind == Plant::Link) {
                ASSERT_EQ(symlink("../victim", path.c_str()), 0);
            } else if (p.kind == Plant::Folder) {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            } else {
                ASSERT_TRUE(write_file(path, {'x'}));
            }
            if (p.kind == Plant::Held) {
                holders.emplace_back(new Holder(path));
                ASSERT_TRUE(holders.back()->held()) << p.name;
            }
        }
        std::vector<std::string> args;
        for (const std::string &a : sc.args)
            args.push_back(a == "RUN" ? run : a == "LIST" ? dir.file("runs.list") : a);
        const ProgramResult r = run_campaign(args);
        EXPECT_EQ(r.status, sc.status) << r.err;
        size_t lines = 0;
        for (const TempLeftover &p : plants) {
            SCOPED_TRACE(p.name);
            const std::string line = std::string("quindle-campaign: ") + sc.said + rf + "/" + p.name +
                                     ", left by a campaign that was killed\n";
            EXPECT_EQ(contains(r.err, line), p.ours) << r.err;
            lines += p.ours;
            EXPECT_EQ(exists(rf + "/" + p.name), !(p.ours && sc.removes));
        }
        EXPECT_EQ(static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n')),
                  lines + (sc.args[0] == std::string("--task-index") ? 1 : 0))
            << "one line each (and the task's own line)" << r.err;
        EXPECT_EQ(read_file(dir.file("victim")), std::vector<unsigned char>{'v'}) << "the link's target";
        if (sc.removes) {
            EXPECT_EQ(root_sound(rf + "/run.root", n), "");
        }
        // Once its holder is gone, the held file is a leftover too.
        holders.clear();
        const ProgramResult again = run_campaign({"--json", "--dry-run", run});
        EXPECT_TRUE(contains(again.err, "would remove " + rf + "/.run.root.result-HELD01,")) << again.err;
    }
}

// Through the Slurm stand-ins: the campaign folder's own temporary files are removed before
// its run list is written, and what a task killed while writing its result left is removed
// when the results are folded in; a held one stays.
TEST(CampaignLeftovers, BatchTemporariesOfKilledTasksAreRemoved) {
    TempDir dir;
    fake_slurm(dir, 0);
    const std::string run = dir.file("run.orv"), rf = dir.file("RootFiles"), job = dir.file("job");
    ASSERT_GT(make_run(run, 20, 3), 0);
    ASSERT_EQ(mkdir(job.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(rf.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(job + "/.runs.list-Ab3dE9", {'x'}));
    ASSERT_TRUE(write_file(job + "/.job.sh-HELD01", {'x'}));
    Holder holder(job + "/.job.sh-HELD01");
    ASSERT_TRUE(holder.held());
    // The array leaves a result's temporary file behind, as a task killed while writing it.
    std::string sbatch = read_text(dir.file("bin/sbatch"));
    const size_t at = sbatch.find("echo '42;cluster'");
    ASSERT_NE(at, std::string::npos);
    sbatch.insert(at, "printf x > '" + rf + "/.run.root.result-K1lled'\n");
    {
        std::ofstream out(dir.file("bin/sbatch"));
        out << sbatch;
    }
    const ProgramResult r =
        run_program(QUINDLE_CAMPAIGN, {"--slurm", "--wait", "--json", "--slurm-dir", job, run}, "",
                    {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse_rows(r.out).at(0).at("status"), "converted") << r.out;
    for (const std::string &gone : {job + "/.runs.list-Ab3dE9", rf + "/.run.root.result-K1lled"}) {
        EXPECT_TRUE(contains(r.err, "quindle-campaign: removed " + gone + ", left by a campaign that was killed\n"))
            << r.err;
        EXPECT_FALSE(exists(gone)) << gone;
    }
    EXPECT_TRUE(exists(job + "/.job.sh-HELD01"));
    EXPECT_FALSE(contains(r.err, "HELD01")) << r.err;
    EXPECT_TRUE(exists(rf + "/run.root.result"));
}

// ---- Files of no events ----

// What Quindle leaves for a run it cannot open: a ROOT file whose Header holds one entry of
// defaults (exit 1). Made here with Quindle itself, run without privileges on a run only root
// may read.
bool make_placeholder(const TempDir &dir, const std::string &run) {
    const Unprivileged u = unprivileged(QUINDLE_TOOL, {run});
    if (u.program.empty()) return false;
    chmod(dir.path().c_str(), 0777);
    make_unreadable(run);
    const ProgramResult q = run_program(u.program, u.args);
    chmod(run.c_str(), 0644); // the time of the run stays older than the file's
    return q.status == 1 && root_sound(dir.file("RootFiles/run.root"), 0) == "";
}

TEST(CampaignPlaceholder, AFileOfNoEventsIsNoConversionOfARunThatHoldsEvents) {
    struct Case {
        const char *label;
        long long events;  // of the run
        bool placeholder;  // the file Quindle leaves for a run it could not open
        bool unprivileged; // the campaign without the rights to read the run
        bool dryRun;
        const char *status, *reason;
        int exit;
    };
    const Case cases[] = {
        {"file of no events, the run readable now", 60, true, false, false, "converted", "", 0},
        {"the same, dry run", 60, true, false, true, "pending",
         "to convert into RF/run.root (its ROOT file holds no events, the run does)", 0},
        {"the run still unreadable", 60, true, true, false, "failed", "cannot read: Permission denied", 1},
        {"a run of no events, converted", 0, false, false, false, "skipped", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string run = dir.file("run.orv"), out = dir.file("RootFiles/run.root");
        ASSERT_EQ(make_run(run, c.events, 5), c.events);
        set_mtime(run, 1600000000);
        if (c.placeholder) {
            if (!make_placeholder(dir, run)) GTEST_SKIP() << "no way to run Quindle without privileges";
        } else {
            ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
        }
        const std::vector<unsigned char> before = read_file(out);
        if (c.unprivileged) make_unreadable(run);
        std::vector<std::string> args = {"--json", run};
        if (c.dryRun) args.push_back("--dry-run");
        const Unprivileged u = c.unprivileged ? unprivileged(QUINDLE_CAMPAIGN, args) : Unprivileged{QUINDLE_CAMPAIGN, args};
        const ProgramResult r = run_program(u.program, u.args);
        EXPECT_EQ(r.status, c.exit) << r.err;
        const std::vector<JsonRow> rows = parse_rows(r.out);
        ASSERT_EQ(rows.size(), 1u) << r.out << r.err;
        EXPECT_EQ(rows[0].at("status"), c.status);
        std::string reason = rows[0].at("reason");
        if (reason.find(dir.file("RootFiles")) != std::string::npos)
            reason.replace(reason.find(dir.file("RootFiles")), dir.file("RootFiles").size(), "RF");
        EXPECT_EQ(reason, c.reason);
        if (std::string(c.status) == "converted") {
            EXPECT_EQ(rows[0].at("events"), std::to_string(c.events));
            EXPECT_EQ(root_sound(out, c.events), "");
        } else {
            EXPECT_EQ(read_file(out), before) << "the file was touched";
        }
    }
}

// ---- ".orv" in folder names ----

TEST(CampaignOutputPath, OnlyTheFileNamesExtensionIsReplaced) {
    struct Case {
        const char *run, *extpath, *output;
    };
    const Case cases[] = {
        {"/data/run_1.orv", "", "/data/RootFiles/run_1.root"},
        {"/data/run_1.orv", "/scratch", "/scratch/RootFiles/run_1.root"},
        {"/data/run_1.orv", "/scratch/", "/scratch//RootFiles/run_1.root"},
        {"/data/beam.orvella/run.orv", "", "/data/beam.orvella/RootFiles/run.root"},
        {"/data/a.orv.d/run.orv", "", "/data/a.orv.d/RootFiles/run.root"},
        {"/data/run.orv", "/out.orv", "/out.orv/RootFiles/run.root"},
        {"/data/run.dat", "", "/data/RootFiles/run.dat"},
        {"/data/run.orv.bak", "", "/data/RootFiles/run.orv.bak"},
        {"/data/x.orv.orv", "", "/data/RootFiles/x.orv.root"},
        {"./run.orv", "", "./RootFiles/run.root"},
        // A bare name lies in the current folder, as Quindle takes it.
        {"run.orv", "", "./RootFiles/run.root"},
        {"run.orv", "/scratch", "/scratch/RootFiles/run.root"},
        {"/data/.orv", "", "/data/RootFiles/.root"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(campaign::output_path(c.run, c.extpath), c.output) << c.run << " " << c.extpath;

    // Through the campaign: the file lands in the run's own folder, and an unrelated file
    // where the whole-path rule would have put it stays as it is and is not taken for done.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("beam.orvella").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("beam.rootella").c_str(), 0755), 0);
    const std::string run = dir.file("beam.orvella/run.orv");
    const long long n = make_run(run, 35, 6);
    ASSERT_GT(make_run(dir.file("beam.rootella/run.orv"), 20, 7), 0);
    set_mtime(run, 1600000000);
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("beam.rootella/run.orv")}).status, 0);
    const std::string unrelated = dir.file("beam.rootella/RootFiles/run.root");
    const std::vector<unsigned char> kept = read_file(unrelated);
    // Quindle started from the run's folder: its path then has no ".orv" folder in it.
    const std::string fake = fake_quindle(dir.path(), "fake", std::string("cd \"${run%/*}\" && exec \"") +
                                                                   QUINDLE_TOOL + "\" \"./$base\"");
    const ProgramResult r = run_campaign({"--json", "--quindle", fake, run});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_EQ(rows[0].at("status"), "converted") << rows[0].at("reason");
    EXPECT_EQ(rows[0].at("output"), dir.file("beam.orvella/RootFiles/run.root"));
    EXPECT_EQ(root_sound(dir.file("beam.orvella/RootFiles/run.root"), n), "");
    EXPECT_EQ(read_file(unrelated), kept);
}

// ---- Conversions that hang ----

const char *kEndsOnTerm = "t=\"${out%/*}/.$base.x.part\"; echo partial > \"$t\"\n"
                          "trap 'rm -f \"$t\"; kill $!; exit 143' TERM\nsleep 60 & wait";
const char *kIgnoresTerm = "trap '' TERM\nexec sleep 60";

TEST(CampaignTimeout, ConversionsPastTheLimitAreEnded) {
    struct Case {
        const char *label;
        const char *body; // null for Quindle itself
        std::vector<std::string> options;
        const char *status, *reason;
        int exit;
    };
    const Case cases[] = {
        {"ends on SIGTERM", kEndsOnTerm, {"--timeout", "1"}, "failed", "timed out after 1 s (ended by SIGTERM)", 1},
        {"ignores SIGTERM", kIgnoresTerm, {"--timeout=0.5", "--kill-after=0.5"}, "failed",
         "timed out after 0.5 s (killed with SIGKILL after SIGTERM)", 1},
        {"no limit by default", "sleep 1\nexit 3", {}, "failed", "exit 3", 1},
        {"no limit with 0", "sleep 1\nexit 3", {"-t", "0"}, "failed", "exit 3", 1},
        {"Quindle within the limit", nullptr, {"--timeout", "120"}, "converted", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string run = dir.file("run.orv"), out = dir.file("RootFiles/run.root");
        const long long n = make_run(run, 40, 9);
        ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
        const std::vector<unsigned char> before = read_file(out);
        std::vector<std::string> args = {"--json", "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (c.body) {
            args.push_back("--quindle");
            args.push_back(fake_quindle(dir.path(), "fake", c.body));
        }
        args.push_back(run);
        const pid_t pid = start_campaign(args, dir.file("out.json"));
        EXPECT_EQ(end_of(pid), c.exit);
        const std::vector<JsonRow> rows = parse_rows(read_text(dir.file("out.json")));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("status"), c.status);
        EXPECT_EQ(rows[0].at("reason"), c.reason);
        if (c.body) {
            EXPECT_EQ(read_file(out), before) << "the earlier file changed";
        }
        EXPECT_EQ(root_sound(out, n), "");
        EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), 1u);
    }
}

TEST(CampaignTimeout, AStoppedCampaignEndsItsConversionsWithoutWaitingForever) {
    struct Case {
        const char *label;
        const char *body;
        std::vector<std::string> options;
        int signals;        // SIGTERMs sent to the campaign
        bool sigkillIgnored; // the campaign's SIGKILL does not end the child (stuck in the kernel)
        const char *reason;  // start of the reason of the running conversions
    };
    const Case cases[] = {
        {"ends on SIGTERM", kEndsOnTerm, {}, 1, false, "interrupted"},
        {"ignores SIGTERM", kIgnoresTerm, {"--kill-after", "0.5"}, 1, false,
         "interrupted (killed with SIGKILL after SIGTERM)"},
        {"ignores SIGTERM, a second signal", kIgnoresTerm, {"--kill-after", "1000"}, 2, false,
         "interrupted (killed with SIGKILL after SIGTERM)"},
        {"survives SIGKILL", kIgnoresTerm, {"--kill-after", "0.5"}, 1, true,
         "interrupted (still running 0.5 s after SIGKILL; left behind as process "},
        {"survives SIGKILL, timed out", kIgnoresTerm, {"--kill-after", "0.5", "--timeout", "0.5"}, 0, true,
         "timed out after 0.5 s (still running 0.5 s after SIGKILL; left behind as process "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::vector<std::string> args = {"--json", "-j", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("--quindle");
        args.push_back(fake_quindle(dir.path(), "fake", std::string("echo $$ > \"$run.pid\"\n") + c.body));
        for (int i = 0; i < 3; ++i) {
            args.push_back(dir.file("s" + std::to_string(i) + ".orv"));
            ASSERT_GT(make_run(args.back(), 20, 40 + i), 0);
        }
        std::vector<std::string> env;
        if (c.sigkillIgnored)
            env = {std::string("LD_PRELOAD=") + QUINDLE_NO_SIGKILL, "QUINDLE_TEST_NO_SIGKILL=1"};
        const pid_t pid = start_campaign(args, dir.file("out.json"), env);
        for (int i = 0; i < 200 && !(exists(dir.file("s0.orv.pid")) && exists(dir.file("s1.orv.pid"))); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the traps set
        for (int i = 0; i < c.signals; ++i) {
            kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Stopped by a signal: interrupted (3); only timed out: failed runs (1).
        EXPECT_EQ(end_of(pid), c.signals > 0 ? 3 : 1) << "the campaign ended by itself";
        const std::vector<JsonRow> rows = parse_rows(read_text(dir.file("out.json")));
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            std::ifstream pidFile(dir.file("s" + std::to_string(i) + ".orv.pid"));
            pid_t child = 0;
            if (!(pidFile >> child) || child <= 0) continue;
            if (c.sigkillIgnored) {
                // Left behind, still there: the campaign did not wait for it. Ended here.
                EXPECT_NE(rows[i].at("reason").find(std::to_string(child) + ")"), std::string::npos);
                EXPECT_EQ(kill(child, 0), 0) << "the left-behind process is gone";
                kill(child, SIGKILL);
            }
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rows[i].at("status"), "failed");
            EXPECT_EQ(rows[i].at("reason").substr(0, std::strlen(c.reason)), c.reason) << rows[i].at("reason");
        }
        if (c.signals > 0) {
            EXPECT_EQ(rows[2].at("reason"), "not started: interrupted");
        }
        EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), 0u) << "nothing left beside the outputs";
    }
}

// The limits hold in batch tasks too: they go into the job script.
TEST(CampaignTimeout, BatchTasksKeepTheLimits) {
    TempDir dir;
    fake_slurm(dir, 0);
    const std::string run = dir.file("run.orv");
    ASSERT_GT(make_run(run, 20, 3), 0);
    const ProgramResult r = run_program(
        QUINDLE_CAMPAIGN,
        {"--slurm", "--wait", "--json", "--timeout", "0.5", "--kill-after", "0.5", "--slurm-dir", dir.file("job"),
         "--quindle", fake_quindle(dir.path(), "fake", kIgnoresTerm), run},
        "", {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out << r.err;
    EXPECT_EQ(rows[0].at("status"), "failed");
    EXPECT_EQ(rows[0].at("reason"), "timed out after 0.5 s (killed with SIGKILL after SIGTERM)");
    EXPECT_TRUE(contains(read_text(dir.file("job/job.sh")), " --timeout 0.5 --kill-after 0.5 "));
}

// ---- Names near the file system's limit ----

// A stand-in that converts with Quindle under a short name in a folder beside the output and
// renames the result into place, as Quindle does once its temporary name is short.
std::string short_named_quindle(const TempDir &dir) {
    return fake_quindle(dir.path(), "fake",
                        std::string("d=\"${out%/*}/.q$$\"; mkdir \"$d\" && ln -s \"$run\" \"$d/x.orv\" || exit 1\n") +
                            "\"" + QUINDLE_TOOL + "\" \"$d/x.orv\" || exit $?\n"
                            "mv \"$d/RootFiles/x.root\" \"$out\" && rm -r \"$d\"");
}

TEST(CampaignLongNames, NamesUpTo254BytesAreConvertedAndReported) {
    for (const size_t len : {size_t(242), size_t(250), size_t(254)}) {
        SCOPED_TRACE(std::to_string(len) + " bytes");
        TempDir dir;
        const std::string name = std::string(len - 5, 'n'), run = dir.file(name + ".orv");
        const std::string out = dir.file("RootFiles/" + name + ".root");
        const long long n = make_run(run, 30, 10);
        ASSERT_GT(n, 0);
        const std::string fake = short_named_quindle(dir);
        // Here, then as a batch task that leaves a result file beside the output.
        const ProgramResult local = run_campaign({"--json", "--quindle", fake, run});
        EXPECT_EQ(local.status, 0) << local.err;
        EXPECT_EQ(parse_rows(local.out).at(0).at("status"), "converted") << local.out;
        EXPECT_EQ(root_sound(out, n), "");
        {
            std::ofstream list(dir.file("runs.list"));
            list << run << "\n";
        }
        const ProgramResult task = run_campaign({"--task-index", "0", "--list", dir.file("runs.list"), "--force",
                                                 "--campaign-id", "c1", "--quindle", fake});
        EXPECT_EQ(task.status, 0) << task.err;
        const std::string result = campaign::result_path(out);
        const std::string resultName = result.substr(result.rfind('/') + 1);
        EXPECT_LE(resultName.size(), std::max<size_t>(len, 255));
        if (len + 7 <= 255) {
            EXPECT_EQ(result, out + ".result");
        }
        campaign::Run got;
        std::string id;
        ASSERT_TRUE(campaign::read_result(result, got, id)) << result;
        EXPECT_EQ(id, "c1");
        EXPECT_EQ(got.status, campaign::Status::Converted);
        EXPECT_EQ(got.events, n);
        EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), 2u) << "the ROOT file and its result, nothing else";
        const ProgramResult dry = run_campaign({"--json", "--dry-run", run});
        EXPECT_EQ(parse_rows(dry.out).at(0).at("status"), "skipped");

        // Through the Slurm stand-ins, whose table is made from the result files.
        fake_slurm(dir, 0);
        const ProgramResult slurm = run_program(
            QUINDLE_CAMPAIGN, {"--slurm", "--wait", "--json", "--force", "--slurm-dir", dir.file("job"), "--quindle", fake, run},
            "", {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"});
        EXPECT_EQ(slurm.status, 0) << slurm.err;
        EXPECT_EQ(parse_rows(slurm.out).at(0).at("status"), "converted") << slurm.out;
    }
    // Result names of long outputs differ where the outputs do, and fit.
    const std::string a = "/d/" + std::string(250, 'a') + ".root", b = "/d/" + std::string(249, 'a') + "b.root";
    EXPECT_NE(campaign::result_path(a), campaign::result_path(b));
    EXPECT_EQ(campaign::result_path("/d/run.root"), "/d/run.root.result");
}

TEST(CampaignLongNames, TemporaryNamesFitWhereTheFinalNameDoes) {
    struct Case {
        std::string path;
        size_t nameMax; // the temporary's name at most
    };
    // 254 bytes, the 8 given up starting inside an é
    const std::string e254 = std::string(245, 'x') + "\xc3\xa9" + std::string(7, 'x');
    const Case cases[] = {
        {"/d/runs.list", 8 + 9},
        {"job.sh", 8 + 6},
        {"/d/" + std::string(56, 'a'), 64},
        {"/d/" + std::string(57, 'a'), 57},
        {"/d/" + std::string(255, 'a'), 255},
        {"/d/" + e254, 253},
    };
    for (const Case &c : cases) {
        const std::string t = campaign::temp_beside(c.path);
        const std::string name = t.substr(t.rfind('/') + 1);
        EXPECT_LE(name.size(), c.nameMax) << c.path;
        EXPECT_EQ(name[0], '.');
        EXPECT_EQ(name.substr(name.size() - 7), "-XXXXXX");
        EXPECT_EQ(t.substr(0, t.rfind('/') + 1), c.path.substr(0, c.path.rfind('/') + 1)) << "beside it";
        EXPECT_EQ(campaign::printable(name), name) << "no UTF-8 character cut in two";
    }
}

// ---- Control bytes in names ----

TEST(CampaignTerminal, ControlBytesOfNamesAreEscaped) {
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"esc\x1b[31mred", "esc\\x1b[31mred"},  {"new\nline", "new\\x0aline"},
        {"tab\there", "tab\\x09here"},          {"bell\a", "bell\\x07"},
        {"del\x7f", "del\\x7f"},                {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
        {"bad\xff", "bad\\xff"},                {"back\\slash", "back\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},         {"plain", "plain"},
    };
    TempDir dir;
    // Each run fails with its own name in Quindle's closing line.
    const std::string fake =
        fake_quindle(dir.path(), "fake", "printf 'Quindle: no ROOT file written: %s is bad\\n' \"$base\" >&2\nexit 1");
    std::vector<std::string> args = {"--quindle", fake};
    for (const Case &c : cases) {
        args.push_back(dir.file(c.name + ".orv"));
        ASSERT_GT(make_run(args.back(), 5, 1), 0) << c.shown;
    }
    const ProgramResult table = run_campaign(args);
    args.insert(args.begin(), "--quiet");
    const ProgramResult quiet = run_campaign(args);
    args[0] = "--json";
    const ProgramResult json = run_campaign(args);
    for (const ProgramResult *r : {&table, &quiet, &json}) {
        EXPECT_EQ(r->status, 1);
        for (const std::string &text : {r->out, r->err})
            for (size_t i = 0; i < text.size(); ++i) {
                const unsigned char b = static_cast<unsigned char>(text[i]);
                // JSON keeps bytes that are no UTF-8 as they are: it has no way to escape them.
                EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7f || (b == 0xff && r != &json) ||
                             (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9b))
                    << "raw byte " << int(b) << " at " << i;
            }
    }
    for (const Case &c : cases) {
        const std::string shown = campaign::printable(dir.file(c.name + ".orv"));
        EXPECT_EQ(shown, campaign::printable(dir.path()) + "/" + c.shown + ".orv");
        EXPECT_TRUE(contains(table.out, shown + " ")) << "row of " << c.shown;
        // A line end in the name cuts the stand-in's closing line in two: the last part is
        // the reason then.
        const std::string said = c.name.find('\n') == std::string::npos
                                     ? "exit 1: no ROOT file written: " + c.shown + ".orv is bad"
                                     : "exit 1: line.orv is bad";
        EXPECT_TRUE(contains(table.out, said)) << c.shown;
        EXPECT_TRUE(contains(quiet.err, shown + ": failed: " + said + "\n")) << c.shown;
    }
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 10) << "one line per run";
}

} // namespace

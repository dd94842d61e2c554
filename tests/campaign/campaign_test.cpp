// quindle-campaign through its real binary: command line, what is converted, skipped or
// refused, failed attempts that must not cost an earlier good file, identical output
// whatever the parallelism, interruption and the progress line.
#include "Campaign.h"
#include "CampaignUtil.h"
#include "RootSame.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <csignal>
#include <fstream>
#include <pty.h>
#include <sched.h>
#include <thread>

namespace {

struct CliCase {
    const char *label;
    std::vector<std::string> args;
    int status;
    const char *text; // expected in standard output or error
};

TEST(CampaignCli, CommandLineCases) {
    const CliCase cases[] = {
        {"no run", {}, 2, "no run given"},
        {"unknown option", {"--bogus", "x.orv"}, 2, "unrecognized option"},
        {"jobs zero", {"-j", "0", "x.orv"}, 2, "-j needs a number"},
        {"jobs not a number", {"-j", "4x", "x.orv"}, 2, "-j needs a number"},
        {"jobs missing", {"x.orv", "-j"}, 2, "requires an argument"},
        {"per-task zero", {"--slurm", "--per-task=0", "x.orv"}, 2, "--per-task needs"},
        {"wait without slurm", {"--wait", "x.orv"}, 2, "--wait goes with --slurm"},
        {"no such Quindle", {"--quindle", "/nonexistent/Quindle", "x.orv"}, 2, "--quindle"},
        {"unreadable list", {"-l", "/nonexistent/list.txt"}, 2, "cannot read the list"},
        {"empty output", {"-o", "", "x.orv"}, 2, "-o needs a folder"},
        {"version", {"--version"}, 0, "quindle-campaign 1.0\n"},
        {"help", {"--help"}, 0, "Usage: quindle-campaign [OPTION]... RUN|FOLDER..."},
        {"short help", {"-h"}, 0, "Exit status: 0 when every run"},
    };
    for (const CliCase &c : cases) {
        const ProgramResult r = run_campaign(c.args);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.label << ": " << r.out << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.label << ": errors go to standard error";
        }
    }
}

TEST(CampaignCli, SlurmWithoutSbatchIsAClearError) {
    TempDir dir;
    ASSERT_GT(make_run(dir.file("a.orv"), 20, 1), 0);
    const ProgramResult r =
        run_program(QUINDLE_CAMPAIGN, {"--slurm", dir.file("a.orv")}, "", {"PATH=" + dir.path()});
    EXPECT_EQ(r.status, 2) << "refused before anything started";
    EXPECT_NE(r.err.find("no sbatch was found in PATH"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir.file("RootFiles"))) << "nothing converted";
}

TEST(CampaignSlurm, SubmissionAndTheTableThroughStandIns) {
    TempDir dir;
    fake_slurm(dir, 0);
    std::vector<std::string> args = {"--slurm", "--wait", "--json", "--per-task", "2",
                                     "--partition", "p1", "--time", "5", "--mem", "1G",
                                     "--sbatch-arg=--qos=low", "--slurm-dir", dir.file("job")};
    std::map<std::string, long long> events;
    for (int i = 0; i < 5; ++i) {
        const std::string run = dir.file("r" + std::to_string(i) + ".orv");
        events[run] = make_run(run, 20 + i, 60 + i);
        args.push_back(run);
    }
    // One run done already: skipped before submitting, not given to a task.
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("r4.orv")}).status, 0);
    const std::string path = "PATH=" + dir.file("bin") + ":/usr/bin:/bin";
    const ProgramResult r = run_program(QUINDLE_CAMPAIGN, args, "", {path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Submitted job array 42: 4 runs in 2 tasks"), std::string::npos) << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 5u) << r.out;
    for (const JsonRow &row : rows) {
        const bool done = row.at("run") == dir.file("r4.orv");
        EXPECT_EQ(row.at("status"), done ? "skipped" : "converted") << row.at("run") << " " << row.at("reason");
        EXPECT_EQ(row.at("events"), std::to_string(events[row.at("run")]));
        EXPECT_EQ(exists(row.at("output") + ".result"), !done) << row.at("run");
    }
    std::ifstream in(dir.file("sbatch.args"));
    std::vector<std::string> got;
    for (std::string l; std::getline(in, l);)
        got.push_back(l);
    const std::vector<std::string> want = {
        "--parsable", "--job-name=quindle-campaign", "--array=0-1",
        "--output=" + dir.file("job") + "/task-%A_%a.log", "--open-mode=append", "--chdir=" + dir.file("job"),
        "--partition=p1", "--time=5", "--mem=1G", "--qos=low", dir.file("job") + "/job.sh"};
    EXPECT_EQ(got, want);
    // The job script names every file by its absolute path.
    std::ifstream js(dir.file("job/job.sh"));
    const std::string script((std::istreambuf_iterator<char>(js)), std::istreambuf_iterator<char>());
    size_t paths = 0;
    for (size_t q = script.find('\''); q != std::string::npos;) {
        const size_t end = script.find('\'', q + 1);
        ASSERT_NE(end, std::string::npos);
        const std::string quoted = script.substr(q + 1, end - q - 1);
        if (quoted.find('/') != std::string::npos) {
            EXPECT_EQ(quoted[0], '/') << quoted;
            ++paths;
        }
        q = script.find('\'', end + 1);
    }
    EXPECT_EQ(paths, 3u) << "quindle-campaign, the run list and Quindle:\n" << script;

    // A refused submission, and one whose tasks never ran, are failures.
    TempDir other;
    fake_slurm(other, 3);
    const ProgramResult refused = run_program(
        QUINDLE_CAMPAIGN, {"--slurm", "--wait", "--force", "--slurm-dir", other.file("job"), dir.file("r0.orv")}, "",
        {"PATH=" + other.file("bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(refused.status, 2) << "nothing was submitted";
    EXPECT_NE(refused.err.find("sbatch refused the campaign (exit 3)"), std::string::npos) << refused.err;
}

// What a failed attempt leaves: the campaign never renames, replaces or removes what stands
// under the final name. Stand-ins fail as Quindle does (a temporary file beside the final
// name, removed or left by a kill) or while another writer puts a good file in place.
enum class Left { Before, Other, Cut, Nothing };

struct FailCase {
    const char *label;
    const char *body;   // the stand-in's script
    const char *reason; // start of the reason reported
    Left left;          // under the final name afterwards, with an earlier file there
    size_t beside;      // further entries in RootFiles (temporaries a kill left)
};

TEST(CampaignSafety, FailedAttemptsLeaveTheFinalNameAlone) {
    const FailCase cases[] = {
        {"exit 1, its temporary removed",
         "t=\"${out%/*}/.$base.x.part\"; head -c 5000 /dev/urandom > \"$t\"; rm -f \"$t\"\n"
         "echo 'Quindle: no ROOT file written: disk full' >&2\nexit 1",
         "exit 1: no ROOT file written: disk full", Left::Before, 0},
        {"exit 1, last error on standard output", "echo 'Error! Could not create the ROOT file'\nexit 1",
         "exit 1: Error! Could not create the ROOT file", Left::Before, 0},
        {"killed, its temporary left", "head -c 5000 /dev/urandom > \"${out%/*}/.$base.x.part\"\nkill -9 $$",
         "killed by signal 9", Left::Before, 1},
        {"another writer's file in place, then exit 1",
         "cp \"$OTHER\" \"$out.new\" && mv \"$out.new\" \"$out\"\nexit 1", "exit 1", Left::Other, 0},
        {"another writer's file in place, then killed",
         "cp \"$OTHER\" \"$out.new\" && mv \"$out.new\" \"$out\"\nkill -9 $$", "killed by signal 9",
         Left::Other, 0},
        {"exit 0 with a cut file in place", "head -c 100000 \"$OTHER\" > \"$out\"\nexit 0",
         "output incomplete: fEND", Left::Cut, 0},
        {"exit 0, nothing written", "exit 0", "", Left::Before, 0},
    };
    for (const FailCase &c : cases) {
        for (const bool earlier : {true, false}) {
            const std::string what = std::string(c.label) + (earlier ? ", earlier file" : ", first time");
            SCOPED_TRACE(what);
            TempDir dir;
            const std::string run = dir.file("run.orv"), out = dir.file("RootFiles/run.root");
            const long long n = make_run(run, 30, 7);
            ASSERT_GT(n, 0);
            // The other writer's file: a conversion of another run, so that it tells apart.
            ASSERT_GT(make_run(dir.file("other.orv"), 45, 8), 0);
            ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("other.orv")}).status, 0);
            ASSERT_EQ(rename(dir.file("RootFiles/other.root").c_str(), dir.file("other.root").c_str()), 0);
            const std::vector<unsigned char> other = read_file(dir.file("other.root"));
            ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
            const std::vector<unsigned char> before = read_file(out);
            ASSERT_GT(before.size(), 100000u);
            if (!earlier) unlink(out.c_str());
            const std::string fake = fake_quindle(dir.path(), "fake", c.body);
            const ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"--json", "--force", "--quindle", fake, run},
                                                "", {"OTHER=" + dir.file("other.root")});
            const std::vector<JsonRow> rows = parse_rows(r.out);
            ASSERT_EQ(rows.size(), 1u) << r.out;
            const std::string reason =
                *c.reason ? c.reason : earlier ? "exit 0, but " + out + " is the file that was there before"
                                               : "output incomplete: ";
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(rows[0].at("status"), "failed");
            EXPECT_EQ(rows[0].at("reason").substr(0, reason.size()), reason) << rows[0].at("reason");
            const Left left = c.left == Left::Before && !earlier ? Left::Nothing : c.left;
            switch (left) {
            case Left::Before: EXPECT_EQ(read_file(out), before) << "the earlier file was lost"; break;
            case Left::Other: EXPECT_EQ(read_file(out), other) << "the other writer's file was lost"; break;
            case Left::Cut: EXPECT_EQ(read_file(out), std::vector<unsigned char>(other.begin(), other.begin() + 100000)); break;
            case Left::Nothing: EXPECT_FALSE(exists(out)); break;
            }
            EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), (left == Left::Nothing ? 0u : 1u) + c.beside)
                << "nothing set aside beside the output";
            // Nothing a failed attempt leaves passes for a result: the next campaign converts
            // the run unless a sound file is there.
            const ProgramResult again = run_campaign({"--json", run});
            const std::vector<JsonRow> next = parse_rows(again.out);
            ASSERT_EQ(next.size(), 1u) << again.out;
            EXPECT_EQ(next[0].at("status"), left == Left::Before || left == Left::Other ? "skipped" : "converted");
            EXPECT_EQ(root_sound(out, left == Left::Other ? 45 : n), "");
        }
    }
}

TEST(CampaignSafety, ConversionsThatCannotStartKeepTheEarlierGoodFile) {
    struct Case {
        const char *label;
        bool garbageQuindle; // a "Quindle" that is no program
        const char *tmpdir;
        const char *reason;
    };
    const Case cases[] = {
        {"no scratch folder", false, "TMPDIR=/nonexistent/tmp", "no scratch file for Quindle's output"},
        {"Quindle no program", true, "TMPDIR=/tmp", "cannot start "},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string run = dir.file("run.orv"), out = dir.file("RootFiles/run.root");
        ASSERT_GT(make_run(run, 30, 8), 0);
        ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
        const std::vector<unsigned char> good = read_file(out);
        std::string quindle = QUINDLE_TOOL;
        if (c.garbageQuindle) {
            quindle = dir.file("garbage");
            ASSERT_TRUE(write_file(quindle, std::vector<unsigned char>(64, 0x7f)));
            chmod(quindle.c_str(), 0755);
        }
        const ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"--json", "--force", "--quindle", quindle, run},
                                            "", {c.tmpdir});
        EXPECT_EQ(r.status, 1) << c.label;
        const std::vector<JsonRow> rows = parse_rows(r.out);
        ASSERT_EQ(rows.size(), 1u) << c.label << r.out << r.err;
        EXPECT_EQ(rows[0].at("status"), "failed");
        EXPECT_EQ(rows[0].at("reason").substr(0, std::strlen(c.reason)), c.reason) << rows[0].at("reason");
        EXPECT_EQ(read_file(out), good) << c.label << ": the good file was lost";
        EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), 1u) << c.label;
    }
}

TEST(CampaignSafety, WarningsOfASuccessfulConversionAreShown) {
    TempDir dir;
    const std::string run = dir.file("run.orv");
    const long long n = make_run(run, 25, 3);
    ASSERT_GT(n, 0);
    const std::string fake = fake_quindle(
        dir.path(), "fake", std::string("\"") + QUINDLE_TOOL + "\" \"$@\" >/dev/null || exit $?\n"
                                                        "echo 'Warning: the last event is cut short' >&2");
    const ProgramResult r = run_campaign({"--json", "--quindle", fake, run});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("status"), "converted");
    EXPECT_EQ(rows[0].at("reason"), "Warning: the last event is cut short");
    EXPECT_EQ(rows[0].at("events"), std::to_string(n)) << "no count on standard output: read from the file";

    // Quindle itself on a run whose last event is cut short: converted, with its warning.
    orvgen::Config cfg;
    cfg.events = 40;
    cfg.truncate_last = true;
    orvgen::RunTruth truth;
    ASSERT_EQ(orvgen::write_run(dir.file("cut.orv"), cfg, &truth), 0);
    const ProgramResult cut = run_campaign({"--json", dir.file("cut.orv")});
    EXPECT_EQ(cut.status, 0) << cut.err;
    const std::vector<JsonRow> cutRows = parse_rows(cut.out);
    ASSERT_EQ(cutRows.size(), 1u);
    EXPECT_EQ(cutRows[0].at("status"), "converted");
    EXPECT_EQ(cutRows[0].at("events"), std::to_string(truth.reader_events));
    EXPECT_EQ(truth.reader_events, 39);
    EXPECT_EQ(cutRows[0].at("reason").substr(0, 9), "warning: ") << cutRows[0].at("reason");
}

TEST(CampaignSafety, SkippedBytesInTheTableTheJsonAndTheResultFile) {
    // Junk of 4 bytes after every tenth event, as the generator's truth counts it; and a clean run.
    TempDir dir;
    orvgen::Config cfg;
    cfg.events = 40;
    cfg.junk_every = 10;
    orvgen::RunTruth truth;
    ASSERT_EQ(orvgen::write_run(dir.file("junk.orv"), cfg, &truth), 0);
    ASSERT_EQ(truth.skipped_bytes, 16);
    ASSERT_GT(make_run(dir.file("clean.orv"), 20, 4), 0);
    const ProgramResult r = run_campaign({"--json", dir.file("clean.orv"), dir.file("junk.orv")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, JsonRow> rows = by_run(parse_rows(r.out));
    ASSERT_EQ(rows.size(), 2u) << r.out;
    const JsonRow &junk = rows.at(dir.file("junk.orv")), &clean = rows.at(dir.file("clean.orv"));
    EXPECT_EQ(junk.at("status"), "converted");
    EXPECT_EQ(junk.at("events"), "40");
    EXPECT_EQ(junk.at("skipped_bytes"), "16");
    EXPECT_EQ(junk.at("reason").rfind("warning: 16 bytes not understood were skipped, the first at offset " +
                                          std::to_string(truth.first_skipped),
                                      0),
              0u)
        << junk.at("reason");
    EXPECT_EQ(clean.at("skipped_bytes"), "0");
    EXPECT_EQ(clean.at("reason"), "");
    // The table: the run's row says it, with the count. (Both are complete and newer now.)
    const ProgramResult table = run_campaign({"--force", dir.file("junk.orv")});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("converted: warning: 16 bytes not understood were skipped"), std::string::npos)
        << table.out;
    // A cluster task's result file carries the count back.
    campaign::Run run;
    run.path = "r.orv";
    run.status = campaign::Status::Converted;
    run.skipped = 16;
    const std::string path = dir.file("result");
    {
        std::ofstream(path) << campaign::result_text(run, "id");
    }
    campaign::Run back;
    std::string id;
    ASSERT_TRUE(campaign::read_result(path, back, id));
    EXPECT_EQ(back.skipped, 16);
}

// Conversions decided before anything runs, each with its table row.
TEST(CampaignPlan, WhatIsConvertedSkippedOrRefused) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("a/deeper").c_str(), 0755), 0);
    const long long nFresh = make_run(dir.file("a/fresh.orv"), 21, 1);
    const long long nOld = make_run(dir.file("a/stale.orv"), 22, 2);
    const long long nCut = make_run(dir.file("a/cutroot.orv"), 23, 3);
    const long long nDeep = make_run(dir.file("a/deeper/deep.orv"), 24, 4);
    const long long nTwin = make_run(dir.file("b/fresh.orv"), 25, 5);
    ASSERT_GT(nFresh * nOld * nCut * nDeep * nTwin, 0);
    // stale: its ROOT file is older than the run; cutroot: its ROOT file is cut short.
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("a/stale.orv")}).status, 0);
    set_mtime(dir.file("a/RootFiles/stale.root"), 1600000000);
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("a/cutroot.orv")}).status, 0);
    std::vector<unsigned char> bytes = read_file(dir.file("a/RootFiles/cutroot.root"));
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(write_file(dir.file("a/RootFiles/cutroot.root"), bytes));
    {
        std::ofstream list(dir.file("runs.list"));
        list << "# the twin run, listed twice\n\n  " << dir.file("b/fresh.orv") << "  \n"
             << dir.file("b/fresh.orv") << "\n" << dir.file("missing.orv") << "\n";
    }
    struct Row {
        const char *run, *status, *reason;
        long long events;
    };
    // Lists first, then the folder's runs (subfolders with -r) in path order; the twin listed
    // twice counts once.
    const Row want[] = {
        {"b/fresh.orv", "converted", "", nTwin},     {"missing.orv", "failed", "not found", -1},
        {"a/cutroot.orv", "converted", "", nCut},    {"a/deeper/deep.orv", "converted", "", nDeep},
        {"a/fresh.orv", "converted", "", nFresh},    {"a/stale.orv", "converted", "", nOld},
    };
    const std::vector<std::string> args = {"--json", "-r", "-l", dir.file("runs.list"), dir.file("a")};
    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    const ProgramResult dry = run_campaign(dryArgs);
    EXPECT_EQ(dry.status, 1) << "missing.orv fails in the plan too";
    const std::vector<JsonRow> planned = parse_rows(dry.out);
    ASSERT_EQ(planned.size(), 6u) << dry.out;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(planned[i].at("run"), dir.file(want[i].run));
        const bool fails = std::string(want[i].status) == "failed";
        EXPECT_EQ(planned[i].at("status"), fails ? "failed" : "pending") << want[i].run;
        if (!fails) {
            std::string out = dir.file(want[i].run);
            out.insert(out.rfind('/') + 1, "RootFiles/");
            out.replace(out.size() - 4, 4, ".root");
            EXPECT_EQ(planned[i].at("reason"), "to convert into " + out);
        }
    }
    EXPECT_FALSE(exists(dir.file("b/RootFiles"))) << "a dry run converts nothing";
    EXPECT_EQ(read_file(dir.file("a/RootFiles/cutroot.root")), bytes) << "nor touches a file";

    const ProgramResult r = run_campaign(args);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 6u) << r.out;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].at("run"), dir.file(want[i].run));
        EXPECT_EQ(rows[i].at("status"), want[i].status) << want[i].run;
        EXPECT_EQ(rows[i].at("reason"), want[i].reason) << want[i].run;
        EXPECT_EQ(rows[i].at("events"), want[i].events < 0 ? "null" : std::to_string(want[i].events));
    }
    EXPECT_GT(mtime_ns(dir.file("a/RootFiles/stale.root")), 1600000000LL * 1000000000LL);

    // With -o every run lands in one folder: the second fresh.orv is refused, not mixed in.
    const std::string out = dir.file("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    const ProgramResult one = run_campaign({"--json", "-o", out, dir.file("b/fresh.orv"), dir.file("a/fresh.orv")});
    EXPECT_EQ(one.status, 1);
    const std::vector<JsonRow> both = parse_rows(one.out);
    ASSERT_EQ(both.size(), 2u) << one.out;
    EXPECT_EQ(both[0].at("status"), "converted");
    EXPECT_EQ(both[0].at("output"), out + "/RootFiles/fresh.root");
    EXPECT_EQ(both[1].at("status"), "failed");
    EXPECT_EQ(both[1].at("reason"), "same output as " + dir.file("b/fresh.orv"));
    EXPECT_EQ(TempDir::entries(out + "/RootFiles"), 1u);
}

TEST(CampaignPlan, BareRunNameConvertsIntoTheFolderHere) {
    TempDir dir;
    const long long n = make_run(dir.file("run7.orv"), 33, 9);
    ASSERT_GT(n, 0);
    const ProgramResult r = run_program(QUINDLE_CAMPAIGN, {"--json", "run7.orv"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<JsonRow> rows = parse_rows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("output"), "./RootFiles/run7.root");
    EXPECT_EQ(rows[0].at("events"), std::to_string(n));
    EXPECT_TRUE(exists(dir.file("RootFiles/run7.root")));
}

// Conversions side by side share the cores: each Quindle is told how many compression
// threads its share allows, unless the user chose ROOTLITE_WORKERS. (The runs here fail, so
// no pace is known and every running one counts as beside the next.)
TEST(CampaignOutput, ConversionsSideBySideShareTheCores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cores = CPU_COUNT(&set);
    // By hand: the share of the cores rounded, at most rootlite's automatic ceiling of 10.
    auto share = [&](int sideBySide) {
        return std::to_string(std::min(10L, std::lround(static_cast<double>(cores) / sideBySide)));
    };
    struct Case {
        const char *label;
        int runs;
        const char *jobs;
        const char *preset; // ROOTLITE_WORKERS in the campaign's environment, null for none
        std::string want;
    } cases[] = {
        {"one at a time: Quindle's own default", 3, "1", nullptr, "unset"},
        {"one run however many jobs", 1, "8", nullptr, "unset"},
        {"three side by side", 3, "8", nullptr, share(3)},
        {"more jobs than cores", 3, "3", nullptr, share(3)},
        {"the user's choice kept", 3, "3", "5", "5"},
        {"the user's choice kept at one job", 2, "1", "0", "0"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"-u", "ROOTLITE_WORKERS"};
        if (c.preset) args.push_back(std::string("ROOTLITE_WORKERS=") + c.preset);
        const std::string fake =
            fake_quindle(dir.path(), "fake", "echo \"${ROOTLITE_WORKERS-unset}\" > \"$run.workers\"\nexit 1");
        for (const std::string &a : {std::string(QUINDLE_CAMPAIGN), std::string("-q"), std::string("-j"),
                                     std::string(c.jobs), std::string("--quindle"), fake})
            args.push_back(a);
        for (int i = 0; i < c.runs; ++i) {
            args.push_back(dir.file("r" + std::to_string(i) + ".orv"));
            ASSERT_GT(make_run(args.back(), 5, 20 + i), 0);
        }
        EXPECT_EQ(run_program("/usr/bin/env", args).status, 1) << c.label;
        for (int i = 0; i < c.runs; ++i) {
            std::ifstream in(dir.file("r" + std::to_string(i) + ".orv.workers"));
            std::string got;
            std::getline(in, got);
            EXPECT_EQ(got, c.want) << c.label << ", run " << i << ", " << cores << " cores";
        }
    }
}

// The last run, started when the one beside it is nearly done (by the pace of the first to
// end), shares the cores with none: it keeps Quindle's own count, more than the share the
// first two got. The real Quindle converts, behind a wrapper that notes what it was told.
TEST(CampaignOutput, TheLastRunGetsTheCoresTheOthersLeave) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cores = CPU_COUNT(&set);
    TempDir dir;
    const std::string wrapper = fake_quindle(
        dir.path(), "noting", "echo \"${ROOTLITE_WORKERS-unset}\" > \"$run.workers\"\nexec " +
                                  std::string(QUINDLE_TOOL) + " \"$@\"");
    std::vector<std::string> args = {"-u", "ROOTLITE_WORKERS", QUINDLE_CAMPAIGN, "-q", "-j", "2", "--quindle", wrapper};
    for (int i = 0; i < 3; ++i) {
        args.push_back(dir.file("r" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(args.back(), 20000, 70 + i), 0);
    }
    const ProgramResult r = run_program("/usr/bin/env", args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string half = std::to_string(std::min(10L, std::lround(cores / 2.0)));
    const char *want[] = {half.c_str(), half.c_str(), "unset"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_text(dir.file("r" + std::to_string(i) + ".orv.workers")), std::string(want[i]) + "\n")
            << "run " << i << ", " << cores << " cores";
        EXPECT_EQ(root_sound(dir.file("RootFiles/r" + std::to_string(i) + ".root"), 20000), "") << "run " << i;
    }
}

TEST(CampaignOutput, SameFilesWhateverTheParallelism) {
    TempDir dir;
    std::vector<std::string> runs;
    for (int i = 0; i < 10; ++i) {
        runs.push_back(dir.file("r" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(runs.back(), 150 + 40 * i, 50 + i), 0);
    }
    std::vector<std::string> one = {"-q", "-j", "1"}, eight = {"-q", "-j", "8", "--force"};
    one.insert(one.end(), runs.begin(), runs.end());
    eight.insert(eight.end(), runs.begin(), runs.end());
    ASSERT_EQ(run_campaign(one).status, 0);
    ASSERT_EQ(run_program("/bin/cp", {"-a", dir.file("RootFiles"), dir.file("serial")}).status, 0);
    ASSERT_EQ(run_campaign(eight).status, 0);
    for (int i = 0; i < 10; ++i) {
        const std::string name = "/r" + std::to_string(i) + ".root";
        EXPECT_EQ(root_same(dir.file("serial") + name, dir.file("RootFiles") + name), "") << name;
    }
    // The comparison sees a change: another run, and a single byte of a payload.
    EXPECT_NE(root_same(dir.file("serial/r0.root"), dir.file("serial/r1.root")), "");
    std::vector<unsigned char> b = read_file(dir.file("serial/r2.root"));
    b[b.size() / 2] ^= 1;
    ASSERT_TRUE(write_file(dir.file("flipped.root"), b));
    EXPECT_NE(root_same(dir.file("serial/r2.root"), dir.file("flipped.root")).find("differs, in the record"),
              std::string::npos);
}

TEST(CampaignSignals, TerminatedCampaignEndsItsConversionsAndKeepsGoodFiles) {
    TempDir dir;
    std::vector<std::string> args = {"--json", "--force", "-j", "2", "--quindle",
                                      fake_quindle(dir.path(), "slow",
                                                   "t=\"${out%/*}/.$base.x.part\"; echo partial > \"$t\"\n"
                                                   "trap 'rm -f \"$t\"; kill $!; exit 143' TERM\n"
                                                   "sleep 60 & wait")};
    for (int i = 0; i < 4; ++i) {
        const std::string run = dir.file("s" + std::to_string(i) + ".orv");
        ASSERT_GT(make_run(run, 20, 80 + i), 0);
        args.push_back(run);
    }
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("s0.orv")}).status, 0);
    const std::vector<unsigned char> good = read_file(dir.file("RootFiles/s0.root"));
    const std::string outFile = dir.file("campaign.out");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        std::vector<char *> argv = {const_cast<char *>(QUINDLE_CAMPAIGN)};
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(QUINDLE_CAMPAIGN, argv.data());
        _exit(127);
    }
    // Both stand-ins started: two partial files beside the final names.
    for (int i = 0; i < 100 && !(exists(dir.file("RootFiles/.s0.orv.x.part")) && exists(dir.file("RootFiles/.s1.orv.x.part"))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << "interrupted, not failed";
    std::ifstream in(outFile);
    const std::vector<JsonRow> rows =
        parse_rows(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_EQ(rows.size(), 4u);
    const char *reasons[] = {"interrupted", "interrupted", "not started: interrupted",
                             "not started: interrupted"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].at("status"), "failed");
        EXPECT_EQ(rows[i].at("reason"), reasons[i]) << i;
    }
    EXPECT_EQ(read_file(dir.file("RootFiles/s0.root")), good);
    EXPECT_EQ(TempDir::entries(dir.file("RootFiles")), 1u) << "the stand-ins' partial files are gone";
}

TEST(CampaignProgress, OneLineOnATerminalOnly) {
    TempDir dir;
    std::vector<std::string> args = {"-j", "2"};
    for (int i = 0; i < 3; ++i) {
        args.push_back(dir.file("p" + std::to_string(i) + ".orv"));
        ASSERT_GT(make_run(args.back(), 20, 30 + i), 0);
    }
    const ProgramResult plain = run_campaign(args);
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "") << "no progress when standard error is not a terminal";

    args.insert(args.begin(), "--force");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        std::vector<char *> argv = {const_cast<char *>(QUINDLE_CAMPAIGN)};
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(QUINDLE_CAMPAIGN, argv.data());
        _exit(127);
    }
    std::string terminal;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        terminal.append(buf, static_cast<size_t>(n));
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_NE(terminal.find("\r0/3 runs: 0 converted, 0 skipped, 0 failed, 0 running"), std::string::npos)
        << terminal;
    EXPECT_NE(terminal.find("3/3 runs: 3 converted, 0 skipped, 0 failed, 0 running"), std::string::npos)
        << terminal;
    EXPECT_EQ(terminal.find('\n'), std::string::npos) << "one line, rewritten in place";
}

} // namespace

// A folder of twenty runs, two of them bad and one converted already, through the real
// quindle-campaign: JSON lines, table, exit status, what is left on disk, and a second call
// that converts nothing. Leaves the outputs and an expectation file for the JSROOT check.
#include "CampaignUtil.h"
#include "JsonOut.h"
#include "RootFileReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>

namespace {

const std::string kOut = std::string(QUINDLE_BINARY_DIR) + "/tests/campaign/folder";

std::set<std::string> listing(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

struct Expect {
    std::string status, reason;
    long long events = -1;
};

TEST(CampaignFolder, TwentyRunsTwoBadOneDone) {
    ASSERT_EQ(run_program("/bin/rm", {"-rf", kOut}).status, 0);
    ASSERT_EQ(run_program("/bin/mkdir", {"-p", kOut + "/runs"}).status, 0);
    const std::string runs = kOut + "/runs";
    std::map<std::string, Expect> want;
    for (int i = 1; i <= 18; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%02d.orv", i);
        const long long events = make_run(runs + "/" + name, 40 + 7 * i, 100 + i);
        ASSERT_GT(events, 0);
        want[runs + "/" + name] = {"converted", "", events};
    }
    {
        std::ofstream text(runs + "/notes.orv");
        text << "beam off from 14:00, HV 150 V\nswapped the cable of chip 1\n";
    }
    std::vector<unsigned char> whole = read_file(runs + "/run_01.orv");
    whole.resize(3000); // cut inside the header
    ASSERT_TRUE(write_file(runs + "/cut.orv", whole));
    want[runs + "/notes.orv"] = {"failed", "text file, not a run", -1};
    want[runs + "/cut.orv"] = {"failed", "shorter than a run header", -1};

    // run_05 converted by Quindle itself before the campaign.
    const std::string done = runs + "/RootFiles/run_05.root";
    set_mtime(runs + "/run_05.orv", 1700000000);
    ASSERT_EQ(run_program(QUINDLE_TOOL, {runs + "/run_05.orv"}).status, 0);
    const std::vector<unsigned char> doneBytes = read_file(done);
    const long long doneTime = mtime_ns(done);
    want[runs + "/run_05.orv"].status = "skipped";

    const ProgramResult first = run_campaign({"--json", "-j", "8", runs});
    EXPECT_EQ(first.status, 1) << first.err;
    const std::vector<JsonRow> rows = parse_rows(first.out);
    ASSERT_EQ(rows.size(), 20u) << first.out;
    std::string prev;
    for (const JsonRow &r : rows) {
        const std::string &run = r.at("run");
        EXPECT_LT(prev, run) << "rows in the order of the runs' paths";
        prev = run;
        ASSERT_TRUE(want.count(run)) << run;
        const Expect &w = want[run];
        EXPECT_EQ(r.at("status"), w.status) << run;
        EXPECT_EQ(r.at("reason"), w.reason) << run;
        EXPECT_EQ(r.at("events"), w.events < 0 ? "null" : std::to_string(w.events)) << run;
        std::string out = run.substr(0, run.rfind('/')) + "/RootFiles/" + run.substr(run.rfind('/') + 1);
        out.replace(out.size() - 4, 4, ".root");
        EXPECT_EQ(r.at("output"), out);
        if (w.status == "failed") {
            EXPECT_EQ(r.at("bytes"), "null") << run;
            EXPECT_FALSE(exists(out)) << run;
        } else {
            EXPECT_EQ(r.at("bytes"), std::to_string(file_size(out))) << run;
        }
    }
    EXPECT_EQ(read_file(done), doneBytes) << "the converted run was not converted again";
    EXPECT_EQ(mtime_ns(done), doneTime);

    // Exactly the 18 ROOT files, each sound for the independent reader: no temporary or
    // set-aside file left behind.
    const std::set<std::string> names = listing(runs + "/RootFiles");
    EXPECT_EQ(names.size(), 18u);
    JsonOut expect;
    expect.beginArray();
    for (const auto &kv : want) {
        if (kv.second.status == "failed") continue;
        std::string base = kv.first.substr(kv.first.rfind('/') + 1);
        base.replace(base.size() - 4, 4, ".root");
        EXPECT_TRUE(names.count(base)) << base;
        rootread::File f;
        ASSERT_TRUE(f.Open(runs + "/RootFiles/" + base)) << f.Error();
        EXPECT_EQ(rootread::Check(f), std::vector<std::string>()) << base;
        expect.beginObject().key("file").value(runs + "/RootFiles/" + base);
        expect.key("events").value(kv.second.events).endObject();
    }
    expect.endArray();
    ASSERT_TRUE(expect.save(kOut + "/expect.json"));

    // The second call: nothing to convert, the same table read by a person.
    std::map<std::string, long long> times;
    for (const std::string &n : names)
        times[n] = mtime_ns(runs + "/RootFiles/" + n);
    const ProgramResult second = run_campaign({"-j", "8", runs});
    EXPECT_EQ(second.status, 1);
    std::istringstream table(second.out);
    std::string header;
    std::getline(table, header);
    const size_t statusAt = header.find("status");
    ASSERT_NE(statusAt, std::string::npos) << second.out;
    EXPECT_EQ(header.substr(0, statusAt).find("run"), 0u);
    std::string line;
    size_t n = 0;
    while (std::getline(table, line) && n < 20) {
        std::istringstream cols(line);
        std::string run, events;
        cols >> run >> events;
        ASSERT_TRUE(want.count(run)) << line;
        const Expect &w = want[run];
        const std::string status = line.substr(statusAt);
        EXPECT_EQ(status, w.status == "failed" ? "failed: " + w.reason : "skipped") << line;
        EXPECT_EQ(events, w.events < 0 ? "-" : std::to_string(w.events)) << line;
        ++n;
    }
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(line.substr(0, 42), "20 runs: 0 converted, 18 skipped, 2 failed") << line;
    for (const std::string &name : names)
        EXPECT_EQ(mtime_ns(runs + "/RootFiles/" + name), times[name]) << name << " rewritten";

    // Quiet: no table, one line per failed run on standard error.
    const ProgramResult quiet = run_campaign({"--quiet", runs});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, runs + "/cut.orv: failed: shorter than a run header\n" + runs +
                             "/notes.orv: failed: text file, not a run\n");
}

} // namespace

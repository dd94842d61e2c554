// Compression on worker threads: the file is the same whatever their number, each block still
// inflates with zlib, and the number follows the setting, the environment, the CPU affinity
// and a cgroup's CPU quota.

#include "OrvGen.h"
#include "RootFileReader.h"
#include "RunProgram.h"
#include "SameFile.h"
#include "TempDir.h"
#include "store/Workers.h"

#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A tree with the conversion's four kinds of branch, long enough for many baskets of each.
void write_tree(const std::string &path, int workers) {
    TFile::SetCompressionWorkers(workers);
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
    TFile::SetCompressionWorkers(-1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCompressionWorkers(), workers);
    int n = 0;
    double time = 0;
    std::string text;
    std::vector<unsigned short> adc(256);
    auto *t = new TTree("EventInfo", "EventInfo", 99);
    t->Branch("n", &n, 32000, 99);
    t->Branch("ADC", &adc, 32000, 99);
    t->Branch("TDCTime", &time, 32000, 99);
    t->Branch("Text", &text, 32000, 99);
    uint32_t x = 12345;
    for (int e = 0; e < 12000; ++e) {
        n = e + 1;
        for (auto &v : adc) {
            x = x * 1103515245u + 12345u;
            v = static_cast<unsigned short>(480 + (x >> 16) % 40);
        }
        time = 0.25 * (e % 97);
        text.assign(static_cast<size_t>(e % 300), static_cast<char>('a' + e % 26));
        t->Fill();
        if (e == 6000) t->Print(); // figures of baskets still being compressed
    }
    f->Write();
    f->Close();
    delete f;
}

} // namespace

TEST(Workers, SameFileForAnyNumberOfWorkers) {
    TDirectory::TContext ctx(gROOT);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Written under one name, then renamed: the file records its own name.
    const std::string path = dir.file("tree.root");
    const std::string single = dir.file("w0.root");
    write_tree(path, 0);
    ASSERT_EQ(std::rename(path.c_str(), single.c_str()), 0);
    rootread::File f;
    ASSERT_TRUE(f.Open(single));
    EXPECT_EQ(rootread::Check(f), std::vector<std::string>()) << "every payload inflates";
    for (int workers : {1, 2, 7}) {
        const std::string other = dir.file("w" + std::to_string(workers) + ".root");
        write_tree(path, workers);
        ASSERT_EQ(std::rename(path.c_str(), other.c_str()), 0);
        EXPECT_TRUE(same_file_but_dates(single, other)) << workers << " workers";
    }
}

TEST(Workers, ConversionTheSameWithAnyWorkersFromTheEnvironment) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    orvgen::Config cfg;
    cfg.events = 20000;
    cfg.seed = 8;
    ASSERT_EQ(orvgen::write_run(dir.file("run.orv"), cfg), 0);
    std::string first;
    for (const char *workers : {"0", "1", "2", "9"}) {
        // The same output path each time: the file records its own name.
        const ProgramResult r = run_program(QUINDLE_TOOL, {dir.file("run.orv")}, "",
                                            {"TZ=UTC", std::string("ROOTLITE_WORKERS=") + workers});
        ASSERT_EQ(r.status, 0);
        const std::string root = dir.file(std::string("run") + workers + ".root");
        ASSERT_EQ(std::rename(dir.file("RootFiles/run.root").c_str(), root.c_str()), 0);
        rootread::File f;
        ASSERT_TRUE(f.Open(root));
        EXPECT_EQ(rootread::Check(f), std::vector<std::string>()) << workers;
        if (first.empty())
            first = root;
        else
            EXPECT_TRUE(same_file_but_dates(first, root)) << workers << " workers";
    }
}

TEST(Workers, SameConversionRunAfterRunWithAnyWorkers) {
    // Many conversions of one run, the worker count changing from one to the next: every file
    // is the first one's, byte for byte but for the dates. A compressor that depended on what
    // a thread had done before would now and then write one basket differently.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    orvgen::Config cfg;
    cfg.events = 4000;
    cfg.seed = 21;
    ASSERT_EQ(orvgen::write_run(dir.file("run.orv"), cfg), 0);
    const char *workers[] = {"0", "1", "2", "3", "4", "6", "8", "15"};
    const std::string first = dir.file("first.root");
    int compared = 0;
    for (int k = 0; k < 24; ++k) {
        const char *w = workers[(k * 5) % 8]; // every count three times, in a changing order
        const ProgramResult r = run_program(QUINDLE_TOOL, {dir.file("run.orv")}, "",
                                            {"TZ=UTC", std::string("ROOTLITE_WORKERS=") + w});
        ASSERT_EQ(r.status, 0) << r.err;
        if (k == 0) {
            ASSERT_EQ(std::rename(dir.file("RootFiles/run.root").c_str(), first.c_str()), 0);
            rootread::File f;
            ASSERT_TRUE(f.Open(first));
            EXPECT_EQ(rootread::Check(f), std::vector<std::string>()) << "every payload inflates";
            continue;
        }
        EXPECT_TRUE(same_file_but_dates(first, dir.file("RootFiles/run.root")))
            << "conversion " << k << ", " << w << " workers";
        ++compared;
    }
    EXPECT_EQ(compared, 23);
}

TEST(Workers, CountRules) {
    const struct {
        const char *label;
        int cpus, setting;
        const char *env;
        int expect;
    } cases[] = {
        {"no CPU known: all on the writing thread", 0, -1, nullptr, 0},
        {"one CPU: all on the writing thread", 1, -1, nullptr, 0},
        {"two CPUs: a worker per CPU", 2, -1, nullptr, 2},
        {"four CPUs: a worker per CPU", 4, -1, nullptr, 4},
        {"five CPUs: one fewer than the CPUs", 5, -1, nullptr, 4},
        {"eight CPUs: one fewer than the CPUs", 8, -1, nullptr, 7},
        {"many CPUs: the measured limit", 15, -1, nullptr, rootlite::kMaxAutoWorkers},
        {"environment 0 forces one thread", 15, -1, "0", 0},
        {"environment asks for more than automatic", 4, -1, "8", 8},
        {"environment not a number: ignored", 15, -1, "two", rootlite::kMaxAutoWorkers},
        {"negative environment: ignored", 2, -1, "-3", 2},
        {"setting wins over the environment", 15, 0, "5", 0},
        {"setting bounded", 15, 1000, nullptr, rootlite::kMaxWorkers},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rootlite::ChooseWorkers(c.cpus, c.setting, c.env), c.expect) << c.label;

    const struct {
        const char *text;
        int cpus;
    } quotas[] = {{"max 100000\n", 0},   {"150000 100000\n", 2}, {"100000 100000", 1},
                  {"20000 100000", 1},   {"400000 50000", 8},   {"", 0},
                  {"garbage 100000", 0}, {"300000", 3}};
    for (const auto &q : quotas)
        EXPECT_EQ(rootlite::CpusFromCpuMax(q.text), q.cpus) << '"' << q.text << '"';
    EXPECT_EQ(rootlite::CpusFromCfs(-1, 100000), 0) << "cgroup v1 without a quota";
    EXPECT_EQ(rootlite::CpusFromCfs(250000, 100000), 3);
    EXPECT_EQ(rootlite::CgroupPathFromProc("12:cpu,cpuacct:/old\n0::/batch/job_17\n"),
              "/batch/job_17");
    EXPECT_EQ(rootlite::CgroupPathFromProc("12:cpu:/old\n"), "");
}

TEST(Workers, AffinityLimitsTheAutomaticCount) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "needs two CPUs";
    // In a child, so that this process keeps its CPUs.
    for (int allowed : {1, 2}) {
        const pid_t pid = fork();
        if (pid == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < allowed; ++c)
                if (CPU_ISSET(c, &all)) {
                    CPU_SET(c, &set);
                    ++taken;
                }
            unsetenv("ROOTLITE_WORKERS");
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(99);
            _exit(rootlite::UsableCpus() * 10 + rootlite::CompressionWorkers());
        }
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        const int workers = allowed == 1 ? 0 : 2; // none on one CPU, one per CPU on two
        EXPECT_EQ(WEXITSTATUS(st), allowed * 10 + workers) << allowed << " CPUs allowed";
    }
}

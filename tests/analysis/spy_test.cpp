// The spy display on generated runs whose clusters are known: its text, which events it
// shows, its canvas and histograms, and its handling of SIGINT.
#include "AsciiRoot.h"
#include "OrvGen.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TList.h"
#include "TROOT.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iomanip>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Clusters far above the cuts, so that every injected one is found; no dead or noisy strips.
orvgen::Config spy_run(long long events) {
    orvgen::Config cfg;
    cfg.seed = 7;
    cfg.events = events;
    cfg.ped_mean = 300.0;
    cfg.ped_spread = 10.0;
    cfg.noise_min = 1.5;
    cfg.noise_max = 2.5;
    cfg.cm_sigma = 4.0;
    cfg.landau_mpv = 400.0;
    cfg.landau_width = 5.0;
    cfg.n_dead = 0;
    cfg.n_noisy = 0;
    return cfg;
}

struct GenRun {
    TempDir dir;
    std::string path, ped;
    std::vector<orvgen::EventTruth> events;
    explicit GenRun(const orvgen::Config &cfg) {
        path = dir.file("run.orv");
        ped = dir.file("ped.txt");
        orvgen::RunTruth truth;
        orvgen::write_run(path, cfg, &truth, [&](const orvgen::EventTruth &e) { events.push_back(e); });
        std::ofstream out(ped);
        out << std::setprecision(17);
        for (int c = 0; c < orvgen::kNChan; ++c)
            out << truth.ped[c] << '\t' << truth.noise[c] << '\n';
    }
};

// The event numbers of the summary, and the cluster centres of each.
std::vector<std::pair<int, std::set<int>>> parse_summary(const std::string &text) {
    std::vector<std::pair<int, std::set<int>>> out;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, std::regex("\\*\\*\\* Event (\\d+) \\*\\*\\*\\*\\*")))
            out.push_back({std::stoi(m[1]), {}});
        else if (std::regex_search(line, m, std::regex("^   chan: (\\d+) sig:")) && !out.empty())
            out.back().second.insert(std::stoi(m[1]));
    }
    return out;
}

std::set<int> centres(const orvgen::EventTruth &e) {
    std::set<int> s;
    for (const auto &c : e.clusters)
        s.insert(c.center);
    return s;
}

std::string run_spy(AsciiRoot &r, bool only_with_hits, int nevt) {
    StdoutCapture cap;
    cap.start();
    r.spy_data(only_with_hits, nevt);
    std::string text = cap.text();
    std::cout.unsetf(std::ios::fixed); // the display leaves fixed notation on, as it should
    std::cout << std::setprecision(6);
    return text;
}

// The next event the reader gives is truth event `index`.
void expect_next_event(AsciiRoot &r, const GenRun &run, size_t index) {
    ASSERT_EQ(r.read_event(), 0);
    ASSERT_LT(index, run.events.size());
    for (int c = 0; c < orvgen::kNChan; ++c)
        ASSERT_EQ(r.data(c), run.events[index].adc[c]) << "channel " << c;
}

int g_previous_calls = 0;
void previous_handler(int) {
    ++g_previous_calls;
}

// Presses the interrupt key while the reader passes a check point block.
class Interrupting : public AsciiRoot {
  public:
    using AsciiRoot::AsciiRoot;
    void check_point(int, const char *) override { std::raise(SIGINT); }
};

class Spy : public testing::Test {
  protected:
    void SetUp() override {
        gROOT->SetBatch(kTRUE);
        delete gROOT->FindObject("cnvs");
    }
};

} // namespace

TEST_F(Spy, SummaryTextIsExactlyTheGoldenOne) {
    // Regenerate with: QUINDLE_WRITE_GOLDEN=1 ./analysis_tests --gtest_filter=Spy.Summary*
    GenRun run(spy_run(12));
    AsciiRoot r(run.path.c_str(), run.ped.c_str());
    const std::string text = run_spy(r, false, 4);
    const std::string golden = std::string(QUINDLE_SOURCE_DIR) + "/tests/analysis/golden/spy_summary.txt";
    if (std::getenv("QUINDLE_WRITE_GOLDEN")) std::ofstream(golden) << text;
    std::ifstream in(golden);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str());
    // Independently of the golden file: events 0 ... 3 with the injected cluster centres.
    const auto shown = parse_summary(text);
    ASSERT_EQ(shown.size(), 4u);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(shown[e].first, e);
        EXPECT_EQ(shown[e].second, centres(run.events[e])) << "event " << e;
    }
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n"); // the final empty line
}

TEST_F(Spy, OnlyEventsWithClustersAreShownAndNumbersHaveGaps) {
    GenRun run(spy_run(40));
    AsciiRoot r(run.path.c_str(), run.ped.c_str());
    const auto shown = parse_summary(run_spy(r, true, 1000));
    std::vector<int> want, got;
    for (const auto &e : run.events)
        if (!e.user_data && !e.clusters.empty()) want.push_back(static_cast<int>(e.index));
    for (const auto &s : shown) {
        got.push_back(s.first);
        EXPECT_EQ(s.second, centres(run.events[s.first])) << "event " << s.first;
    }
    EXPECT_EQ(got, want);
    ASSERT_LT(want.size(), run.events.size()); // the run has events without clusters: gaps
}

TEST_F(Spy, NoEventsToShowStillMakesTheDisplayAndConsumesOneEvent) {
    GenRun run(spy_run(10));
    for (int nevt : {0, -3}) {
        SCOPED_TRACE(nevt);
        AsciiRoot r(run.path.c_str(), run.ped.c_str());
        EXPECT_EQ(run_spy(r, false, nevt), "\n");
        auto *cnvs = dynamic_cast<TCanvas *>(gROOT->FindObject("cnvs"));
        ASSERT_NE(cnvs, nullptr);
        EXPECT_EQ(cnvs->GetWw(), 700u);
        EXPECT_EQ(cnvs->GetWh(), 800u);
        auto *h = dynamic_cast<TH1 *>(gROOT->FindObject("hcmmd0"));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->GetEntries(), 0);
        expect_next_event(r, run, 1);
    }
}

TEST_F(Spy, SecondCallReusesTheCanvasWithFreshHistograms) {
    GenRun run(spy_run(10));
    AsciiRoot r(run.path.c_str(), run.ped.c_str());
    run_spy(r, false, 3);
    auto *first = gROOT->FindObject("cnvs");
    auto *cm = dynamic_cast<TH1 *>(gROOT->FindObject("hcmmd0"));
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->GetEntries(), 3 * 128);
    const auto shown = parse_summary(run_spy(r, false, 2));
    auto *cnvs = dynamic_cast<TCanvas *>(gROOT->FindObject("cnvs"));
    EXPECT_EQ(cnvs, first);
    int named = 0;
    for (TObject *c : *gROOT->GetListOfCanvases())
        named += std::string(c->GetName()) == "cnvs";
    EXPECT_EQ(named, 1);
    // Numbering starts again at 0 for the events read on (3 was consumed by the first call).
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, 0);
    EXPECT_EQ(shown[0].second, centres(run.events[4]));
    cm = dynamic_cast<TH1 *>(gROOT->FindObject("hcmmd0"));
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->GetEntries(), 2 * 128);
    // Six pads, pad k holding the k-th histogram of the display.
    const char *names[] = {"hsignal", "helec", "hraw", "hrawc", "hcmmd0", "hcmmd1"};
    for (int k = 1; k <= 6; ++k) {
        TVirtualPad *pad = cnvs->GetPad(k);
        ASSERT_NE(pad, nullptr);
        TObject *drawn = pad->GetListOfPrimitives()->FindObject(names[k - 1]);
        EXPECT_EQ(drawn, gROOT->FindObject(names[k - 1])) << names[k - 1];
    }
    EXPECT_EQ(cnvs->GetPad(7), nullptr);
}

TEST_F(Spy, InterruptEndsTheLoopAfterTheNextReadAndRestoresTheHandler) {
    orvgen::Config cfg = spy_run(30);
    cfg.checkpoint_every = 5; // read with event 5: SIGINT arrives between events 4 and 5
    GenRun run(cfg);
    Interrupting r(run.path.c_str(), run.ped.c_str());
    g_previous_calls = 0;
    std::signal(SIGINT, previous_handler);
    const auto shown = parse_summary(run_spy(r, false, 1000));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.back().first, 4);
    EXPECT_EQ(_A_do_run, 1);
    expect_next_event(r, run, 6); // event 5 was read, not shown
    // The handler from before the call is back, and SIGINT reaches it.
    std::raise(SIGINT);
    EXPECT_EQ(g_previous_calls, 1);
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), &previous_handler);
}

TEST_F(Spy, WithoutDataFileNothingHappens) {
    AsciiRoot r;
    std::signal(SIGINT, previous_handler);
    EXPECT_EQ(run_spy(r, false, 5), "");
    EXPECT_EQ(gROOT->FindObject("cnvs"), nullptr);
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), &previous_handler);
}

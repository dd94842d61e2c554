// Converted runs merged: every histogram of the merged file is the sum of the runs' own (added
// here cell by cell from the runs as rootlite reads them), and the trees hold every run's
// entries in the order of the runs; the independent inspector reads the same sums.

#include "OrvGen.h"
#include "RunProgram.h"
#include "TempDir.h"

#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The "entries N" and the cells of a histogram as quindle-rootinspect reports them.
bool inspectorFacts(const std::string &file, const std::string &name, double &entries,
                    std::vector<double> &array) {
    const ProgramResult r = run_program(std::string(QUINDLE_BINARY_DIR) + "/quindle-rootinspect",
                                        {"--facts=hist", file, name});
    if (r.status != 0) return false;
    const size_t e = r.out.find("entries ");
    const size_t a = r.out.find("_array[");
    if (e == std::string::npos || a == std::string::npos) return false;
    entries = std::strtod(r.out.c_str() + e + 8, nullptr);
    array.clear();
    const char *p = r.out.c_str() + r.out.find('{', a) + 1;
    while (*p && *p != '}') {
        char *end = nullptr;
        array.push_back(std::strtod(p, &end));
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    return true;
}

} // namespace

TEST(MergeRuns, ConvertedRunsSumAndConcatenate) {
    TempDir dir;
    const int kRuns = 6;
    std::vector<std::string> roots;
    for (int i = 0; i < kRuns; ++i) {
        orvgen::Config c;
        c.seed = 100 + static_cast<unsigned>(i);
        c.events = 150 + 40 * i;
        const std::string orv = dir.file("run" + std::to_string(i) + ".orv");
        ASSERT_EQ(orvgen::write_run(orv, c), 0);
        const ProgramResult r = run_program(QUINDLE_TOOL, {orv});
        ASSERT_EQ(r.status, 0) << r.err;
        roots.push_back(dir.file("RootFiles/run" + std::to_string(i) + ".root"));
    }
    const std::string out = dir.file("merged.root");
    std::vector<std::string> args{out};
    args.insert(args.end(), roots.begin(), roots.end());
    const ProgramResult r = run_program(std::string(QUINDLE_BINARY_DIR) + "/quindle-merge", args);
    ASSERT_EQ(r.status, 0) << r.err;

    TFile merged(out.c_str());
    ASSERT_TRUE(merged.IsOpen());
    std::vector<std::unique_ptr<TFile>> runs;
    for (const std::string &p : roots) runs.emplace_back(new TFile(p.c_str()));

    // Every histogram: cells, errors, entries and running sums added by hand.
    int histograms = 0;
    for (TObject *o : *merged.GetListOfKeys()) {
        const TKey *k = static_cast<const TKey *>(o);
        const std::string cls = k->GetClassName();
        if (cls.rfind("TH", 0) != 0) continue;
        SCOPED_TRACE(k->GetName());
        TH1 *m = nullptr;
        merged.GetObject(k->GetName(), m);
        ASSERT_NE(m, nullptr);
        const bool isFloat = cls == "TH1F" || cls == "TH2F";
        std::vector<double> sum(static_cast<size_t>(m->GetNcells()), 0), err2(sum.size(), 0);
        double entries = 0, stats[TH1::kNstat] = {0};
        bool errors = false; // a run keeps fSumw2: the sum does; else errors are sqrt(contents)
        for (auto &run : runs) {
            TH1 *h = nullptr;
            run->GetObject(k->GetName(), h);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(h->GetNcells(), m->GetNcells());
            errors = errors || h->GetSumw2N() > 0;
            for (Int_t c = 0; c < h->GetNcells(); ++c) {
                const double v = h->GetBinContent(c);
                if (v == 0) continue;
                // Float cells add up in float, as they do in ROOT.
                double &cell = sum[static_cast<size_t>(c)];
                cell = isFloat ? static_cast<double>(static_cast<float>(cell + v)) : cell + v;
                err2[static_cast<size_t>(c)] += h->GetBinError(c) * h->GetBinError(c);
            }
            entries += h->GetEntries();
            Double_t s[TH1::kNstat] = {0};
            h->GetStats(s);
            for (int i = 0; i < TH1::kNstat; ++i) stats[i] += s[i];
            delete h;
        }
        for (Int_t c = 0; c < m->GetNcells(); ++c) {
            if (sum[static_cast<size_t>(c)] == 0 && m->GetBinContent(c) == 0) continue;
            ASSERT_DOUBLE_EQ(m->GetBinContent(c), sum[static_cast<size_t>(c)]) << "cell " << c;
            const double e2 = errors ? err2[static_cast<size_t>(c)] : std::fabs(sum[static_cast<size_t>(c)]);
            ASSERT_NEAR(m->GetBinError(c) * m->GetBinError(c), e2, 1e-9 * (1 + e2)) << "cell " << c;
        }
        EXPECT_DOUBLE_EQ(m->GetEntries(), entries);
        Double_t s[TH1::kNstat] = {0};
        m->GetStats(s);
        for (int i = 0; i < TH1::kNstat; ++i)
            EXPECT_NEAR(s[i], stats[i], 1e-9 * (1 + std::fabs(stats[i]))) << "stat " << i;
        delete m;
        ++histograms;
    }
    EXPECT_EQ(histograms, 256 + 1 + 7);

    // The trees: each run's entries in turn, values as the run holds them.
    for (const char *name : {"EventInfo", "Header"}) {
        SCOPED_TRACE(name);
        TTree *t = nullptr;
        merged.GetObject(name, t);
        ASSERT_NE(t, nullptr);
        std::vector<TTree *> parts;
        Long64_t total = 0;
        for (auto &run : runs) {
            TTree *p = nullptr;
            run->GetObject(name, p);
            ASSERT_NE(p, nullptr);
            parts.push_back(p);
            total += p->GetEntries();
        }
        ASSERT_EQ(t->GetEntries(), total);
        if (std::string(name) == "EventInfo") {
            Int_t n = 0, pn = 0;
            std::vector<unsigned short> *adc = nullptr, *padc = nullptr;
            t->SetBranchAddress("n", &n);
            t->SetBranchAddress("ADC", &adc);
            Long64_t g = 0;
            for (TTree *p : parts) {
                p->SetBranchAddress("n", &pn);
                p->SetBranchAddress("ADC", &padc);
                for (Long64_t e = 0; e < p->GetEntries(); ++e, ++g) {
                    ASSERT_GT(t->GetEntry(g), 0);
                    ASSERT_GT(p->GetEntry(e), 0);
                    ASSERT_EQ(n, pn) << g;
                    ASSERT_EQ(*adc, *padc) << g;
                }
            }
            delete adc;
            delete padc;
        }
    }
    merged.Close();

    // The independent inspector: the TDC histogram's cells and entries are the runs' summed.
    double entries = 0, e = 0;
    std::vector<double> want, one, got;
    for (const std::string &p : roots) {
        ASSERT_TRUE(inspectorFacts(p, "histo_TDC", e, one));
        entries += e;
        if (want.empty()) want.assign(one.size(), 0);
        ASSERT_EQ(one.size(), want.size());
        for (size_t c = 0; c < one.size(); ++c) want[c] += one[c];
    }
    ASSERT_TRUE(inspectorFacts(out, "histo_TDC", e, got));
    EXPECT_EQ(e, entries);
    EXPECT_EQ(got, want);
    const ProgramResult inspect = run_program(std::string(QUINDLE_BINARY_DIR) + "/quindle-rootinspect", {out});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("structure: ok"), std::string::npos);
}

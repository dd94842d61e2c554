// A TH2D whose cells are kept sparse is the same histogram as one with plain cells: every cell
// bit for bit (-0.0 and fills that cancel included), its statistics, and its bytes on file; it
// turns plain when it fills up or its array is asked for, without losing a value.

#include "RootFileReader.h"
#include "TempDir.h"
#include "base/SparseCells.h"

#include "TFile.h"
#include "TH2.h"
#include "TProfile2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kNx = 1000, kNy = 200;

TH2D *book(const char *name) {
    return new TH2D(name, "cells", kNx, -0.5, kNx - 0.5, kNy, 399.5, 600.5);
}

uint64_t bits(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u;
}

// Every cell and statistic of a and b, bit for bit.
void expect_same(const TH2D &a, const TH2D &b) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    int differ = 0;
    for (int i = 0; i < a.GetSize(); ++i)
        differ += bits(a.GetBinContent(i)) != bits(b.GetBinContent(i));
    EXPECT_EQ(differ, 0) << "cells differ";
    double sa[7], sb[7];
    a.GetStats(sa);
    b.GetStats(sb);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bits(sa[i]), bits(sb[i])) << "statistic " << i;
    EXPECT_EQ(a.GetEntries(), b.GetEntries());
    EXPECT_EQ(bits(a.GetSum()), bits(b.GetSum()));
}

std::vector<uint8_t> payload(const std::string &path, const char *name) {
    rootread::File f;
    std::vector<uint8_t> out;
    std::string err;
    if (!f.Open(path)) {
        ADD_FAILURE() << path;
        return out;
    }
    const rootread::Key *k = f.FindKey(name, 1);
    if (!k || !f.Payload(*k, out, err)) ADD_FAILURE() << name << ": " << err;
    return out;
}

struct Case {
    const char *what;
    std::function<void(TH2D &)> fill;
};

} // namespace

TEST(SparseCells, SameHistogramAndBytesAsPlainCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a conversion's fills, flows included",
         [](TH2D &h) {
             for (int e = 0; e < 3000; ++e)
                 h.Fill(e, 480 + (e * 7919) % 41 + (e % 97 == 0 ? 300 : 0));
         }},
        {"weights that cancel, and not a number",
         [=](TH2D &h) {
             h.Fill(10, 500, 2.5);
             h.Fill(10, 500, -2.5);
             h.Fill(11, 501, 0.1);
             h.Fill(11, 501, 0.2);
             h.Fill(nan, 500);
             h.Fill(12, nan);
         }},
        {"contents set by hand: -0.0, a set then cleared, the smallest double",
         [](TH2D &h) {
             h.Fill(3, 450);
             h.SetBinContent(h.GetBin(5, 5), -0.0);
             h.SetBinContent(h.GetBin(6, 6), 4);
             h.SetBinContent(h.GetBin(6, 6), 0);
             h.SetBinContent(h.GetBin(kNx + 1, kNy + 1), 5e-324);
         }},
        {"reset, then filled again",
         [](TH2D &h) {
             h.Fill(1, 410);
             h.Reset();
             h.Fill(2, 420);
             h.Fill(2, 420);
         }},
        {"nothing", [](TH2D &) {}},
    };
    TH1::AddDirectory(kFALSE);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_TRUE(tmp.ok());
        std::unique_ptr<TH2D> plain(book("h")), sparse(book("h"));
        sparse->KeepSparse();
        ASSERT_TRUE(sparse->IsSparse());
        c.fill(*plain);
        c.fill(*sparse);
        EXPECT_TRUE(sparse->IsSparse()) << "few cells: kept sparse";
        expect_same(*plain, *sparse);
        for (auto *h : {plain.get(), sparse.get()}) {
            const std::string path = tmp.file(h == plain.get() ? "plain.root" : "sparse.root");
            std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "RECREATE"));
            ASSERT_TRUE(f && !f->IsZombie());
            h->Write();
            f->Close();
        }
        EXPECT_TRUE(payload(tmp.file("plain.root"), "h") == payload(tmp.file("sparse.root"), "h"));
        EXPECT_TRUE(sparse->IsSparse()) << "writing keeps it sparse";
    }
    TH1::AddDirectory(kTRUE);
}

TEST(SparseCells, TurnsPlainWithEveryValueKept) {
    const int most = (kNx + 2) * (kNy + 2) / TArrayD::kSparseMost;
    const struct {
        const char *what;
        bool extra; // one cell more than a sparse array keeps
        std::function<void(TH2D &)> use;
        bool plain; // afterwards
    } cases[] = {
        {"filled beyond one cell in 16", true, [](TH2D &) {}, true},
        {"filled to one cell in 16", false, [](TH2D &) {}, false},
        {"its array asked for", false, [](TH2D &h) { EXPECT_EQ(h.GetArray()[3], 4); }, true},
        {"a cell through operator[]", false, [](TH2D &h) { h[4] += 1; }, true},
        {"copied", false, [](TH2D &h) { const TArrayD copy(h); static_cast<TArrayD &>(h) = copy; }, false},
        {"grown", false, [](TH2D &h) { h.TArrayD::Set(h.GetSize() + 10); }, true},
        {"reset", false, [](TH2D &h) { h.Reset(); }, false},
    };
    TH1::AddDirectory(kFALSE);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TH2D> plain(book("p")), sparse(book("s"));
        sparse->KeepSparse();
        for (TH2D *h : {plain.get(), sparse.get()}) {
            for (int i = 0; i < most; ++i)
                h->SetBinContent(i, 1 + i % 5);
            if (c.extra) h->SetBinContent(most + 1, 9);
        }
        EXPECT_EQ(sparse->IsSparse(), !c.extra);
        c.use(*plain);
        c.use(*sparse);
        EXPECT_EQ(sparse->IsSparse(), !c.plain);
        for (int i = 0; i < std::min(plain->GetSize(), sparse->GetSize()); ++i)
            if (plain->At(i) != sparse->At(i)) {
                ADD_FAILURE() << "cell " << i << ": " << plain->At(i) << " and " << sparse->At(i);
                break;
            }
        EXPECT_EQ(plain->GetSize(), sparse->GetSize());
        EXPECT_EQ(bits(plain->GetSum()), bits(sparse->GetSum()));
    }
    // A profile reaches its cells itself: it stays plain.
    TProfile2D p("p2", "", 10, 0, 10, 10, 0, 10);
    p.KeepSparse();
    EXPECT_FALSE(p.IsSparse());
    p.Fill(1, 1, 5);
    EXPECT_EQ(p.GetBinContent(2, 2), 5);
    TH1::AddDirectory(kTRUE);
}

TEST(SparseCells, KeptAfterFillsWithEveryValue) {
    TH1::AddDirectory(kFALSE);
    const int cells = (kNx + 2) * (kNy + 2);
    const struct {
        const char *what;
        std::vector<int> at; // cells set before the cells are kept sparse
        bool sparse;
    } cases[] = {
        {"nothing set", {}, true},
        {"the first and the last cell, one every 40 KB", {0, 5000, 10000, 150000, cells - 1}, true},
        {"one in 16 and one more", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TH2D> plain(book("p")), h(book("h"));
        std::vector<int> at = c.at;
        if (!c.sparse)
            for (int i = 0; i <= cells / TArrayD::kSparseMost; ++i)
                at.push_back(i * 7 % cells);
        for (TH2D *x : {plain.get(), h.get()})
            for (int i : at)
                x->SetBinContent(i, 1 + i % 3);
        h->KeepSparse();
        EXPECT_EQ(h->IsSparse(), c.sparse);
        int differ = 0;
        for (int i = 0; i < cells; ++i)
            differ += bits(plain->GetBinContent(i)) != bits(h->GetBinContent(i));
        EXPECT_EQ(differ, 0);
    }
    TH1::AddDirectory(kTRUE);
}

TEST(SparseCells, TableAgreesWithAMapThroughSetsAndErases) {
    // Many cells sharing home slots and runs that wrap past the table's end: an erase must
    // leave every other cell reachable. Indices from a small range or spread out, as fills of
    // neighbouring cells or of a whole histogram give them.
    const struct {
        const char *label;
        uint32_t range;
        int ops;
    } cases[] = {{"600 indices, table nearly half full", 600, 20000},
                 {"40 indices, long runs of collisions", 40, 5000},
                 {"indices over the whole int range", 0x7FFFFFFFu, 20000}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label);
        rootlite::SparseCells<double> cells;
        std::map<Int_t, double> model;
        uint64_t state = 12345;
        auto next = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<uint32_t>(state >> 33);
        };
        std::vector<Int_t> used;
        for (int op = 0; op < k.ops; ++op) {
            const Int_t i = used.empty() || next() % 3 ? static_cast<Int_t>(next() % k.range)
                                                      : used[next() % used.size()];
            if (next() % 4 == 0 || model.size() > 500) {
                cells.erase(i);
                model.erase(i);
            } else {
                cells.set(i, op + 0.5);
                model[i] = op + 0.5;
                used.push_back(i);
            }
            if (op % 997 != 0 && op != k.ops - 1) continue;
            ASSERT_EQ(cells.size(), model.size()) << "after op " << op;
            int wrong = 0;
            for (Int_t u : used) {
                const double *p = cells.find(u);
                const auto m = model.find(u);
                wrong += (p == nullptr) != (m == model.end()) || (p && *p != m->second);
            }
            std::map<Int_t, double> listed;
            cells.each([&](Int_t i2, double v) { listed[i2] = v; });
            ASSERT_EQ(wrong, 0) << "after op " << op;
            ASSERT_TRUE(listed == model) << "after op " << op;
        }
    }
}

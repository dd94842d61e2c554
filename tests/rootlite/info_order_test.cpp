// The StreamerInfo list in ROOT's order: ROOT numbers each TStreamerInfo when it makes it while
// streaming the objects (a class written member-wise, then its bases; the class of a null
// pointer, then every class it names, recursively; a collection branch's class with the
// branch) and lists a file's infos by that number. The record is held against ROOT-written
// files byte for byte where the reference set has the same classes in the same versions, and
// against the order by name elsewhere.

#include "InfoCompare.h"
#include "InfoRecordFacts.h"
#include "RootFileReader.h"
#include "TempDir.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH1I.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TObjString.h"
#include "TParameter.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Record {
    std::vector<uint8_t> payload;
    std::vector<std::string> classes;
    size_t rules = 0;
};

// Writes what make() creates into a fresh file and reads its StreamerInfo record back.
void recordOf(const std::string &path, const std::function<void()> &make, Record &out) {
    rootread::File r;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen(path, make, r));
    std::string err;
    rootread::Key k;
    ASSERT_TRUE(r.ReadKey(r.GetHeader().seekInfo, k, err)) << err;
    ASSERT_TRUE(r.Payload(k, out.payload, err)) << err;
    std::vector<rootread::StreamerInfo> infos;
    std::vector<std::string> rules;
    ASSERT_TRUE(r.StreamerInfos(infos, rules, err)) << err;
    for (const auto &si : infos)
        out.classes.push_back(si.name);
    out.rules = rules.size();
}

const reference::RecordFact &fact(const std::string &file) {
    for (const auto &f : reference::StreamerInfoRecords())
        if (f.file == file) return f;
    static const reference::RecordFact none{"", 0, 0, 0, {}};
    ADD_FAILURE() << "no record fact for " << file;
    return none;
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const auto &n : v)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

// The tree of uproot-vectorVectorDouble.root, with the one collection rootlite writes.
void vectorTree() {
    static std::vector<double> v;
    auto *t = new TTree("t", "t");
    t->Branch("x", &v);
    v = {1, 2};
    t->Fill();
}

} // namespace

TEST(InfoOrder, RecordsAreRootsWhereTheReferenceHoldsTheSameClasses) {
    struct Case {
        const char *label;
        const char *reference;
        std::function<void()> make;
        bool sameBytes; // false: the reference's classes are of other versions
        const char *renamedFrom, *renamedTo;
    };
    const Case cases[] = {
        {"TH1D, then TH1F (ROOT 6.08/06)", "gauss-h1.root",
         [] {
             new TH1D("h1d", "h1d", 10, -4, 4);
             new TH1F("h1f", "h1f", 10, -4, 4);
         },
         true, nullptr, nullptr},
        {"three TH1F (ROOT 6.08/04)", "uproot-histograms.root",
         [] {
             new TH1F("one", "", 10, 0, 1);
             new TH1F("two", "", 10, 0, 1);
             new TH1F("three", "", 10, 0, 1);
         },
         true, nullptr, nullptr},
        {"TProfile, then TProfile2D (ROOT 6.24/06)", "tprofile.root",
         [] {
             new TProfile("p1d", "", 10, 0, 1);
             new TProfile2D("p2d", "", 10, 0, 1, 10, 0, 1);
         },
         false, nullptr, nullptr},
        {"a tree with a collection branch (ROOT 6.08/04)", "uproot-vectorVectorDouble.root",
         vectorTree, false, "vector<vector<double> >", "vector<double>"},
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Record got;
        recordOf(dir.file(std::string(c.reference)), c.make, got);
        ASSERT_FALSE(HasFatalFailure());
        const reference::RecordFact &want = fact(c.reference);
        std::vector<std::string> classes;
        for (const char *n : want.classes)
            classes.push_back(c.renamedFrom && std::string(n) == c.renamedFrom ? c.renamedTo : n);
        EXPECT_EQ(joined(got.classes), joined(classes));
        EXPECT_EQ(got.rules, want.rules);
        if (!c.sameBytes) continue;
        EXPECT_EQ(got.payload.size(), want.length);
        EXPECT_EQ(crc32(0L, got.payload.data(), static_cast<uInt>(got.payload.size())),
                  want.crc32);
    }
}

// For the classes the reference set lacks, the order ROOT's rule gives: the object's class and
// its bases as it is streamed; the classes met through null pointers after them.
TEST(InfoOrder, EveryKindOfObjectListsItsInfosInRootsOrder) {
    struct Case {
        const char *label;
        std::function<void()> make;
        std::string classes;
    };
    // A histogram's bases, its axes, and the label list its axes point to (null).
    const std::string histTail = " TNamed TObject TAttLine TAttFill TAttMarker TAxis TAttAxis "
                                 "THashList TList TSeqCollection TCollection TString";
    const Case cases[] = {
        {"TH1I", [] { new TH1I("h", "", 2, 0, 1); }, "TH1I TH1" + histTail},
        {"TH2F, then TH2D: the second finds TH2 made",
         [] {
             new TH2F("a", "", 2, 0, 1, 2, 0, 1);
             new TH2D("b", "", 2, 0, 1, 2, 0, 1);
         },
         "TH2F TH2 TH1" + histTail + " TH2D"},
        // fHistogram is null: TH1F and its axes come from the walk, TString before THashList
        // (TAxis names fTimeFormat before fLabels).
        {"TGraph",
         [] {
             TGraph g(2);
             g.Write("g");
         },
         "TGraph TNamed TObject TAttLine TAttFill TAttMarker TH1F TH1 TAxis TAttAxis TString "
         "THashList TList TSeqCollection TCollection"},
        {"TGraphErrors",
         [] {
             TGraphErrors g(2);
             g.Write("g");
         },
         "TGraphErrors TGraph TNamed TObject TAttLine TAttFill TAttMarker TH1F TH1 TAxis "
         "TAttAxis TString THashList TList TSeqCollection TCollection"},
        // TObject's and TString's infos are never made for these: listed last.
        {"TObjString",
         [] {
             TObjString s("run 7");
             s.Write("note");
         },
         "TObjString TObject TString"},
        {"TParameter<double>, then TParameter<int>",
         [] {
             TParameter<double> p("bias", 150.0);
             p.Write();
             TParameter<int> q("chips", 2);
             q.Write();
         },
         "TParameter<double> TObject TParameter<int> TString"},
        {"a canvas with a histogram",
         [] {
             auto *c = new TCanvas("c", "c");
             (new TH1F("h", "", 2, 0, 1))->Draw();
             c->Write();
         },
         "TPad TVirtualPad TObject TAttLine TAttFill TAttPad TAttBBox2D TH1F TH1 TNamed "
         "TAttMarker TAxis TAttAxis THashList TList TSeqCollection TCollection TString "
         "TAttCanvas"},
        {"a histogram in a subdirectory",
         [] {
             gDirectory->mkdir("chip0")->cd();
             new TH1D("h", "", 2, 0, 1);
         },
         "TH1D TH1" + histTail},
        // The collections' infos are made with their branches, before the tree is written;
        // the leaves in branch order; TObjArray last, through TBranchRef's TRefTable.
        {"a tree with every branch kind",
         [] {
             static int n, arr[3], hits[4];
             static float x;
             static double d;
             static std::vector<int> vi;
             static std::vector<unsigned short> vu;
             static std::string s;
             auto *t = new TTree("t", "t");
             t->Branch("n", &n);
             t->Branch("vi", &vi);
             t->Branch("x", &x, "x/F");
             t->Branch("arr", arr, "arr[3]/I");
             t->Branch("hits", hits, "hits[n]/I");
             t->Branch("d", &d);
             t->Branch("s", &s);
             t->Branch("vu", &vu);
             n = 2;
             t->Fill();
         },
         "vector<int> vector<unsigned short> TTree TNamed TObject TAttLine TAttFill TAttMarker "
         "TBranch TLeafI TLeaf TBranchElement TLeafElement TLeafF TLeafD TList TSeqCollection "
         "TCollection TString TBranchRef TRefTable TObjArray"},
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Record got;
        recordOf(dir.file("kind" + std::to_string(i++) + ".root"), c.make, got);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(joined(got.classes), c.classes);
    }
}

// Each file counts on its own: what the process wrote before into another file does not move
// a class forward, so the same objects give the same record.
TEST(InfoOrder, EachFileIsOrderedAsIfItWereTheFirst) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    Record first, tree, again;
    auto hist = [] { new TH1F("one", "", 10, 0, 1); };
    recordOf(dir.file("first.root"), hist, first);
    recordOf(dir.file("tree.root"), vectorTree, tree);
    recordOf(dir.file("again.root"), hist, again);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(first.payload, again.payload);
    EXPECT_EQ(tree.classes.front(), "vector<double>");
}

// Trees held against real ROOT's: class descriptions, basket bytes and bookkeeping, Print's
// layout, and the cost of a Fill.

#include "AllocProbe.h"
#include "InfoCompare.h"
#include "ReferenceFacts.h"
#include "RootFileReader.h"
#include "TempDir.h"

#include "TClass.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct BasketRecord {
    rootread::Key key;
    int16_t version;
    int32_t bufferSize, nevBufSize, nevBuf, last;
    uint8_t flag;
    std::vector<uint8_t> payload;
};

std::vector<BasketRecord> basketsOf(const rootread::File &r, const std::string &branch) {
    std::vector<rootread::Key> records;
    std::string err;
    EXPECT_TRUE(r.Records(records, err)) << err;
    std::vector<BasketRecord> out;
    for (const rootread::Key &k : records) {
        if (k.className != "TBasket" || k.name != branch) continue;
        BasketRecord b{k, 0, 0, 0, 0, 0, 0, {}};
        rootread::Cursor c(r.Data(), r.Size(), static_cast<size_t>(k.at + k.headerLen));
        b.version = c.i16();
        b.bufferSize = c.i32();
        b.nevBufSize = c.i32();
        b.nevBuf = c.i32();
        b.last = c.i32();
        b.flag = c.u8();
        EXPECT_EQ(c.pos, static_cast<size_t>(k.at + k.keylen))
            << "the basket header closes the key";
        EXPECT_TRUE(r.Payload(k, b.payload, err)) << err;
        out.push_back(b);
    }
    return out;
}

std::string capture(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Tree, InfoRecordsMatchRoot) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("kinds.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    int i = 0;
    double d = 0;
    std::string s;
    std::vector<double> vd;
    std::vector<unsigned short> vu;
    auto *t = new TTree("t", "t");
    t->Branch("i", &i);
    t->Branch("d", &d);
    t->Branch("s", &s);
    t->Branch("vd", &vd);
    t->Branch("vu", &vu);
    t->Fill();
    f->Write();
    f->Close();
    delete f;

    rootread::File r;
    ASSERT_TRUE(r.Open(path)) << r.Error();
    EXPECT_TRUE(rootread::Check(r).empty());
    std::vector<rootread::StreamerInfo> infos;
    std::vector<std::string> rules;
    std::string err;
    ASSERT_TRUE(r.StreamerInfos(infos, rules, err)) << err;
    std::set<std::string> names;
    for (const auto &si : infos)
        names.insert(si.name);
    EXPECT_EQ(names,
              (std::set<std::string>{"TTree",        "TNamed",         "TObject",
                                     "TString",      "TAttLine",       "TAttFill",
                                     "TAttMarker",   "TObjArray",      "TSeqCollection",
                                     "TCollection",  "TList",          "TBranchRef",
                                     "TBranch",      "TRefTable",      "TLeafI",
                                     "TLeaf",        "TLeafD",         "TBranchElement",
                                     "TLeafElement", "vector<double>", "vector<unsigned short>"}));
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NE(rules[0].find("target=\"fDefaultEntryOffsetLen\""), std::string::npos);
    EXPECT_NE(rules[1].find("target=\"fNClusterRange\""), std::string::npos);

    for (const reference::InfoFact &fact : reference::TreeInfos()) {
        SCOPED_TRACE(fact.cls);
        const rootread::StreamerInfo *si = FindInfo(infos, fact.cls);
        ASSERT_NE(si, nullptr);
        EXPECT_EQ(si->version, fact.version);
        EXPECT_EQ(si->checksum, fact.checksum);
        ASSERT_EQ(si->elements.size(), fact.elements.size());
        for (size_t k = 0; k < fact.elements.size(); ++k)
            ExpectElement(si->elements[k], fact.elements[k]);
    }

    // The collections' records follow ROOT's for vector<int> (uproot-stl_containers.root):
    // version 6, the checksum of the name, one TStreamerSTL "This" element.
    struct Stl {
        const char *name, *element;
        unsigned checksum;
        int ctype;
    };
    for (const Stl &c : {Stl{"vector<double>", "Double_t", 0x100E4364, 8},
                         Stl{"vector<unsigned short>", "UShort_t", 0x8256A418, 12}}) {
        const rootread::StreamerInfo *si = FindInfo(infos, c.name);
        ASSERT_NE(si, nullptr) << c.name;
        EXPECT_EQ(si->version, 6);
        EXPECT_EQ(si->checksum, c.checksum);
        ASSERT_EQ(si->elements.size(), 1u);
        const rootread::Element &e = si->elements[0];
        EXPECT_EQ(e.cls, "TStreamerSTL");
        EXPECT_EQ(e.name, "This");
        EXPECT_EQ(e.title,
                  std::string("<") + c.element + "> Used to call the proper TStreamerInfo case");
        EXPECT_EQ(e.type, 500);
        EXPECT_EQ(e.size, 0);
        EXPECT_EQ(e.typeName, c.name);
        EXPECT_EQ(e.stlType, 1);
        EXPECT_EQ(e.ctype, c.ctype);
    }
}

TEST(Tree, BranchKindsAreThoseRootMakes) {
    TDirectory::TContext ctx(gROOT);
    int i = 0;
    double d = 0;
    std::string s;
    std::vector<double> vd;
    std::vector<unsigned short> vu;
    TTree t("kinds", "kinds", 99);
    TBranch *bi = t.Branch("i", &i, 32000, 99);
    TBranch *bd = t.Branch("d", &d, 32000, 99);
    auto *bs = dynamic_cast<TBranchElement *>(t.Branch("s", &s, 32000, 99));
    auto *bv = dynamic_cast<TBranchElement *>(t.Branch("vd", &vd, 32000, 99));
    auto *bu = dynamic_cast<TBranchElement *>(t.Branch("vu", &vu, 32000, 99));
    ASSERT_TRUE(bi && bd && bs && bv && bu);
    EXPECT_STREQ(bi->IsA()->GetName(), "TBranch");
    EXPECT_STREQ(bi->GetTitle(), "i/I");
    EXPECT_STREQ(bd->GetTitle(), "d/D");
    EXPECT_STREQ(bi->GetListOfLeaves()->At(0)->ClassName(), "TLeafI");
    EXPECT_STREQ(bd->GetListOfLeaves()->At(0)->ClassName(), "TLeafD");
    EXPECT_EQ(bi->GetEntryOffsetLen(), 0) << "fixed-size entries need no offsets";
    EXPECT_EQ(bi->GetSplitLevel(), 0);
    struct Element {
        TBranchElement *b;
        const char *cls;
        unsigned checksum;
        int version, type, split;
    };
    for (const Element &e : {Element{bs, "string", 0xCE81D3E7, 2, -1, 0},
                             Element{bv, "vector<double>", 0x100E4364, 6, 0, 99},
                             Element{bu, "vector<unsigned short>", 0x8256A418, 6, 0, 99}}) {
        SCOPED_TRACE(e.cls);
        EXPECT_STREQ(e.b->GetClassName(), e.cls);
        EXPECT_STREQ(e.b->GetTitle(), e.b->GetName());
        EXPECT_EQ(e.b->GetCheckSum(), e.checksum);
        EXPECT_EQ(e.b->GetClassVersion(), e.version);
        EXPECT_EQ(e.b->GetType(), e.type);
        EXPECT_EQ(e.b->GetSplitLevel(), e.split);
        EXPECT_EQ(e.b->GetEntryOffsetLen(), 1000);
        EXPECT_STREQ(e.b->GetListOfLeaves()->At(0)->ClassName(), "TLeafElement");
    }
    EXPECT_EQ(t.GetListOfLeaves()->GetEntries(), 5);

    // Leaf lists of several leaves are made; types ROOT does not know are refused.
    int pair[2] = {0, 0};
    TBranch *p = t.Branch("pair", pair, "a/I:b/I");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetListOfLeaves()->GetEntries(), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.Branch("bad", &i, "x/Q"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Illegal leaf"), std::string::npos);
    int leafList = 3;
    ASSERT_NE(t.Branch("ll", &leafList, "ll/I"), nullptr);
}

TEST(Tree, BasketsEqualRootBytes) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("baskets.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    // As in ROOT's sample file: 100-byte baskets, so i4 closes after 7 entries, f8 after 3.
    int i4 = 0;
    double f8 = 0;
    auto *sample = new TTree("sample", "");
    sample->Branch("i4", &i4, 100);
    sample->Branch("f8", &f8, 100);
    for (int k = 0; k < 7; ++k) {
        i4 = -15 + k;
        f8 = -14.9 + k;
        sample->Fill();
    }
    std::string str;
    auto *tree = new TTree("tree", "");
    tree->Branch("string", &str);
    for (const char *w : {"one", "two", "three", "four", "five"}) {
        str = w;
        tree->Fill();
    }
    f->Write();
    f->Close();
    delete f;

    rootread::File r;
    ASSERT_TRUE(r.Open(path)) << r.Error();
    for (const reference::BasketFact &fact : reference::Baskets()) {
        SCOPED_TRACE(fact.branch);
        const auto baskets = basketsOf(r, fact.branch);
        ASSERT_FALSE(baskets.empty());
        const BasketRecord &b = baskets.front();
        EXPECT_EQ(b.key.title, fact.tree);
        EXPECT_EQ(b.key.version, 1004) << "baskets always take 64-bit seeks";
        EXPECT_EQ(b.key.cycle, 0);
        EXPECT_EQ(b.key.keylen, fact.keylen);
        EXPECT_EQ(b.version, 2) << "the basket header of ROOT 6.08";
        EXPECT_EQ(b.bufferSize, fact.bufferSize);
        EXPECT_EQ(b.nevBufSize, fact.nevBufSize);
        EXPECT_EQ(b.nevBuf, fact.nevBuf);
        EXPECT_EQ(b.last, fact.last);
        EXPECT_EQ(b.flag, 0);
        EXPECT_EQ(b.payload, fact.payload);
    }
}

TEST(Tree, BookkeepingAcrossBaskets) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("many.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    int n = 0;
    std::vector<unsigned short> adc(256);
    auto *t = new TTree("EventInfo", "EventInfo", 99);
    TBranch *bn = t->Branch("n", &n, 32000, 99);
    TBranch *ba = t->Branch("ADC", &adc, 32000, 99);
    const int entries = 1000;
    for (int e = 0; e < entries; ++e) {
        n = e + 1;
        for (int c = 0; c < 256; ++c)
            adc[c] = static_cast<unsigned short>(500 + (e * 3 + c) % 40);
        t->Fill();
    }
    t->Write();
    // ROOT's adaptation of the offset table: 4 x the entries of a written basket.
    const int perBasket = static_cast<int>(ba->GetBasketEntry()[1]);
    EXPECT_EQ(ba->GetEntryOffsetLen(),
              4 * static_cast<int>(ba->GetBasketEntry().back() -
                                   ba->GetBasketEntry()[ba->GetWriteBasket() - 1]));
    const std::vector<Int_t> bytes = ba->GetBasketBytes();
    const std::vector<Long64_t> seeks = ba->GetBasketSeek(), firsts = ba->GetBasketEntry();
    const Long64_t treeTot = t->GetTotBytes(), treeZip = t->GetZipBytes();
    const Long64_t branchTot = bn->GetTotBytes() + ba->GetTotBytes();
    const Long64_t branchZip = bn->GetZipBytes() + ba->GetZipBytes();
    f->Close();
    delete f;

    EXPECT_EQ(treeTot, branchTot);
    EXPECT_EQ(treeZip, branchZip);
    rootread::File r;
    ASSERT_TRUE(r.Open(path)) << r.Error();
    EXPECT_TRUE(rootread::Check(r).empty());
    const auto baskets = basketsOf(r, "ADC");
    ASSERT_GT(baskets.size(), 10u);
    ASSERT_EQ(baskets.size(), bytes.size());
    ASSERT_EQ(firsts.size(), bytes.size() + 1);
    EXPECT_EQ(firsts.front(), 0);
    EXPECT_EQ(firsts.back(), entries);
    const int entryBytes = 4 + 2 + 4 + 2 * 256;
    int total = 0;
    for (size_t k = 0; k < baskets.size(); ++k) {
        SCOPED_TRACE(k);
        const BasketRecord &b = baskets[k];
        EXPECT_EQ(b.key.cycle, static_cast<int>(k));
        EXPECT_EQ(b.key.nbytes, bytes[k]);
        EXPECT_EQ(b.key.at, seeks[k]);
        EXPECT_EQ(b.nevBuf, firsts[k + 1] - firsts[k]);
        EXPECT_GT(b.nevBufSize, b.nevBuf) << "the offset table keeps room for one more";
        EXPECT_EQ(b.nevBufSize, k == 0 ? 1000 : 4 * perBasket);
        EXPECT_EQ(b.last, b.key.keylen + b.nevBuf * entryBytes);
        // Entries, then i32 (n + 1), the n entry offsets, and a 0.
        ASSERT_EQ(b.payload.size(),
                  static_cast<size_t>(b.nevBuf * entryBytes + 4 * (b.nevBuf + 2)));
        rootread::Cursor c(b.payload.data(), b.payload.size(),
                           static_cast<size_t>(b.nevBuf * entryBytes));
        EXPECT_EQ(c.i32(), b.nevBuf + 1);
        for (int e = 0; e < b.nevBuf; ++e)
            EXPECT_EQ(c.i32(), b.key.keylen + e * entryBytes);
        EXPECT_EQ(c.i32(), 0);
        // The first entry of the basket: byte count, version 9, 256 values.
        rootread::Cursor v(b.payload.data(), b.payload.size());
        EXPECT_EQ(v.u32(), 0x40000000u | (6 + 512));
        EXPECT_EQ(v.i16(), 9);
        EXPECT_EQ(v.i32(), 256);
        const int e0 = static_cast<int>(firsts[k]);
        EXPECT_EQ(v.u16(), 500 + (e0 * 3) % 40);
        // A basket never exceeds its size unless one entry is larger.
        EXPECT_LT(b.last + 4 * (b.nevBuf + 2), 32000 + entryBytes);
        total += b.nevBuf;
    }
    EXPECT_EQ(total, entries);
    const auto ints = basketsOf(r, "n");
    ASSERT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[0].nevBufSize, 4);
    EXPECT_EQ(ints[0].payload.size(), 4u * entries);
}

TEST(Tree, FillAllocatesNothingBetweenBaskets) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TFile *f = TFile::Open(dir.file("alloc.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    int n = 0;
    double time = 0, temp = 0;
    std::vector<unsigned short> adc(256, 500);
    auto *t = new TTree("EventInfo", "EventInfo", 99);
    t->Branch("n", &n, 32000, 99);
    t->Branch("ADC", &adc, 32000, 99);
    t->Branch("TDCTime", &time, 32000, 99);
    t->Branch("Temp", &temp, 32000, 99);
    for (int e = 0; e < 200; ++e, ++n)
        t->Fill(); // past the first baskets
    {
        // Within one ADC basket (about 60 entries) nothing is written, so nothing may be allocated.
        AllocProbe probe;
        for (int e = 0; e < 20; ++e, ++n)
            t->Fill();
        EXPECT_EQ(probe.count(), 0u);
    }
    {
        // Writing a basket allocates only a little, once per basket.
        AllocProbe probe;
        for (int e = 0; e < 6000; ++e, ++n)
            t->Fill();
        EXPECT_LT(probe.count(), 6000u / 60 * 32);
        EXPECT_LT(probe.largest(), 64u * 1024) << "no buffer of a basket's size per basket";
    }
    f->Write();
    f->Close();
    delete f;
}

TEST(Tree, PrintLayoutGolden) {
    TDirectory::TContext ctx(gROOT);
    int n = 7;
    double x = 2.5;
    std::string s = "abc";
    std::vector<double> vd = {1, 2};
    std::vector<unsigned short> vu = {1, 2, 3};
    TTree t("Header", "Header", 99);
    t.Branch("NEvents", &n, 32000, 99);
    t.Branch("x", &x, 32000, 99);
    t.Branch("Date", &s, 32000, 99);
    t.Branch("PedByGain", &vd, 32000, 99);
    t.Branch("a_branch_name_long_enough_to_push_its_type_onto_a_second_line", &vu, 32000, 99);
    t.Fill();
    const std::string inMemory = capture([&] { t.Print(); });
    // The sizes are ROOT's: the tree's own serialisation with its baskets still in memory.
    EXPECT_EQ(inMemory,
              "******************************************************************************\n"
              "*Tree    :Header    : Header                                                 *\n"
              "*Entries :        1 : Total =            4086 bytes  File  Size =          0 *\n"
              "*        :          : Tree compression factor =   1.00                       *\n"
              "******************************************************************************\n"
              "*Br    0 :NEvents   : NEvents/I                                              *\n"
              "*Entries :        1 : Total  Size=        654 bytes  One basket in memory    *\n"
              "*Baskets :        0 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    1 :x         : x/D                                                    *\n"
              "*Entries :        1 : Total  Size=        630 bytes  One basket in memory    *\n"
              "*Baskets :        0 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    2 :Date      : string                                                 *\n"
              "*Entries :        1 : Total  Size=        648 bytes  One basket in memory    *\n"
              "*Baskets :        0 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    3 :PedByGain : vector<double>                                         *\n"
              "*Entries :        1 : Total  Size=        700 bytes  One basket in memory    *\n"
              "*Baskets :        0 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    4 :a_branch_name_long_enough_to_push_its_type_onto_a_second_line :    *\n"
              "*         | vector<unsigned short>                                           *\n"
              "*Entries :        1 : Total  Size=       1002 bytes  One basket in memory    *\n"
              "*Baskets :        0 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n");

    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TFile *f = TFile::Open(dir.file("print.root").c_str(), "RECREATE", "", 0);
    ASSERT_NE(f, nullptr);
    t.SetDirectory(f);
    t.Write();
    const std::string written = capture([&] { t.Print(); });
    t.SetDirectory(nullptr);
    f->Close();
    delete f;
    // Uncompressed, so that the figures do not depend on the zlib at hand.
    EXPECT_EQ(written,
              "******************************************************************************\n"
              "*Tree    :Header    : Header                                                 *\n"
              "*Entries :        1 : Total =            3709 bytes  File  Size =       3709 *\n"
              "*        :          : Tree compression factor =   1.00                       *\n"
              "******************************************************************************\n"
              "*Br    0 :NEvents   : NEvents/I                                              *\n"
              "*Entries :        1 : Total  Size=        570 bytes  File Size  =         80 *\n"
              "*Baskets :        1 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    1 :x         : x/D                                                    *\n"
              "*Entries :        1 : Total  Size=        552 bytes  File Size  =         78 *\n"
              "*Baskets :        1 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    2 :Date      : string                                                 *\n"
              "*Entries :        1 : Total  Size=        571 bytes  File Size  =         89 *\n"
              "*Baskets :        1 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    3 :PedByGain : vector<double>                                         *\n"
              "*Entries :        1 : Total  Size=        618 bytes  File Size  =        116 *\n"
              "*Baskets :        1 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n"
              "*Br    4 :a_branch_name_long_enough_to_push_its_type_onto_a_second_line :    *\n"
              "*         | vector<unsigned short>                                           *\n"
              "*Entries :        1 : Total  Size=        868 bytes  File Size  =        158 *\n"
              "*Baskets :        1 : Basket Size=      32000 bytes  Compression=   1.00     *\n"
              "*............................................................................*\n");
}

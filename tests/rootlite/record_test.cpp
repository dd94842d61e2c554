// The on-disk records: each written at the offsets of its byte map (worked out by hand from
// ROOT's layouts), read back to the same fields, and the records of files ROOT wrote read as
// the independent reader reads them.

#include "RootFileReader.h"

#include "io/Buffer.h"
#include "io/RBuffer.h"
#include "record/BasketHeader.h"
#include "record/CollectionEntry.h"
#include "record/CompressionBlock.h"
#include "record/DirectoryPart.h"
#include "record/FileHeader.h"
#include "record/FreeSegment.h"
#include "record/Key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t load(const Bytes &b, size_t at, unsigned width) {
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | b.at(at + i);
    return v;
}

std::string reference(const char *name) {
    return std::string(QUINDLE_SOURCE_DIR) + "/tests/rootlite/reference/" + name;
}

// A field expected at an offset of the byte map: its width and value.
struct At {
    size_t offset;
    unsigned width;
    uint64_t value;
};

void expectFields(const Bytes &b, const std::vector<At> &fields, const char *label) {
    for (const At &f : fields)
        EXPECT_EQ(load(b, f.offset, f.width), f.value) << label << ": offset " << f.offset;
}

// A record in its 32- or 64-bit form and the fields expected of it.
struct FormCase {
    const char *label;
    bool big;
    std::vector<At> fields;
};

TEST(Record, FileHeaderAtItsOffsets) {
    const FormCase cases[] = {
        {"32-bit", false,
         {{4, 4, 60806}, {8, 4, 100}, {12, 4, 5000}, {16, 4, 4900}, {20, 4, 70}, {24, 4, 2},
          {28, 4, 58}, {32, 1, 4}, {33, 4, 101}, {37, 4, 3000}, {41, 4, 800}, {45, 2, 1},
          {47, 1, 0xA1}, {62, 1, 0xB0}, {63, 1, 0}}},
        {"64-bit", true,
         {{4, 4, 1060806}, {8, 4, 100}, {12, 8, 5000000000LL}, {20, 8, 4900000000LL},
          {28, 4, 70}, {32, 4, 2}, {36, 4, 58}, {40, 1, 8}, {41, 4, 101},
          {45, 8, 4800000000LL}, {53, 4, 800}, {57, 2, 1}, {59, 1, 0xA1}, {74, 1, 0xB0},
          {75, 1, 0}}},
    };
    for (const FormCase &c : cases) {
        rootlite::FileHeader h;
        h.version = 60806;
        h.big = c.big;
        h.begin = 100;
        h.end = c.big ? 5000000000LL : 5000;
        h.seekFree = c.big ? 4900000000LL : 4900;
        h.nbytesFree = 70;
        h.nfree = 2;
        h.nbytesName = 58;
        h.units = c.big ? 8 : 4;
        h.compress = 101;
        h.seekInfo = c.big ? 4800000000LL : 3000;
        h.nbytesInfo = 800;
        h.uuid[1] = 1;
        for (int i = 0; i < 16; ++i) h.uuid[2 + i] = static_cast<uint8_t>(0xA1 + i);
        const Bytes b = h.Write();
        ASSERT_EQ(b.size(), 100u) << c.label;
        EXPECT_TRUE(rootlite::FileHeader::HasMagic(b.data(), b.size())) << c.label;
        expectFields(b, c.fields, c.label);
        rootlite::FileHeader back;
        ASSERT_TRUE(back.Read(b.data(), b.size())) << c.label;
        EXPECT_EQ(back.big, c.big) << c.label;
        EXPECT_EQ(back.version, 60806) << c.label;
        EXPECT_EQ(back.end, h.end) << c.label;
        EXPECT_EQ(back.seekFree, h.seekFree) << c.label;
        EXPECT_EQ(back.seekInfo, h.seekInfo) << c.label;
        EXPECT_EQ(back.nbytesInfo, 800) << c.label;
        EXPECT_EQ(back.compress, 101) << c.label;
        EXPECT_EQ(back.uuid[17], 0xB0) << c.label;
    }
}

TEST(Record, KeyAtItsOffsets) {
    struct Case {
        const char *label;
        Short_t version;
        size_t fixed; // where fClassName starts
        std::vector<At> fields;
    } cases[] = {
        {"version 4", 4, 26,
         {{0, 4, 1234}, {4, 2, 4}, {6, 4, 2000}, {10, 4, 0x12345678}, {14, 2, 42}, {16, 2, 3},
          {18, 4, 777}, {22, 4, 100}}},
        {"version 1004", 1004, 34,
         {{0, 4, 1234}, {4, 2, 1004}, {6, 4, 2000}, {10, 4, 0x12345678}, {14, 2, 50},
          {16, 2, 3}, {18, 8, 3000000000LL}, {26, 8, 100}}},
    };
    for (const Case &c : cases) {
        rootlite::KeyHeader k;
        k.nbytes = 1234;
        k.version = c.version;
        k.objlen = 2000;
        k.datime = 0x12345678;
        k.keylen = static_cast<Short_t>(c.fixed + 16);
        k.cycle = 3;
        k.seekKey = c.version > 1000 ? 3000000000LL : 777;
        k.seekPdir = 100;
        k.className = "TH1F";
        k.name = "hpx";
        k.title = "px";
        // Three strings of one length byte each: 4 + 1, 3 + 1, 2 + 1.
        EXPECT_EQ(k.Length(0, k.Big()), static_cast<int>(c.fixed + 12)) << c.label;
        EXPECT_EQ(k.Length(19, k.Big()), static_cast<int>(c.fixed + 31)) << c.label;
        rootlite::WBuffer w;
        k.Write(w, {9, 8, 7, 6});
        const Bytes b = w.Flatten();
        ASSERT_EQ(b.size(), c.fixed + 12 + 4) << c.label;
        expectFields(b, c.fields, c.label);
        EXPECT_EQ(b[c.fixed], 4) << c.label;
        EXPECT_EQ(std::string(b.begin() + c.fixed + 1, b.begin() + c.fixed + 5), "TH1F") << c.label;
        EXPECT_EQ(b.back(), 6) << c.label;
        Int_t nbytes = 0;
        Short_t keylen = 0;
        rootlite::KeyHeader::ReadLengths(b.data(), nbytes, keylen);
        EXPECT_EQ(nbytes, 1234) << c.label;
        EXPECT_EQ(keylen, k.keylen) << c.label;
        rootlite::RBuffer r(b.data(), b.size());
        rootlite::KeyHeader back;
        ASSERT_TRUE(back.Read(r)) << c.label;
        EXPECT_EQ(back.headerLen, c.fixed + 12) << c.label;
        EXPECT_EQ(back.seekKey, k.seekKey) << c.label;
        EXPECT_EQ(back.seekPdir, 100) << c.label;
        EXPECT_EQ(back.className + back.name + back.title, "TH1Fhpxpx") << c.label;
    }
    // A key length shorter than its own fixed part is no record's.
    rootlite::KeyHeader k;
    k.nbytes = 100;
    k.version = 4;
    k.keylen = 20;
    rootlite::WBuffer w;
    k.Write(w);
    const Bytes b = w.Flatten();
    rootlite::RBuffer r(b.data(), b.size());
    EXPECT_FALSE(rootlite::KeyHeader().Read(r));
}

TEST(Record, DirectoryPartIsSixtyBytesInEitherForm) {
    const FormCase cases[] = {
        {"32-bit", false,
         {{0, 2, 5}, {2, 4, 11}, {6, 4, 22}, {10, 4, 333}, {14, 4, 44}, {18, 4, 100},
          {22, 4, 0}, {26, 4, 5555}, {30, 2, 1}, {32, 1, 0xC0}, {47, 1, 0xCF}, {48, 4, 0},
          {52, 4, 0}, {56, 4, 0}}},
        {"64-bit", true,
         {{0, 2, 1005}, {2, 4, 11}, {6, 4, 22}, {10, 4, 333}, {14, 4, 44}, {18, 8, 100},
          {26, 8, 0}, {34, 8, 5555}, {42, 2, 1}, {44, 1, 0xC0}, {59, 1, 0xCF}}},
    };
    uint8_t uuid[16];
    for (int i = 0; i < 16; ++i) uuid[i] = static_cast<uint8_t>(0xC0 + i);
    for (const FormCase &c : cases) {
        rootlite::DirectoryHeader d;
        d.datimeC = 11;
        d.datimeM = 22;
        d.nbytesKeys = 333;
        d.nbytesName = 44;
        d.seekDir = 100;
        d.seekKeys = 5555;
        rootlite::WBuffer w;
        d.Write(w, c.big, uuid);
        const Bytes b = w.Flatten();
        ASSERT_EQ(b.size(), static_cast<size_t>(rootlite::DirectoryHeader::kLength)) << c.label;
        expectFields(b, c.fields, c.label);
        rootlite::RBuffer r(b.data(), b.size());
        rootlite::DirectoryHeader back;
        ASSERT_TRUE(back.Read(r)) << c.label;
        EXPECT_EQ(back.seekKeys, 5555) << c.label;
        EXPECT_EQ(back.nbytesName, 44) << c.label;
        EXPECT_EQ(back.datimeM, 22u) << c.label;
    }
}

TEST(Record, FreeSegmentsSmallAndBig) {
    const rootlite::FreeSegment segs[] = {{100, 199}, {3000000000LL, 3000000099LL}};
    rootlite::WBuffer w;
    segs[0].Write(w, false);
    segs[1].Write(w, true);
    const Bytes b = w.Flatten();
    ASSERT_EQ(b.size(), 10u + 18u);
    expectFields(b, {{0, 2, 1}, {2, 4, 100}, {6, 4, 199}, {10, 2, 1001}, {12, 8, 3000000000LL},
                     {20, 8, 3000000099LL}},
                 "segments");
    rootlite::RBuffer r(b.data(), b.size());
    rootlite::FreeSegment s;
    ASSERT_TRUE(s.Read(r));
    EXPECT_EQ(s.last, 199);
    ASSERT_TRUE(s.Read(r));
    EXPECT_EQ(s.first, 3000000000LL);
    EXPECT_FALSE(s.Read(r)) << "nothing is left";
}

TEST(Record, BasketHeaderCollectionEntryAndCompressionBlock) {
    rootlite::WBuffer w;
    rootlite::BasketHeader{32000, 1000, 7, 4321, rootlite::kBasketWithOffsets}.Write(w);
    const Bytes b = w.Flatten();
    ASSERT_EQ(b.size(), rootlite::BasketHeader::kLength);
    expectFields(b, {{0, 2, 2}, {2, 4, 32000}, {6, 4, 1000}, {10, 4, 7}, {14, 4, 4321}, {18, 1, 11}},
                 "basket");
    rootlite::RBuffer r(b.data(), b.size());
    rootlite::BasketHeader h;
    ASSERT_TRUE(h.Read(r));
    EXPECT_EQ(h.nevbuf, 7);
    EXPECT_EQ(h.last, 4321);

    // Three doubles: byte count 6 + 24 with the byte-count bit, version 9, count 3.
    Bytes c(rootlite::CollectionEntry::kHeadLength + 24, 0);
    uint8_t *values = rootlite::CollectionEntry::WriteHead(c.data(), 3, 24);
    EXPECT_EQ(values - c.data(), 10);
    expectFields(c, {{0, 4, 0x40000000u | 30u}, {4, 2, 9}, {6, 4, 3}}, "collection");
    rootlite::RBuffer cr(c.data(), c.size());
    rootlite::CollectionEntry e;
    ASSERT_TRUE(e.ReadHead(cr));
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(cr.Pos(), 10u);

    // Sizes little-endian, three bytes each.
    uint8_t z[rootlite::kBlockHeader];
    rootlite::WriteBlockHeader(z, "ZL", 8, 0x012345, 0xABCDEF);
    const Bytes zb(z, z + sizeof z);
    expectFields(zb, {{0, 1, 'Z'}, {1, 1, 'L'}, {2, 1, 8}, {3, 3, 0x452301}, {6, 3, 0xEFCDAB}},
                 "block");
    EXPECT_EQ(rootlite::BlockCompressedSize(z), 0x012345u);
    EXPECT_EQ(rootlite::BlockUncompressedSize(z), 0xABCDEFu);
}

// Files ROOT wrote: their header, top directory and keys read through the records as the
// independent reader reads them.
TEST(Record, RootWrittenFilesReadAsTheIndependentReaderReadsThem) {
    const char *files[] = {"gauss-h1.root", "dirs-6.14.00.root", "uproot-sample-5.30.00-zlib.root",
                           "uproot-small-evnt-tree-fullsplit.root", "tcanvas.root"};
    for (const char *name : files) {
        rootread::File f;
        ASSERT_TRUE(f.Open(reference(name))) << name << ": " << f.Error();
        const uint8_t *data = f.Data();
        rootlite::FileHeader h;
        ASSERT_TRUE(rootlite::FileHeader::HasMagic(data, f.Size())) << name;
        ASSERT_TRUE(h.Read(data, rootlite::FileHeader::kBegin)) << name;
        const rootread::Header &t = f.GetHeader();
        EXPECT_EQ(h.version, t.version) << name;
        EXPECT_EQ(h.begin, t.begin) << name;
        EXPECT_EQ(h.end, t.end) << name;
        EXPECT_EQ(h.seekFree, t.seekFree) << name;
        EXPECT_EQ(h.nfree, t.nfree) << name;
        EXPECT_EQ(h.seekInfo, t.seekInfo) << name;
        EXPECT_EQ(h.nbytesInfo, t.nbytesInfo) << name;
        EXPECT_EQ(h.compress, t.compress) << name;

        // The top directory record: its key, the name and title, the directory part.
        rootlite::RBuffer top(data + h.begin, f.Size() - static_cast<size_t>(h.begin));
        rootlite::KeyHeader k;
        ASSERT_TRUE(k.Read(top)) << name;
        EXPECT_EQ(k.name, f.TopKey().name) << name;
        EXPECT_EQ(k.keylen, f.TopKey().keylen) << name;
        top.Seek(static_cast<size_t>(k.keylen));
        top.String();
        top.String();
        rootlite::DirectoryHeader d;
        ASSERT_TRUE(d.Read(top)) << name;
        EXPECT_EQ(d.seekKeys, f.TopDir().seekKeys) << name;
        EXPECT_EQ(d.nbytesKeys, f.TopDir().nbytesKeys) << name;
        EXPECT_EQ(d.nbytesName, f.TopDir().nbytesName) << name;

        // The keys list: a count, then one key header after the other.
        const rootread::Key *list = nullptr;
        std::vector<rootread::Key> records;
        std::string err;
        ASSERT_TRUE(f.Records(records, err)) << name << ": " << err;
        for (const rootread::Key &r : records)
            if (r.seekKey == d.seekKeys) list = &r;
        ASSERT_NE(list, nullptr) << name;
        Bytes payload;
        ASSERT_TRUE(f.Payload(*list, payload, err)) << name << ": " << err;
        rootlite::RBuffer kb(payload.data(), payload.size());
        const Int_t n = kb.I32();
        ASSERT_EQ(n, static_cast<Int_t>(f.Keys().size())) << name;
        for (Int_t i = 0; i < n; ++i) {
            const size_t start = kb.Pos();
            rootlite::KeyHeader e;
            ASSERT_TRUE(e.Read(kb)) << name << " key " << i;
            const rootread::Key &o = f.Keys()[static_cast<size_t>(i)];
            EXPECT_EQ(e.name, o.name) << name;
            EXPECT_EQ(e.className, o.className) << name;
            EXPECT_EQ(e.seekKey, o.seekKey) << name;
            EXPECT_EQ(e.nbytes, o.nbytes) << name;
            EXPECT_EQ(e.objlen, o.objlen) << name;
            EXPECT_EQ(e.cycle, o.cycle) << name;
            kb.Seek(start + static_cast<size_t>(e.keylen));
        }

        // The free segments, as the reader found them.
        if (h.seekFree > 0) {
            const rootread::Key *freeKey = nullptr;
            for (const rootread::Key &r : records)
                if (r.seekKey == h.seekFree) freeKey = &r;
            ASSERT_NE(freeKey, nullptr) << name;
            ASSERT_TRUE(f.Payload(*freeKey, payload, err)) << name << ": " << err;
            rootlite::RBuffer fb(payload.data(), payload.size());
            std::vector<rootlite::FreeSegment> segs;
            rootlite::FreeSegment s;
            while (s.Read(fb)) segs.push_back(s);
            ASSERT_EQ(segs.size(), f.FreeSegments().size()) << name;
            for (size_t i = 0; i < segs.size(); ++i) {
                EXPECT_EQ(segs[i].first, f.FreeSegments()[i].first) << name;
                EXPECT_EQ(segs[i].last, f.FreeSegments()[i].last) << name;
            }
        }

        // Baskets: the header inside the key, its entry data within the payload.
        for (const rootread::Key &r : records) {
            if (r.className != "TBasket") continue;
            rootlite::RBuffer bb(data + r.at + r.headerLen, rootlite::BasketHeader::kLength);
            rootlite::BasketHeader bh;
            ASSERT_TRUE(bh.Read(bb)) << name << " " << r.name;
            EXPECT_EQ(static_cast<size_t>(r.keylen), r.headerLen + rootlite::BasketHeader::kLength)
                << name << " " << r.name;
            EXPECT_EQ(bh.flag, rootlite::kBasketOnFile) << name << " " << r.name;
            EXPECT_GT(bh.nevbuf, 0) << name << " " << r.name;
            EXPECT_GE(bh.last, r.keylen) << name << " " << r.name;
            EXPECT_LE(bh.last - r.keylen, r.objlen) << name << " " << r.name;
        }
    }
}

} // namespace

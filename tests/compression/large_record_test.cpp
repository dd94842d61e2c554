// Objects of more than one compression block: their blocks made on any number of threads give
// the same file, an object written again unchanged keeps its bytes, a changed cell anywhere
// (inside a block with data, in an empty block, cut by a block boundary) is compressed again,
// whether the kept block is checked word by word or by inflating it, and every block inflates
// with zlib to the object's bytes.

#include "RootFileReader.h"
#include "SameFile.h"
#include "TempDir.h"
#include "StoreProbe.h"
#include "store/Compression.h"
#include "store/LargeRecord.h"
#include "io/Buffer.h"

#include "TFile.h"
#include "TH2.h"
#include "TROOT.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNx = 100000, kNy = 200;
constexpr size_t kCells = size_t(kNx + 2) * (kNy + 2);

// The conversion's histogram, filled as a conversion fills it: x the event, y an ADC value.
TH2D *make_th2d() {
    auto *h = new TH2D("ADCvsEv_%d", "ADCvsEv_%d", kNx, -0.5, kNx - 0.5, kNy, 399.5, 600.5);
    unsigned x = 777;
    for (int e = 0; e < 120000; ++e) {
        x = x * 1664525u + 1013904223u;
        h->Fill(e, 480 + static_cast<double>((x >> 8) % 41));
    }
    return h;
}

TFile *open_file(const std::string &path, int workers) {
    TFile::SetCompressionWorkers(workers);
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
    TFile::SetCompressionWorkers(-1);
    return f;
}

// The uncompressed payload of name;cycle, read by the independent reader (zlib).
std::vector<uint8_t> payload(const rootread::File &f, const char *name, int cycle) {
    const rootread::Key *k = f.FindKey(name, cycle);
    std::vector<uint8_t> out;
    std::string err;
    if (!k || !f.Payload(*k, out, err)) ADD_FAILURE() << name << ";" << cycle << ": " << err;
    return out;
}

std::vector<uint8_t> stored(const rootread::File &f, const char *name, int cycle) {
    const rootread::Key *k = f.FindKey(name, cycle);
    if (!k) return {};
    const uint8_t *p = f.Data() + k->seekKey + k->keylen;
    return std::vector<uint8_t>(p, p + (k->nbytes - k->keylen));
}

double cell_on_file(const std::vector<uint8_t> &p, size_t bin) {
    const size_t at = p.size() - 8 * (kCells - bin); // the cells close the TH2D's payload
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | p[at + static_cast<size_t>(i)];
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

} // namespace

TEST(LargeRecord, SameFileForAnyWorkersWithAnObjectWrittenTwice) {
    TDirectory::TContext ctx(gROOT);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("h2.root");
    std::string single;
    for (int workers : {0, 1, 2, 7}) {
        TFile *f = open_file(path, workers);
        ASSERT_NE(f, nullptr);
        make_th2d()->Write();
        const auto first = rootlite::testing::WriterProbe::LargeRecordWriter(*f)->LastCounts();
        f->Write(); // the same histogram once more, unchanged
        const auto second = rootlite::testing::WriterProbe::LargeRecordWriter(*f)->LastCounts();
        f->Close();
        delete f;
        EXPECT_GT(first.compressed, 0u) << workers;
        EXPECT_EQ(second.compressed, 0u) << workers << " workers: blocks compressed again";
        EXPECT_EQ(second.reused, first.compressed) << workers;
        EXPECT_EQ(second.zero, first.zero) << workers;
        const std::string kept = dir.file("w" + std::to_string(workers) + ".root");
        ASSERT_EQ(std::rename(path.c_str(), kept.c_str()), 0);
        if (single.empty()) {
            single = kept;
            rootread::File r;
            ASSERT_TRUE(r.Open(single));
            EXPECT_EQ(rootread::Check(r), std::vector<std::string>()) << "every payload inflates";
            // The second cycle holds exactly the bytes the first was compressed to.
            const std::vector<uint8_t> one = stored(r, "ADCvsEv_%d", 1);
            EXPECT_GT(one.size(), 0u);
            EXPECT_TRUE(one == stored(r, "ADCvsEv_%d", 2));
            EXPECT_TRUE(payload(r, "ADCvsEv_%d", 1) == payload(r, "ADCvsEv_%d", 2));
        } else {
            EXPECT_TRUE(same_file_but_dates(single, kept)) << workers << " workers";
        }
    }
}

TEST(LargeRecord, ChangedCellIsCompressedAgain) {
    TDirectory::TContext ctx(gROOT);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Where the cells start in the payload, from a first file.
    size_t cellsAt = 0;
    {
        TFile *f = open_file(dir.file("probe.root"), 0);
        ASSERT_NE(f, nullptr);
        make_th2d()->Write();
        f->Close();
        delete f;
        rootread::File r;
        ASSERT_TRUE(r.Open(dir.file("probe.root")));
        cellsAt = payload(r, "ADCvsEv_%d", 1).size() - 8 * kCells;
    }
    ASSERT_GT(cellsAt, 0u);
    // The cell whose 8 bytes the second block boundary cuts, and a value whose only non-zero
    // byte (big-endian: the last) lies after the boundary.
    size_t cut = 0;
    for (size_t k = 1; k < 9 && !cut; ++k) {
        const size_t boundary = k * rootlite::kMaxBlock;
        if ((boundary - cellsAt) % 8) cut = (boundary - cellsAt) / 8;
    }
    ASSERT_GT(cut, 0u);
    const double tiny = 5e-324; // bits 0x1
    constexpr size_t kFilled = ~size_t(0);
    struct Case {
        const char *what;
        size_t bin;
        double value;
    } cases[] = {
        {"a filled cell changed", kFilled, 12345.5},
        {"a filled cell emptied", kFilled, 0},
        {"in a block with data", size_t(kNx + 2) * 81 + 500, 12345.5},
        {"in an empty block", size_t(kNx + 2) * 195 + 7, 1},
        {"the last cell", kCells - 1, 2},
        {"cut by a block boundary", cut, tiny},
    };
    for (const Case &c : cases) {
        for (int workers : {0, 3}) {
            const std::string path = dir.file("changed.root");
            TFile *f = open_file(path, workers);
            ASSERT_NE(f, nullptr);
            TH2D *h = make_th2d();
            h->Write();
            size_t bin = c.bin;
            if (bin == kFilled) // the last cell an event filled
                for (bin = kCells - 1; bin > 0 && h->GetArray()[bin] == 0; --bin) {
                }
            const double before = h->GetArray()[bin];
            h->GetArray()[bin] = c.value;
            h->Write();
            const auto counts = rootlite::testing::WriterProbe::LargeRecordWriter(*f)->LastCounts();
            f->Close();
            delete f;
            EXPECT_GE(counts.compressed, 1u) << c.what;
            rootread::File r;
            ASSERT_TRUE(r.Open(path));
            const std::vector<uint8_t> one = payload(r, "ADCvsEv_%d", 1);
            const std::vector<uint8_t> two = payload(r, "ADCvsEv_%d", 2);
            ASSERT_EQ(one.size(), two.size());
            EXPECT_EQ(cell_on_file(one, bin), before) << c.what;
            EXPECT_EQ(cell_on_file(two, bin), c.value) << c.what << ", " << workers << " workers";
            size_t differ = 0;
            for (size_t i = 0; i < one.size(); ++i)
                differ += one[i] != two[i];
            EXPECT_GE(differ, 1u) << c.what;
            EXPECT_LE(differ, 8u) << c.what << ": only the changed cell";
        }
    }
}

namespace {

// A payload as objects make them: inline bytes around referenced arrays of several widths.
struct Payload {
    std::vector<double> cells;
    std::vector<uint16_t> shorts;
    rootlite::WBuffer b{100};
    // Every value set (dense), or one in 37, as in a mostly empty histogram.
    explicit Payload(size_t n, size_t every = 37) : cells(n), shorts(n / 3) {
        unsigned x = 99;
        for (size_t i = 0; i < n; i += every) {
            x = x * 1103515245u + 12345u;
            cells[i] = (x >> 16) % 500;
        }
        for (size_t i = 0; i < shorts.size(); ++i)
            shorts[i] = static_cast<uint16_t>(i * 7);
        b.String("header of the object");
        b.Array(cells.data(), cells.size());
        b.I32(77);
        b.Array(shorts.data(), shorts.size());
        b.String("tail");
    }
};

// The framed blocks split back: each inflated with zlib alone.
bool inflate_all(const std::vector<uint8_t> &framed, std::vector<uint8_t> &out) {
    for (size_t at = 0; at < framed.size();) {
        if (framed.size() - at < rootlite::kBlockHeader || framed[at] != 'Z' || framed[at + 1] != 'L')
            return false;
        const uint8_t *h = framed.data() + at;
        const size_t c = h[3] | (h[4] << 8) | (size_t(h[5]) << 16);
        uLongf u = h[6] | (h[7] << 8) | (size_t(h[8]) << 16);
        const size_t had = out.size();
        const uLongf want = u;
        out.resize(had + u);
        // Fewer bytes than the header says would leave zeros that look right.
        if (uncompress(out.data() + had, &u, h + 9, c) != Z_OK || u != want) return false;
        at += 9 + c;
    }
    return true;
}

// A block as one call of a library makes it: mostly empty blocks (at most one 8-byte word in
// 16 not zero) by zlib's run-length strategy at memory level 4, others by the file's
// compressor.
void plain_block(const uint8_t *p, size_t n, std::vector<uint8_t> &out) {
    size_t nonzero = 0;
    for (size_t k = 0; k < n; k += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p + k, std::min<size_t>(8, n - k));
        nonzero += w != 0;
    }
    if (nonzero > (n + 7) / 8 / 16) {
        std::unique_ptr<rootlite::Compressor> c = rootlite::MakeCompressor(101);
        ASSERT_TRUE(rootlite::testing::CompressBytes(p, n, *c, out));
        return;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    ASSERT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, 15, 4, Z_RLE), Z_OK);
    std::vector<uint8_t> z(deflateBound(&zs, n));
    zs.next_in = const_cast<Bytef *>(p);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = z.data();
    zs.avail_out = static_cast<uInt>(z.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    const size_t len = zs.total_out;
    deflateEnd(&zs);
    const uint8_t h[9] = {'Z', 'L', 8,
                          uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16),
                          uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
    out.insert(out.end(), h, h + 9);
    out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(len));
}

} // namespace

TEST(LargeRecord, RangesAreThePayloadsBytes) {
    Payload p(5000000); // 40 MB of cells: three blocks
    const std::vector<uint8_t> flat = p.b.Flatten();
    ASSERT_EQ(flat.size(), p.b.Length());
    const struct {
        const char *what;
        uint64_t from;
        size_t n;
    } ranges[] = {
        {"inline head", 0, 10},
        {"head into the cells", 5, 100},
        {"cells, cut values at both ends", 1003, 4099},
        {"a whole block", rootlite::kMaxBlock, rootlite::kMaxBlock},
        {"cells into the inline int and the shorts", flat.size() - 2 * (5000000 / 3) - 20, 30},
        {"the end", flat.size() - 7, 7},
    };
    for (const auto &r : ranges) {
        std::vector<uint8_t> got(r.n);
        p.b.CopyRange(r.from, r.n, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), flat.begin() + static_cast<long>(r.from))) << r.what;
        bool zero = true;
        for (size_t i = 0; i < r.n; ++i)
            zero = zero && flat[r.from + i] == 0;
        EXPECT_EQ(p.b.ZeroRange(r.from, r.n), zero) << r.what;
    }
    // Zero in host order but not on file, and the reverse, within one cut value.
    std::vector<double> one(20000, 0.0);
    one[1000] = 5e-324; // host byte 0 set, file byte 7
    rootlite::WBuffer b;
    b.Array(one.data(), one.size());
    EXPECT_TRUE(b.ZeroRange(8000, 7));
    EXPECT_FALSE(b.ZeroRange(8007, 1));
    EXPECT_FALSE(b.ZeroRange(8003, 5));
}

TEST(LargeRecord, EveryBlockInflatesWithZlibAndIsThePlainBlock) {
  // Kept blocks of mostly empty payloads are checked word by word, of dense ones by inflating.
  // An empty middle block is compressed once and stays so.
  for (size_t every : {37, 1, 100000000}) {
    SCOPED_TRACE(every == 1 ? "dense" : every == 37 ? "sparse" : "an empty block");
    const size_t empty = every > 37 ? 1 : 0;
    Payload p(5000000, every);
    const std::vector<uint8_t> flat = p.b.Flatten();
    // Block by block, each by one call of its library (the sparse payload ends in a dense block).
    // With long runs of zeros (the empty block's payload) the stream is made in segments, and
    // is then the same for any number of workers and hardly larger.
    std::vector<uint8_t> plain, first;
    for (size_t at = 0; at < flat.size(); at += rootlite::kMaxBlock)
        plain_block(flat.data() + at, std::min(rootlite::kMaxBlock, flat.size() - at), plain);
    const bool oneCall = !empty;
    for (int workers : {0, 1, 4}) {
        rootlite::LargeRecords large(101);
        std::vector<uint8_t> framed;
        auto sink = [&](const uint8_t *d, size_t n) {
            framed.insert(framed.end(), d, d + n);
            return true;
        };
        ASSERT_TRUE(large.Compress("TH2D/h", p.b, workers, sink));
        if (first.empty()) first = framed;
        EXPECT_TRUE(framed == first) << workers << " workers";
        if (oneCall) {
            EXPECT_TRUE(framed == plain) << workers << " workers";
        }
        EXPECT_LE(framed.size(), plain.size() + plain.size() / 4) << workers << " workers";
        std::vector<uint8_t> back;
        ASSERT_TRUE(inflate_all(framed, back));
        EXPECT_TRUE(back == flat) << workers << " workers";
        // Again unchanged: reused; then with one value changed: that block compressed again.
        framed.clear();
        ASSERT_TRUE(large.Compress("TH2D/h", p.b, workers, sink));
        EXPECT_TRUE(framed == first);
        EXPECT_EQ(large.LastCounts().compressed, 0u);
        EXPECT_EQ(large.LastCounts().reused, 3u - empty);
        EXPECT_EQ(large.LastCounts().zero, empty);
        p.cells[2500000] += 1;
        framed.clear();
        ASSERT_TRUE(large.Compress("TH2D/h", p.b, workers, sink));
        EXPECT_EQ(large.LastCounts().compressed, 1u);
        back.clear();
        ASSERT_TRUE(inflate_all(framed, back));
        EXPECT_TRUE(back == p.b.Flatten());
        p.cells[2500000] -= 1;
    }
  }
}

TEST(LargeRecord, BlocksWithRunsOfZerosInflateToTheirBytes) {
    // A mostly empty block is deflated in segments cut at runs of zero 4 KiB grains: wherever
    // its values fall against the grains, however long the runs, the block must inflate (its
    // checksum checked) to the very bytes, the same for any number of workers, and cost
    // hardly more than one zlib call.
    constexpr size_t G = 4096;
    const size_t n = 768 * G + 100; // one block, ending in part of a grain
    const struct {
        const char *label;
        std::vector<size_t> at; // the bytes not zero
    } cases[] = {
        {"nothing but zeros", {}},
        {"the first byte", {0}},
        {"the last byte", {n - 1}},
        {"the last byte of a grain and the first of the next", {5 * G - 1, 5 * G}},
        {"runs of 3 and 4 zero grains between values", {10 * G, 14 * G + 7, 19 * G + 1}},
        {"a run of 183 zero grains (2^k pieces)", {G + 5, (2 + 183) * G + 9}},
        {"values only in the last, partial grain", {n - 50}},
        {"zeros in the last, partial grain", {n - 101}},
        {"scattered values, as in a histogram's rows", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label);
        std::vector<uint8_t> bytes(n, 0);
        for (size_t a : k.at)
            bytes[a] = static_cast<uint8_t>(0x5A + a % 7);
        if (k.at.empty() && std::string(k.label).find("scattered") == 0)
            for (size_t a = 3; a < n; a += 4999 + a % 4000)
                bytes[a] = 1;
        rootlite::WBuffer b;
        b.Reference(bytes.data(), bytes.size());
        std::vector<uint8_t> plain, first;
        plain_block(bytes.data(), n, plain);
        for (int workers : {0, 3}) {
            rootlite::LargeRecords large(101);
            std::vector<uint8_t> framed;
            ASSERT_TRUE(large.Compress("TH2D/h", b, workers, [&](const uint8_t *d, size_t len) {
                framed.insert(framed.end(), d, d + len);
                return true;
            }));
            if (first.empty()) first = framed;
            EXPECT_TRUE(framed == first) << workers << " workers";
            std::vector<uint8_t> back;
            ASSERT_TRUE(inflate_all(framed, back)) << workers << " workers";
            EXPECT_TRUE(back == bytes) << workers << " workers";
            EXPECT_LE(framed.size(), plain.size() + plain.size() / 4 + 64) << workers << " workers";
        }
    }
}

TEST(LargeRecord, KeptWordsHoldOnlyTheirOwnBytes) {
    std::vector<double> cells(3000000, 0.0);
    cells[10] = 1;
    cells[2999999] = 5e-324; // the payload's last byte
    rootlite::WBuffer b;
    b.String("h");
    b.Array(cells.data(), cells.size());
    const std::vector<uint8_t> flat = b.Flatten();
    const size_t n = flat.size(); // one block, not a multiple of 8
    ASSERT_NE(n % 8, 0u);
    const auto words = rootlite::WordsIn(b, 0, n);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->at.size(), 3u); // the string, cell 10, the last byte
    EXPECT_TRUE(rootlite::WordsHold(*words, b, 0, n));
    const struct {
        const char *what;
        size_t cell;
        double value;
    } changes[] = {
        {"a kept word changed", 10, 2},
        {"a kept word made zero", 2999999, 0},
        {"a zero word set", 1500000, 3},
        {"a zero word set in the last piece", 2999990, 5e-324},
    };
    for (const auto &c : changes) {
        const double was = cells[c.cell];
        cells[c.cell] = c.value;
        EXPECT_FALSE(rootlite::WordsHold(*words, b, 0, n)) << c.what;
        cells[c.cell] = was;
    }
    EXPECT_TRUE(rootlite::WordsHold(*words, b, 0, n));
    // A dense block is not kept as words.
    std::vector<uint8_t> dense(1 << 20, 7);
    rootlite::WBuffer d;
    d.Bytes(dense.data(), dense.size());
    EXPECT_EQ(rootlite::WordsIn(d, 0, dense.size()), nullptr);
}

TEST(LargeRecord, KeptBlockHoldsOnlyItsOwnBytes) {
    Payload p(3000000);
    const std::vector<uint8_t> flat = p.b.Flatten();
    std::unique_ptr<rootlite::Compressor> c = rootlite::MakeCompressor(1);
    const size_t n = rootlite::kMaxBlock;
    std::vector<uint8_t> block;
    ASSERT_TRUE(rootlite::testing::CompressBytes(flat.data() + n, std::min(n, flat.size() - n), *c, block));
    const size_t len = std::min(n, flat.size() - n);
    EXPECT_TRUE(rootlite::BlockHolds(block, p.b, n, len));
    EXPECT_FALSE(rootlite::BlockHolds(block, p.b, 0, len)) << "another block's bytes";
    EXPECT_FALSE(rootlite::BlockHolds(block, p.b, n, len - 1)) << "a shorter block";
    p.cells[n / 8 + 1000] = 0.5; // in the second block
    EXPECT_FALSE(rootlite::BlockHolds(block, p.b, n, len)) << "one value changed";
}

TEST(LargeRecord, SparseArrayIsThePlainArray) {
    // Cells every 37th set, and values cut by the block boundaries and by the ranges below.
    std::vector<double> cells(5000000, 0.0);
    for (size_t i = 0; i < cells.size(); i += 37)
        cells[i] = static_cast<double>(i % 500);
    const size_t cut = (rootlite::kMaxBlock - 30) / 8; // the value the first block boundary cuts
    cells[cut] = 5e-324;                                // its only non-zero byte is its last
    cells[cut + 1] = -0.0;
    cells[cells.size() - 1] = 7;
    auto sparse = std::make_shared<rootlite::WBuffer::SparseValues>();
    sparse->width = 8;
    for (size_t i = 0; i < cells.size(); ++i) {
        uint64_t u;
        std::memcpy(&u, &cells[i], 8);
        if (!u) continue;
        sparse->index.push_back(static_cast<uint32_t>(i));
        sparse->values.insert(sparse->values.end(), reinterpret_cast<uint8_t *>(&u),
                              reinterpret_cast<uint8_t *>(&u) + 8);
    }
    rootlite::WBuffer plain{100}, kept{100};
    for (rootlite::WBuffer *b : {&plain, &kept}) {
        b->String("head of the object"); // 19 bytes: the cells start at an odd position
        b->I32(5000000);
        if (b == &plain) b->Array(cells.data(), cells.size());
        else b->Sparse(sparse, cells.size());
        b->String("tail");
    }
    const std::vector<uint8_t> flat = plain.Flatten();
    ASSERT_EQ(kept.Length(), flat.size());
    EXPECT_TRUE(kept.Flatten() == flat);
    const uint64_t cells_at = 23;
    const struct {
        const char *what;
        uint64_t from;
        size_t n;
    } ranges[] = {
        {"head into the cells", 0, 200},
        {"a value cut at both ends", cells_at + 37 * 8 + 3, 4},
        {"zero bytes of a value not zero", cells_at + cut * 8, 7},
        {"its last byte", cells_at + cut * 8 + 7, 1},
        {"-0.0", cells_at + (cut + 1) * 8, 8},
        {"between two values", cells_at + 38 * 8, 36 * 8},
        {"a whole block", rootlite::kMaxBlock, rootlite::kMaxBlock},
        {"the last cell into the tail", flat.size() - 12, 12},
    };
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> want(r.n, 0xAA), got(r.n, 0x55);
        plain.CopyRange(r.from, r.n, want.data());
        kept.CopyRange(r.from, r.n, got.data());
        EXPECT_TRUE(got == want);
        EXPECT_EQ(kept.ZeroRange(r.from, r.n), plain.ZeroRange(r.from, r.n));
    }
    for (int workers : {0, 3}) {
        std::vector<uint8_t> a, b;
        rootlite::LargeRecords la(101), lb(101);
        ASSERT_TRUE(la.Compress("TH2D/h", plain, workers, [&](const uint8_t *d, size_t n) {
            a.insert(a.end(), d, d + n);
            return true;
        }));
        ASSERT_TRUE(lb.Compress("TH2D/h", kept, workers, [&](const uint8_t *d, size_t n) {
            b.insert(b.end(), d, d + n);
            return true;
        }));
        EXPECT_TRUE(a == b) << workers << " workers";
    }
}

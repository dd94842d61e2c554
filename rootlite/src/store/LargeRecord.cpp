#include "store/LargeRecord.h"

#include "io/Buffer.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace rootlite {

namespace {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// The framed block of n bytes at src, or null when it does not shrink. out holds a block.
Bytes frameBlock(const uint8_t *src, size_t n, Compressor &c, uint8_t *out) {
    const size_t got = CompressInto(src, n, c, out, n);
    if (got == 0) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(out, out + got);
}

// Mostly empty blocks go to zlib in pieces read from the payload in place: nothing is staged.
// Its run-length strategy at memory level 4 suits runs of zeros between a few values: on a
// conversion's TH2D it was faster and smaller than the default strategy, libdeflate or memory
// level 8 (bench/hist2d compares them).
//
// Most of such a block is runs of zeros (79 % of that TH2D's blocks, in 4 KiB grains), and zlib
// would read every byte of them. So the block is cut into segments: a run of at least
// kSplitGrains zero grains is a segment of its own, and everything between is one too. Each
// segment is a raw deflate stream of its own, ended by a sync flush (whole, non-final blocks
// ending on a byte) and referring to nothing before it, so the segments follow one another as
// one stream; the last segment is finished instead, or when it is zeros, zlib's empty final
// block closes the stream. A zero segment is made of zlib's streams for 2^k zero grains, made
// once for the process. The zlib header and Adler-32 are added here: the checksum of zeros
// needs no pass over them: on that TH2D zlib's time fell to about a third, for 0.09 MB more.
class PieceDeflater {
  public:
    explicit PieceDeflater(int settings) : fLevel(std::min(9, std::max(1, settings % 100))) {
        std::memset(&fStream, 0, sizeof fStream);
        fReady = deflateInit2(&fStream, fLevel, Z_DEFLATED, -15, kMemLevel, Z_RLE) == Z_OK;
    }
    ~PieceDeflater() {
        if (fReady) deflateEnd(&fStream);
    }
    PieceDeflater(const PieceDeflater &) = delete;
    PieceDeflater &operator=(const PieceDeflater &) = delete;

    // The framed block of the payload's n bytes from position from, or null when it does not
    // shrink; zeros: at least kPiece zero bytes, out: room for a block.
    Bytes Frame(const WBuffer &payload, uint64_t from, size_t n, const uint8_t *zeros, uint8_t *out) {
        fPiece.resize(kPiece);
        return Deflate(
            n, zeros, out, [&](size_t at, size_t len) { return payload.ZeroRange(from + at, len); },
            [&](size_t at, size_t len) -> const uint8_t * {
                if (payload.ZeroRange(from + at, len)) return zeros;
                payload.CopyRange(from + at, len, fPiece.data());
                return fPiece.data();
            });
    }
    // The same for n zero bytes.
    Bytes FrameZeros(size_t n, const uint8_t *zeros, uint8_t *out) {
        return Deflate(
            n, zeros, out, [](size_t, size_t) { return true; },
            [&](size_t, size_t) { return zeros; });
    }

    static constexpr size_t kPiece = 64 * 1024;
    static constexpr size_t kGrain = 4096;
    static constexpr size_t kSplitGrains = 4; // shorter zero runs cost less inside a segment
    static constexpr int kMemLevel = 4;

  private:
    // zlib's header for a 32 KiB window and, as for every level with this strategy, no level
    // flags; its 4-byte Adler-32 trailer.
    static constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};
    static constexpr size_t kWrap = 2 + 4;

    // Where the compressed bytes go: [at, end); false once they would not fit.
    struct Sink {
        uint8_t *at, *end;
        bool Put(const std::vector<uint8_t> &b) {
            if (b.size() > static_cast<size_t>(end - at)) return false;
            std::memcpy(at, b.data(), b.size());
            at += b.size();
            return true;
        }
    };

    // Adler-32 after len more zeros: the first sum stays, the second grows by len times it.
    static uLong WithZeros(uLong adler, size_t len) {
        return adler32_combine(adler, ((len % 65521) << 16) | 1, static_cast<z_off_t>(len));
    }

    // Runs zlib on len bytes at p (flush: Z_NO_FLUSH, Z_SYNC_FLUSH or Z_FINISH) into sink.
    static bool Run(z_stream &zs, Sink &sink, const uint8_t *p, size_t len, int flush) {
        zs.next_in = const_cast<Bytef *>(p);
        zs.avail_in = static_cast<uInt>(len);
        zs.next_out = sink.at;
        zs.avail_out = static_cast<uInt>(sink.end - sink.at);
        const int rc = deflate(&zs, flush);
        sink.at = zs.next_out;
        // All input taken, and for a flush all output out: room was left over.
        if (rc == Z_STREAM_ERROR || zs.avail_in != 0) return false;
        if (flush == Z_FINISH) return rc == Z_STREAM_END;
        return flush == Z_NO_FLUSH || zs.avail_out > 0;
    }

    // zlib's raw stream for 2^k zero grains ended by a sync flush, or its empty final block
    // when k < 0, at this level; made once for the process. zeros: at least kPiece of them.
    static const std::vector<uint8_t> *ZeroStream(int level, int k, const uint8_t *zeros) {
        static std::mutex mutex;
        static std::map<std::pair<int, int>, std::vector<uint8_t>> made;
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<uint8_t> &m = made[{level, k}];
        if (!m.empty()) return &m;
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        if (deflateInit2(&zs, level, Z_DEFLATED, -15, kMemLevel, Z_RLE) != Z_OK) return nullptr;
        const size_t n = k < 0 ? 0 : kGrain << k;
        std::vector<uint8_t> buf(n / 64 + 64); // zeros shrink far more than 64 times
        Sink sink{buf.data(), buf.data() + buf.size()};
        bool ok = true;
        for (size_t at = 0; ok && at < n; at += kPiece)
            ok = Run(zs, sink, zeros, std::min(kPiece, n - at), Z_NO_FLUSH);
        ok = ok && Run(zs, sink, nullptr, 0, k < 0 ? Z_FINISH : Z_SYNC_FLUSH);
        deflateEnd(&zs);
        if (!ok) return nullptr;
        m.assign(buf.data(), sink.at);
        return &m;
    }

    // zero(at, len): whether those bytes of the block are zeros; piece(at, len): the bytes
    // themselves, at most kPiece of them, or zeros.
    template <class Zero, class Piece>
    Bytes Deflate(size_t n, const uint8_t *zeros, uint8_t *out, Zero zero, Piece piece) {
        // As CompressInto's rule: header and data together smaller than the input.
        if (!fReady || n <= kBlockHeader + kWrap + 1) return nullptr;
        uint8_t *z = out + kBlockHeader;
        std::memcpy(z, kZlibHeader, 2);
        Sink sink{z + 2, out + n - 1 - 4};
        uLong adler = adler32(0L, Z_NULL, 0);
        // Whole zero grains from at on.
        auto zeroRun = [&](size_t at) {
            size_t end = at;
            while (end + kGrain <= n && zero(end, kGrain))
                end += kGrain;
            return end;
        };
        size_t at = 0, run = zeroRun(0);
        bool finished = false;
        while (at < n) {
            if (run - at >= kSplitGrains * kGrain) {
                const size_t len = run - at, grains = len / kGrain;
                for (int k = 0; grains >> k; ++k) {
                    if (!((grains >> k) & 1)) continue;
                    const std::vector<uint8_t> *made = ZeroStream(fLevel, k, zeros);
                    if (!made || !sink.Put(*made)) return nullptr;
                }
                adler = WithZeros(adler, len);
                at = run;
                run = zeroRun(at);
                continue;
            }
            // A segment up to the next run of zero grains long enough to stand alone.
            size_t end = at;
            for (;;) {
                end = std::max(end + kGrain, run);
                if (end >= n) {
                    end = n;
                    break;
                }
                run = zeroRun(end);
                if (run - end >= kSplitGrains * kGrain) break;
            }
            if (deflateReset(&fStream) != Z_OK) return nullptr;
            for (size_t p = at; p < end; p += kPiece) {
                const size_t len = std::min(kPiece, end - p);
                const uint8_t *bytes = piece(p, len);
                adler = bytes == zeros ? WithZeros(adler, len) : adler32(adler, bytes, static_cast<uInt>(len));
                if (!Run(fStream, sink, bytes, len, Z_NO_FLUSH)) return nullptr;
            }
            // The last segment ends the stream itself: a block without zero runs is then what
            // one call makes.
            if (!Run(fStream, sink, nullptr, 0, end == n ? Z_FINISH : Z_SYNC_FLUSH)) return nullptr;
            at = end;
            finished = end == n;
        }
        if (!finished) {
            const std::vector<uint8_t> *last = ZeroStream(fLevel, -1, zeros);
            if (!last || !sink.Put(*last)) return nullptr;
        }
        for (int k = 0; k < 4; ++k)
            *sink.at++ = static_cast<uint8_t>(adler >> (24 - 8 * k));
        const size_t csize = static_cast<size_t>(sink.at - z);
        WriteBlockHeader(out, csize, n);
        return std::make_shared<const std::vector<uint8_t>>(out, out + kBlockHeader + csize);
    }

    z_stream fStream;
    bool fReady = false;
    std::vector<uint8_t> fPiece;
    int fLevel;
};

// The 8-byte word k of a block of n bytes, the last one padded with zeros.
uint64_t wordAt(const uint8_t *p, size_t k, size_t n) {
    uint64_t w = 0;
    std::memcpy(&w, p + 8 * k, std::min<size_t>(8, n - 8 * k));
    return w;
}

} // namespace

namespace {

// Adds the non-zero words of the len bytes at p, word first onwards of a block of n bytes, to w;
// false once they are more than most.
bool addWords(BlockWords &w, const uint8_t *p, size_t len, size_t first, size_t most) {
    const size_t end = first + (len + 7) / 8;
    for (size_t k = first; k < end; ++k)
        if (const uint64_t v = wordAt(p, k - first, len)) {
            if (w.at.size() == most) return false; // too dense to be worth keeping
            w.at.push_back(static_cast<uint32_t>(k));
            w.value.push_back(v);
        }
    return true;
}

} // namespace

std::shared_ptr<const BlockWords> WordsIn(const WBuffer &payload, uint64_t from, size_t n) {
    auto w = std::make_shared<BlockWords>();
    const size_t most = (n + 7) / 8 / BlockWords::kMostOfOne;
    constexpr size_t kPiece = 64 * 1024; // a multiple of 8
    std::vector<uint8_t> buf;
    for (size_t at = 0; at < n; at += kPiece) {
        const size_t len = std::min(kPiece, n - at);
        if (payload.ZeroRange(from + at, len)) continue;
        buf.resize(kPiece);
        payload.CopyRange(from + at, len, buf.data());
        if (!addWords(*w, buf.data(), len, at / 8, most)) return nullptr;
    }
    return w;
}

bool WordsHold(const BlockWords &w, const WBuffer &payload, uint64_t from, size_t n) {
    constexpr size_t kPiece = 64 * 1024; // a multiple of 8
    std::vector<uint8_t> buf(kPiece);
    size_t next = 0; // the next kept word
    for (size_t at = 0; at < n; at += kPiece) {
        const size_t len = std::min(kPiece, n - at);
        const size_t first = at / 8, end = (at + len + 7) / 8;
        if (payload.ZeroRange(from + at, len)) {
            if (next < w.at.size() && w.at[next] < end) return false;
            continue;
        }
        payload.CopyRange(from + at, len, buf.data());
        for (size_t k = first; k < end; ++k) {
            const uint64_t v = wordAt(buf.data(), k - first, len);
            if (next < w.at.size() && w.at[next] == k) {
                if (v != w.value[next]) return false;
                ++next;
            } else if (v) {
                return false;
            }
        }
    }
    return next == w.at.size();
}

bool BlockHolds(const std::vector<uint8_t> &framed, const WBuffer &payload, uint64_t from, size_t n) {
    if (framed.size() <= kBlockHeader || BlockUncompressedSize(framed.data()) != n ||
        BlockCompressedSize(framed.data()) != framed.size() - kBlockHeader)
        return false;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef *>(framed.data() + kBlockHeader);
    zs.avail_in = static_cast<uInt>(framed.size() - kBlockHeader);
    constexpr size_t kPiece = 64 * 1024;
    std::vector<uint8_t> got(kPiece), want(kPiece);
    uint64_t done = 0;
    bool same = true;
    for (;;) {
        zs.next_out = got.data();
        zs.avail_out = static_cast<uInt>(kPiece);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = kPiece - zs.avail_out;
        if (done + produced > n) {
            same = false;
            break;
        }
        payload.CopyRange(from + done, produced, want.data());
        if (std::memcmp(got.data(), want.data(), produced) != 0) {
            same = false;
            break;
        }
        done += produced;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) {
            same = false;
            break;
        }
    }
    same = same && done == n && zs.avail_in == 0;
    inflateEnd(&zs);
    return same;
}

// One Compress call: the blocks, the staging buffers, and the threads that make them.
class LargeRecords::Job {
  public:
    Job(LargeRecords &owner, const WBuffer &payload, const Kept *kept)
        : fOwner(owner), fPayload(payload), fKept(kept),
          fCount(static_cast<size_t>((payload.Length() + kMaxBlock - 1) / kMaxBlock)) {}

    size_t Count() const { return fCount; }

    // What a thread makes blocks with: the file's compressor for dense blocks, zlib in pieces
    // for mostly empty ones, and room for one block, allocated on first use.
    struct Tools {
        Compressor &c;
        PieceDeflater pieces;
        std::unique_ptr<uint8_t[]> out;
        Tools(Compressor &c, int settings) : c(c), pieces(settings) {}
    };

    // Block i.
    Block Make(size_t i, Tools &t) {
        const uint64_t from = static_cast<uint64_t>(i) * kMaxBlock;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kMaxBlock, fPayload.Length() - from));
        Block b;
        if (fPayload.ZeroRange(from, n)) {
            b.zero = true;
            b.framed = fOwner.ZeroBlock(n);
            return b;
        }
        if (fKept && i < fKept->blocks.size()) {
            const Block &k = fKept->blocks[i];
            if (!k.zero && k.framed &&
                (k.words ? WordsHold(*k.words, fPayload, from, n) : BlockHolds(*k.framed, fPayload, from, n))) {
                b.framed = k.framed;
                b.words = k.words;
                b.reused = true;
                return b;
            }
        }
        if (!t.out) t.out.reset(new uint8_t[kMaxBlock]); // never zero-filled
        if (auto words = WordsIn(fPayload, from, n)) {
            b.framed = t.pieces.Frame(fPayload, from, n, fOwner.Zeros(), t.out.get());
            if (b.framed) b.words = std::move(words);
            return b;
        }
        Stage *stage = Acquire();
        // The stage reads as zeros: only its pages that receive non-zero bytes become resident.
        for (size_t at = 0; at < n; at += kPage) {
            const size_t len = std::min(kPage, n - at);
            if (!fPayload.ZeroRange(from + at, len)) fPayload.CopyRange(from + at, len, stage->data + at);
        }
        b.framed = frameBlock(stage->data, n, t.c, t.out.get());
        stage->Clear();
        Release(stage);
        return b;
    }

  private:
    static constexpr size_t kPage = 4096;

    // One block of fresh anonymous memory; Clear gives its pages back, so that they read as
    // zeros again.
    struct Stage {
        Stage() {
            void *p = mmap(nullptr, kMaxBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            data = static_cast<uint8_t *>(p);
        }
        ~Stage() { munmap(data, kMaxBlock); }
        Stage(const Stage &) = delete;
        Stage &operator=(const Stage &) = delete;
        void Clear() {
            if (madvise(data, kMaxBlock, MADV_DONTNEED) != 0) std::memset(data, 0, kMaxBlock);
        }
        uint8_t *data = nullptr;
    };

    Stage *Acquire() {
        std::unique_lock<std::mutex> lock(fStageMutex);
        fStageFree.wait(lock, [&] { return !fFree.empty() || fMade < kMaxStaged; });
        if (!fFree.empty()) {
            Stage *p = fFree.back();
            fFree.pop_back();
            return p;
        }
        ++fMade;
        fStages.emplace_back(new Stage);
        return fStages.back().get();
    }
    void Release(Stage *p) {
        {
            std::lock_guard<std::mutex> lock(fStageMutex);
            fFree.push_back(p);
        }
        fStageFree.notify_one();
    }

    LargeRecords &fOwner;
    const WBuffer &fPayload;
    const Kept *fKept;
    size_t fCount;
    std::mutex fStageMutex;
    std::condition_variable fStageFree;
    std::vector<std::unique_ptr<Stage>> fStages;
    std::vector<Stage *> fFree;
    int fMade = 0;
};

LargeRecords::LargeRecords(int settings) : fSettings(settings), fCompressor(MakeCompressor(settings)) {}

LargeRecords::~LargeRecords() {
    std::free(fZeros);
}

const uint8_t *LargeRecords::Zeros() {
    std::lock_guard<std::mutex> lock(fZeroMutex);
    return ZerosLocked();
}

const uint8_t *LargeRecords::ZerosLocked() {
    // calloc'd and only ever read: its pages stay the kernel's shared zero page.
    if (!fZeros) fZeros = static_cast<uint8_t *>(std::calloc(kMaxBlock, 1));
    if (!fZeros) throw std::bad_alloc();
    return fZeros;
}

Bytes LargeRecords::ZeroBlock(size_t n) {
    std::lock_guard<std::mutex> lock(fZeroMutex);
    for (const auto &z : fZeroBlocks)
        if (z.first == n) return z.second;
    ZerosLocked();
    std::unique_ptr<uint8_t[]> out(new uint8_t[n]);
    PieceDeflater d(fSettings);
    Bytes framed = d.FrameZeros(n, fZeros, out.get());
    fZeroBlocks.emplace_back(n, framed);
    return framed;
}

const LargeRecords::Kept *LargeRecords::Find(const std::string &id, uint64_t length) const {
    for (const Kept &k : fKept)
        if (k.id == id && k.length == length) return &k;
    return nullptr;
}

void LargeRecords::Keep(const std::string &id, uint64_t length, const std::vector<Block> &blocks) {
    fKept.erase(std::remove_if(fKept.begin(), fKept.end(), [&](const Kept &k) { return k.id == id; }),
                fKept.end());
    if (blocks.empty()) return;
    if (fKept.size() == kKeptObjects) fKept.erase(fKept.begin());
    Kept k{id, length, blocks};
    size_t wordBytes = 0;
    for (Block &b : k.blocks) {
        if (b.zero) b.framed.reset(); // zero blocks are found by their bytes alone
        if (b.words) wordBytes += b.words->at.size() * 12;
    }
    // Beyond that, kept blocks are checked by inflating them instead.
    if (wordBytes > kKeptWordBytes)
        for (Block &b : k.blocks)
            b.words.reset();
    fKept.push_back(std::move(k));
}

bool LargeRecords::Compress(const std::string &id, const WBuffer &payload, int workers,
                            const Sink &sink) {
    const Kept *kept = Find(id, payload.Length());
    Job job(*this, payload, kept);
    const size_t count = job.Count();
    std::vector<Block> blocks(count);
    fCounts = Counts();
    bool ok = true;
    auto take = [&](const Block &b) {
        ok = ok && b.framed && sink(b.framed->data(), b.framed->size());
        if (b.zero) ++fCounts.zero;
        else if (b.reused) ++fCounts.reused;
        else ++fCounts.compressed;
        return ok;
    };
    const size_t threads = std::min(static_cast<size_t>(std::max(workers, 0)), count);
    if (threads == 0) {
        Job::Tools tools(*fCompressor, fSettings);
        for (size_t i = 0; i < count && ok; ++i) {
            blocks[i] = job.Make(i, tools);
            take(blocks[i]);
        }
    } else {
        std::mutex m;
        std::condition_variable cv;
        std::vector<char> ready(count, 0);
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                const std::unique_ptr<Compressor> c = MakeCompressor(fSettings);
                Job::Tools tools(*c, fSettings);
                for (size_t i; !stop && (i = next++) < count;) {
                    Block b = job.Make(i, tools);
                    std::lock_guard<std::mutex> lock(m);
                    blocks[i] = std::move(b);
                    ready[i] = 1;
                    cv.notify_all();
                }
            });
        for (size_t i = 0; i < count && ok; ++i) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return ready[i] != 0; });
            lock.unlock();
            take(blocks[i]);
        }
        stop = true;
        for (std::thread &t : pool)
            t.join();
    }
    Keep(id, payload.Length(), ok ? blocks : std::vector<Block>());
    return ok;
}

} // namespace rootlite

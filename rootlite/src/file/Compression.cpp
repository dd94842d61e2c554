#include "file/Compression.h"

#include "io/Buffer.h"

#include <zlib.h>
#ifdef ROOTLITE_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstring>
#include <map>

namespace rootlite {

namespace {

// Large histograms are mostly empty: a block of zeros compresses to the same bytes every time,
// so each size is compressed once.
class ZeroBlocks {
  public:
    static bool IsZero(const uint8_t *src, size_t n) {
        return n >= 4096 && src[0] == 0 && std::memcmp(src, src + 1, n - 1) == 0;
    }
    // The cached result's size, 0 when not cached or when it does not fit cap.
    size_t Find(size_t n, uint8_t *dst, size_t cap, bool &known) const {
        auto it = fBlocks.find(n);
        known = it != fBlocks.end();
        if (!known || it->second.size() > cap) return 0;
        std::memcpy(dst, it->second.data(), it->second.size());
        return it->second.size();
    }
    void Keep(size_t n, const uint8_t *out, size_t len) { fBlocks[n].assign(out, out + len); }

  private:
    std::map<size_t, std::vector<uint8_t>> fBlocks;
};

// Both libraries write complete zlib streams (header, deflate data, Adler-32), which ROOT's
// "ZL" framing holds unchanged and any zlib inflates.
class DeflateCompressor : public Compressor {
  public:
    size_t Compress(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        const bool zeros = ZeroBlocks::IsZero(src, n);
        if (zeros) {
            bool known = false;
            const size_t got = fZeros.Find(n, dst, cap, known);
            if (known) return got;
        }
        const size_t out = DeflateInto(src, n, dst, cap);
        if (zeros && out) fZeros.Keep(n, dst, out);
        return out;
    }
    const char *Tag() const override { return "ZL"; }
    uint8_t Method() const override { return Z_DEFLATED; }

  protected:
    virtual size_t DeflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) = 0;

  private:
    ZeroBlocks fZeros;
};

class ZlibCompressor : public DeflateCompressor {
  public:
    explicit ZlibCompressor(int level) : fLevel(level < 1 ? 1 : level > 9 ? 9 : level) {
        std::memset(&fStream, 0, sizeof fStream);
        fReady = deflateInit2(&fStream, fLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZlibCompressor() override {
        if (fReady) deflateEnd(&fStream);
    }

  protected:
    size_t DeflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        if (!fReady || deflateReset(&fStream) != Z_OK) return 0;
        fStream.next_in = const_cast<Bytef *>(src);
        fStream.avail_in = static_cast<uInt>(n);
        fStream.next_out = dst;
        fStream.avail_out = static_cast<uInt>(cap);
        const int rc = deflate(&fStream, Z_FINISH);
        if (rc != Z_STREAM_END) return 0; // did not fit
        return cap - fStream.avail_out;
    }

  private:
    int fLevel;
    z_stream fStream;
    bool fReady = false;
};

#ifdef ROOTLITE_HAVE_ISAL
// ISA-L has levels 0 to 3; on basket bytes its level 1 is about 3.4 times as fast as zlib's
// and no larger, so ROOT's levels map onto its 1 (fast) to 3 (smallest).
class IsalCompressor : public DeflateCompressor {
  public:
    explicit IsalCompressor(int level) : fLevel(level <= 1 ? 1 : level == 2 ? 2 : 3) {
        static const uint32_t kWork[] = {0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT,
                                         ISAL_DEF_LVL3_DEFAULT};
        fWork.reset(new uint8_t[kWork[fLevel]]);
        fWorkSize = kWork[fLevel];
    }

  protected:
    size_t DeflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        isal_zstream z;
        isal_deflate_stateless_init(&z);
        z.level = static_cast<uint32_t>(fLevel);
        z.level_buf = fWork.get();
        z.level_buf_size = fWorkSize;
        z.gzip_flag = IGZIP_ZLIB;
        z.end_of_stream = 1;
        z.flush = NO_FLUSH;
        z.next_in = const_cast<uint8_t *>(src);
        z.avail_in = static_cast<uint32_t>(n);
        z.next_out = dst;
        z.avail_out = static_cast<uint32_t>(std::min<size_t>(cap, 0xFFFFFFFFu));
        if (isal_deflate_stateless(&z) != COMP_OK) return 0; // did not fit
        return z.total_out;
    }

  private:
    int fLevel;
    std::unique_ptr<uint8_t[]> fWork;
    uint32_t fWorkSize = 0;
};
#endif

void frame(uint8_t *h, const Compressor &c, size_t csize, size_t usize) {
    h[0] = static_cast<uint8_t>(c.Tag()[0]);
    h[1] = static_cast<uint8_t>(c.Tag()[1]);
    h[2] = c.Method();
    h[3] = static_cast<uint8_t>(csize);
    h[4] = static_cast<uint8_t>(csize >> 8);
    h[5] = static_cast<uint8_t>(csize >> 16);
    h[6] = static_cast<uint8_t>(usize);
    h[7] = static_cast<uint8_t>(usize >> 8);
    h[8] = static_cast<uint8_t>(usize >> 16);
}

} // namespace

std::unique_ptr<Compressor> MakeCompressor(int settings) {
    const int level = settings % 100;
    if (level <= 0) return nullptr;
#ifdef ROOTLITE_HAVE_ISAL
    return std::make_unique<IsalCompressor>(level);
#else
    return std::make_unique<ZlibCompressor>(level);
#endif
}

const char *CompressionLibrary() {
#ifdef ROOTLITE_HAVE_ISAL
    return "isa-l";
#else
    return "zlib";
#endif
}

bool CompressBytes(const uint8_t *src, size_t n, Compressor &c, std::vector<uint8_t> &out) {
    for (size_t done = 0; done < n;) {
        const size_t len = std::min(kMaxBlock, n - done);
        const size_t at = out.size();
        // A block is only worth keeping if header and data together are smaller than the input.
        if (len <= kBlockHeader) return false;
        out.resize(at + len);
        const size_t csize =
            c.Compress(src + done, len, out.data() + at + kBlockHeader, len - kBlockHeader - 1);
        if (csize == 0) {
            out.resize(at);
            return false;
        }
        frame(out.data() + at, c, csize, len);
        out.resize(at + kBlockHeader + csize);
        done += len;
    }
    return true;
}

bool CompressPayload(const WBuffer &payload, Compressor &c,
                     const std::function<bool(const uint8_t *, size_t)> &sink) {
    const uint64_t total = payload.Length();
    std::vector<uint8_t> block;
    block.reserve(static_cast<size_t>(std::min<uint64_t>(total, kMaxBlock)));
    std::vector<uint8_t> out;
    bool ok = true;
    auto flush = [&]() {
        out.clear();
        if (!CompressBytes(block.data(), block.size(), c, out)) return false;
        block.clear();
        return sink(out.data(), out.size());
    };
    payload.Emit([&](const uint8_t *p, size_t n) {
        while (n > 0) {
            const size_t take = std::min(n, kMaxBlock - block.size());
            block.insert(block.end(), p, p + take);
            p += take;
            n -= take;
            if (block.size() == kMaxBlock && !flush()) {
                ok = false;
                return false;
            }
        }
        return true;
    });
    if (ok && !block.empty()) ok = flush();
    return ok;
}

} // namespace rootlite

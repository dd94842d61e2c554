#include "file/Compression.h"

#include <zlib.h>
#ifdef ROOTLITE_HAVE_LIBDEFLATE
#include <libdeflate.h>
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

#ifdef ROOTLITE_HAVE_LIBDEFLATE
// libdeflate's output is a function of the input and the level alone, whichever thread and
// whatever it compressed before, so files are the same for any number of workers. On basket
// bytes its level 1 is about 2.4 times as fast as zlib's and 4 % smaller.
class LibdeflateCompressor : public DeflateCompressor {
  public:
    explicit LibdeflateCompressor(int level)
        : fC(libdeflate_alloc_compressor(level < 1 ? 1 : level > 12 ? 12 : level)) {}
    ~LibdeflateCompressor() override {
        if (fC) libdeflate_free_compressor(fC);
    }

  protected:
    size_t DeflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        return fC ? libdeflate_zlib_compress(fC, src, n, dst, cap) : 0;
    }

  private:
    libdeflate_compressor *fC;
};
#endif

void frame(uint8_t *h, const char *tag, uint8_t method, size_t csize, size_t usize) {
    h[0] = static_cast<uint8_t>(tag[0]);
    h[1] = static_cast<uint8_t>(tag[1]);
    h[2] = method;
    h[3] = static_cast<uint8_t>(csize);
    h[4] = static_cast<uint8_t>(csize >> 8);
    h[5] = static_cast<uint8_t>(csize >> 16);
    h[6] = static_cast<uint8_t>(usize);
    h[7] = static_cast<uint8_t>(usize >> 8);
    h[8] = static_cast<uint8_t>(usize >> 16);
}

} // namespace

void WriteBlockHeader(uint8_t *header, size_t csize, size_t usize) {
    frame(header, "ZL", Z_DEFLATED, csize, usize);
}

std::unique_ptr<Compressor> MakeCompressor(int settings) {
    const int level = settings % 100;
    if (level <= 0) return nullptr;
#ifdef ROOTLITE_HAVE_LIBDEFLATE
    return std::make_unique<LibdeflateCompressor>(level);
#else
    return std::make_unique<ZlibCompressor>(level);
#endif
}

const char *CompressionLibrary() {
#ifdef ROOTLITE_HAVE_LIBDEFLATE
    return "libdeflate";
#else
    return "zlib";
#endif
}

size_t CompressInto(const uint8_t *src, size_t n, Compressor &c, uint8_t *dst, size_t cap) {
    size_t at = 0;
    for (size_t done = 0; done < n;) {
        const size_t len = std::min(kMaxBlock, n - done);
        // A block is only worth keeping if header and data together are smaller than the input.
        if (len <= kBlockHeader || at + len > cap) return 0;
        const size_t csize =
            c.Compress(src + done, len, dst + at + kBlockHeader, len - kBlockHeader - 1);
        if (csize == 0) return 0;
        frame(dst + at, c.Tag(), c.Method(), csize, len);
        at += kBlockHeader + csize;
        done += len;
    }
    return at;
}

bool CompressBytes(const uint8_t *src, size_t n, Compressor &c, std::vector<uint8_t> &out) {
    const size_t at = out.size();
    out.resize(at + n);
    const size_t got = CompressInto(src, n, c, out.data() + at, n);
    out.resize(got ? at + got : at);
    return got > 0;
}

} // namespace rootlite

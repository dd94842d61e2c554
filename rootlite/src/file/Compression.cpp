#include "file/Compression.h"

#include "io/Buffer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace rootlite {

namespace {

class ZlibCompressor : public Compressor {
  public:
    explicit ZlibCompressor(int level) : fLevel(level < 1 ? 1 : level > 9 ? 9 : level) {
        std::memset(&fStream, 0, sizeof fStream);
        fReady = deflateInit2(&fStream, fLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZlibCompressor() override {
        if (fReady) deflateEnd(&fStream);
    }
    size_t Compress(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        // Large histograms are mostly empty: a block of zeros compresses to the same bytes
        // every time, so it is compressed once.
        const bool zeros = n >= 4096 && src[0] == 0 && std::memcmp(src, src + 1, n - 1) == 0;
        if (zeros) {
            auto it = fZeroBlocks.find(n);
            if (it != fZeroBlocks.end()) {
                if (it->second.size() > cap) return 0;
                std::memcpy(dst, it->second.data(), it->second.size());
                return it->second.size();
            }
        }
        const size_t out = deflateInto(src, n, dst, cap);
        if (zeros && out) fZeroBlocks[n].assign(dst, dst + out);
        return out;
    }
    size_t deflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) {
        if (!fReady || deflateReset(&fStream) != Z_OK) return 0;
        fStream.next_in = const_cast<Bytef *>(src);
        fStream.avail_in = static_cast<uInt>(n);
        fStream.next_out = dst;
        fStream.avail_out = static_cast<uInt>(cap);
        const int rc = deflate(&fStream, Z_FINISH);
        if (rc != Z_STREAM_END) return 0; // did not fit
        return cap - fStream.avail_out;
    }
    const char *Tag() const override { return "ZL"; }
    uint8_t Method() const override { return Z_DEFLATED; }

  private:
    int fLevel;
    z_stream fStream;
    std::map<size_t, std::vector<uint8_t>> fZeroBlocks;
    bool fReady = false;
};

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
    return std::make_unique<ZlibCompressor>(level);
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

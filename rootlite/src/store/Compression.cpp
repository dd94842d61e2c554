#include "store/Compression.h"

#include <zlib.h>
#ifdef ROOTLITE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef ROOTLITE_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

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
// bytes its level 1 is faster than zlib's and a little smaller (bench/compress measures it).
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

#ifdef ROOTLITE_HAVE_ISAL
// ISA-L's levels are 1 to 3: ROOT's level 1 (the conversion's) is its 1, 2 its 2, 3 and above
// its 3. Its level 1 is faster than libdeflate's for slightly larger blocks (bench/compress
// measures both).
//
// Its output is a function of the input and the level only when every field of the stream it
// reads has been set. isal_deflate_stateless_init leaves hist_bits (the match window) as it
// finds it: a stream on the stack then took what earlier calls had left there, and where that
// was 1 to 14 the window shrank to 2^hist_bits bytes, so a basket compressed on one thread
// came out other than on another, and valgrind saw the read. So the stream and the level
// buffer are zeroed once, each call sets every field the library reads, and the hash table in
// the level buffer is cleared by isal_deflate_stateless itself on every call (a whole stream,
// no history): nothing of an earlier block is reached.
class IsalCompressor : public DeflateCompressor {
  public:
    explicit IsalCompressor(int level)
        : fLevel(level <= 1 ? 1 : level == 2 ? 2 : 3), fStream(new isal_zstream()),
          fWork(WorkSize(fLevel), 0) {}

  protected:
    size_t DeflateInto(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) override {
        if (n > UINT32_MAX) return 0;
        isal_zstream &z = *fStream;
        isal_deflate_stateless_init(&z); // also the default Huffman tables
        z.level = static_cast<uint32_t>(fLevel);
        z.level_buf = fWork.data();
        z.level_buf_size = static_cast<uint32_t>(fWork.size());
        z.hist_bits = 0; // the whole 32 KiB window
        z.gzip_flag = IGZIP_ZLIB;
        z.flush = NO_FLUSH;
        z.end_of_stream = 1;
        z.next_in = const_cast<uint8_t *>(src);
        z.avail_in = static_cast<uint32_t>(n);
        z.next_out = dst;
        z.avail_out = static_cast<uint32_t>(std::min<size_t>(cap, UINT32_MAX));
        if (isal_deflate_stateless(&z) != COMP_OK) return 0; // did not fit
        return z.total_out;
    }

  private:
    static size_t WorkSize(int level) {
        return level == 1 ? ISAL_DEF_LVL1_DEFAULT : level == 2 ? ISAL_DEF_LVL2_DEFAULT : ISAL_DEF_LVL3_DEFAULT;
    }
    int fLevel;
    std::unique_ptr<isal_zstream> fStream; // 80 KB: on the heap, zeroed
    std::vector<uint8_t> fWork;
};
#endif

} // namespace

void WriteBlockHeader(uint8_t *header, size_t csize, size_t usize) {
    WriteBlockHeader(header, "ZL", Z_DEFLATED, csize, usize);
}

// ISA-L is the default only where the build asks for it (ROOTLITE_ISAL_DEFAULT): its levels 1
// and 2 choose between equally valid encodings of some inputs by the address of the caller's
// isal_zstream (bench/isal_address shows it), and each worker's stream lies at a new address
// in every run, so about one conversion in a hundred wrote a basket otherwise. Its level 3 did
// not vary, but is no faster than libdeflate's level 1.
std::vector<const char *> CompressionLibraries() {
    std::vector<const char *> all;
#if defined(ROOTLITE_HAVE_ISAL) && defined(ROOTLITE_ISAL_DEFAULT)
    all.push_back("isa-l");
#endif
#ifdef ROOTLITE_HAVE_LIBDEFLATE
    all.push_back("libdeflate");
#endif
#if defined(ROOTLITE_HAVE_ISAL) && !defined(ROOTLITE_ISAL_DEFAULT)
    all.push_back("isa-l");
#endif
    all.push_back("zlib");
    return all;
}

const char *CompressionLibrary() {
    return CompressionLibraries().front();
}

std::unique_ptr<Compressor> MakeCompressorWith(const char *library, int settings) {
    const int level = settings % 100;
    const std::string name = library ? library : "";
    if (level <= 0) return nullptr;
#ifdef ROOTLITE_HAVE_ISAL
    if (name == "isa-l") return std::make_unique<IsalCompressor>(level);
#endif
#ifdef ROOTLITE_HAVE_LIBDEFLATE
    if (name == "libdeflate") return std::make_unique<LibdeflateCompressor>(level);
#endif
    if (name == "zlib") return std::make_unique<ZlibCompressor>(level);
    return nullptr;
}

std::unique_ptr<Compressor> MakeCompressor(int settings) {
    return MakeCompressorWith(CompressionLibrary(), settings);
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
        WriteBlockHeader(dst + at, c.Tag(), c.Method(), csize, len);
        at += kBlockHeader + csize;
        done += len;
    }
    return at;
}

} // namespace rootlite

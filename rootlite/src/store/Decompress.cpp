#include "store/Decompress.h"

#include "store/Compression.h"

#include <zlib.h>

#ifdef ROOTLITE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#ifdef ROOTLITE_HAVE_ZSTD
#include <zstd.h>
#endif
#ifdef ROOTLITE_HAVE_LZ4
#include <lz4.h>
#endif
#ifdef ROOTLITE_HAVE_LZMA
#include <lzma.h>
#endif

#include <cstring>
#include <memory>
#include <string>

namespace rootlite {

namespace {

#ifdef ROOTLITE_HAVE_LIBDEFLATE
// libdeflate inflates a whole zlib stream at once, Adler-32 checked, in about 0.6 of zlib's
// time; one decompressor per thread, as readers may run on several.
bool Inflate(const uint8_t *src, size_t n, uint8_t *dst, size_t want) {
    struct Free {
        void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
    // Without an actual-size pointer the stream must fill exactly want bytes.
    return d && libdeflate_zlib_decompress(d.get(), src, n, dst, want, nullptr) == LIBDEFLATE_SUCCESS;
}
#else
bool Inflate(const uint8_t *src, size_t n, uint8_t *dst, size_t want) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(src);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = dst;
    z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && z.total_out == want;
    inflateEnd(&z);
    return ok;
}
#endif

// One block: false with a reason when its algorithm is unknown or its data are corrupt.
bool Block(const char tag[2], const uint8_t *src, size_t n, uint8_t *dst, size_t want,
           std::string &error) {
    const std::string name(tag, 2);
    if (name == "ZL") {
        if (Inflate(src, n, dst, want)) return true;
        error = "corrupt zlib block";
        return false;
    }
#ifdef ROOTLITE_HAVE_ZSTD
    if (name == "ZS") {
        const size_t got = ZSTD_decompress(dst, want, src, n);
        if (!ZSTD_isError(got) && got == want) return true;
        error = "corrupt ZSTD block";
        return false;
    }
#endif
#ifdef ROOTLITE_HAVE_LZ4
    if (name == "L4") {
        // An 8-byte checksum of the compressed data precedes the LZ4 block.
        if (n >= 8 && LZ4_decompress_safe(reinterpret_cast<const char *>(src + 8),
                                          reinterpret_cast<char *>(dst), static_cast<int>(n - 8),
                                          static_cast<int>(want)) == static_cast<int>(want))
            return true;
        error = "corrupt LZ4 block";
        return false;
    }
#endif
#ifdef ROOTLITE_HAVE_LZMA
    if (name == "XZ") {
        uint64_t memlimit = UINT64_MAX;
        size_t inPos = 0, outPos = 0;
        if (lzma_stream_buffer_decode(&memlimit, 0, nullptr, src, &inPos, n, dst, &outPos, want) ==
                LZMA_OK &&
            outPos == want)
            return true;
        error = "corrupt LZMA block";
        return false;
    }
#endif
    static const char *kKnown[][2] = {{"ZS", "ZSTD"}, {"L4", "LZ4"}, {"XZ", "LZMA"},
                                      {"CS", "ROOT's old deflate (CS)"}};
    for (auto &k : kKnown)
        if (name == k[0]) {
            error = std::string("compression algorithm ") + k[1] + " is not supported by this build";
            return false;
        }
    error = "unknown compression algorithm";
    return false;
}

// The most one stored byte of a block can become (the block's header not counted), with the
// name used in messages. zlib: deflate's 258-byte match in 2 bits, about 1032:1. LZ4: a
// match grows by 255 bytes per byte of length. ZSTD: a 3-byte block header and 1 byte repeat
// into 128 KB. LZMA: 16 MB of zeros make about 2.5 KB (6800:1), doubled for a margin. A
// block claiming more is damaged or hostile, refused before anything is allocated for it.
struct Expansion {
    const char *tag, *name;
    size_t ratio;
};
constexpr Expansion kExpansion[] = {
    {"ZL", "zlib", 1032}, {"L4", "LZ4", 256}, {"ZS", "ZSTD", 32768}, {"XZ", "LZMA", 16384},
    {"CS", "ROOT's old deflate", 1032},
};

const Expansion *ExpansionOf(const char tag[2]) {
    for (const Expansion &e : kExpansion)
        if (tag[0] == e.tag[0] && tag[1] == e.tag[1]) return &e;
    return nullptr;
}

} // namespace

bool CanDecompress(const char tag[2]) {
    const std::string name(tag, 2);
    if (name == "ZL") return true;
#ifdef ROOTLITE_HAVE_ZSTD
    if (name == "ZS") return true;
#endif
#ifdef ROOTLITE_HAVE_LZ4
    if (name == "L4") return true;
#endif
#ifdef ROOTLITE_HAVE_LZMA
    if (name == "XZ") return true;
#endif
    return false;
}

bool DecompressPayload(const uint8_t *src, size_t n, size_t objlen, std::vector<uint8_t> &out,
                       std::string &error) {
    if (n == objlen) { // stored as it is
        out.assign(src, src + n);
        return true;
    }
    out.clear();
    if (n > objlen) {
        error = "stored payload longer than the object";
        return false;
    }
    // Every block header checked first, so that what is allocated follows what the blocks
    // really hold, not the size a damaged key announces; then the blocks inflate straight
    // into out, whose memory a caller reading record after record keeps.
    size_t in = 0, done = 0;
    while (done < objlen) {
        if (n - in < kBlockHeader) {
            error = "compressed payload cut short";
            return false;
        }
        const uint8_t *h = src + in;
        const size_t csize = BlockCompressedSize(h);
        const size_t usize = BlockUncompressedSize(h);
        if (csize > n - in - kBlockHeader || usize > objlen - done || usize == 0) {
            error = "compression block sizes do not fit the record";
            return false;
        }
        const char tag[2] = {char(h[0]), char(h[1])};
        if (const Expansion *e = ExpansionOf(tag)) {
            if (usize > csize * e->ratio) {
                error = "compression block claims " + std::to_string(usize) + " bytes from " +
                        std::to_string(csize) + ", more than " + e->name + " can expand (" +
                        std::to_string(e->ratio) + ":1)";
                return false;
            }
        } else if (!Block(tag, nullptr, 0, nullptr, 0, error)) { // names the unknown algorithm
            return false;
        }
        in += kBlockHeader + csize;
        done += usize;
    }
    out.resize(objlen);
    in = done = 0;
    while (done < objlen) {
        const uint8_t *h = src + in;
        const size_t csize = BlockCompressedSize(h), usize = BlockUncompressedSize(h);
        const char tag[2] = {char(h[0]), char(h[1])};
        if (!Block(tag, h + kBlockHeader, csize, out.data() + done, usize, error)) {
            out.clear();
            return false;
        }
        in += kBlockHeader + csize;
        done += usize;
    }
    return true;
}

} // namespace rootlite

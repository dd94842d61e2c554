// isal_address [ADDRESSES]: one input, compressed by ISA-L with its isal_zstream placed at
// ADDRESSES different addresses (default 4000, the same list every run) and everything else
// unchanged: the input, the level buffer and the output buffer stay where they are and are
// cleared before each call, the stream is cleared and every field ISA-L reads is set.
//
// Prints, for each level, how many different encodings came out (all inflate to the input).
// On the machines we build on, levels 1 and 2 give two encodings, levels 0 and 3 one: which
// one a level-1 call writes depends on the stream's address alone (not on its contents or
// what lies around it, not on ASLR otherwise: the same address gives the same bytes in every
// process). Compression workers each have their own stream, and the heap puts it at a new
// address in every run, so a file compressed with ISA-L level 1 is not the same from run to
// run, about one conversion in a hundred.
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

size_t LevelBufferSize(int level) {
    switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

} // namespace

int main(int argc, char **argv) {
    const long addresses = argc > 1 ? std::atol(argv[1]) : 4000;
    // A basket of ten equal doubles (22.12, big-endian), as a tree of constants writes it.
    std::vector<uint8_t> input;
    const uint8_t value[8] = {0x40, 0x36, 0x1e, 0xb8, 0x51, 0xeb, 0x85, 0x1e};
    for (int i = 0; i < 10; ++i) input.insert(input.end(), value, value + 8);

    const size_t span = (sizeof(isal_zstream) + 0xffff) & ~size_t(0xffff);
    std::vector<uint8_t> level_buf(LevelBufferSize(3)), out(4096), back(input.size());
    int status = 0;
    for (int level = 0; level <= 3; ++level) {
        std::map<std::vector<uint8_t>, uintptr_t> encodings; // bytes -> first address
        uint64_t x = 0x9e3779b97f4a7c15ULL;
        long tried = 0;
        while (tried < addresses) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17; // the same addresses every run
            const uintptr_t at = (0x100000000ULL + x % 0x7e0000000000ULL) & ~uintptr_t(0xffff);
            void *m = mmap(reinterpret_cast<void *>(at), span, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (m == MAP_FAILED) continue;
            if (reinterpret_cast<uintptr_t>(m) != at) { // an old kernel took it as a hint
                munmap(m, span);
                continue;
            }
            ++tried;
            isal_zstream &z = *static_cast<isal_zstream *>(m);
            std::memset(&z, 0, sizeof z);
            std::memset(level_buf.data(), 0, level_buf.size());
            isal_deflate_stateless_init(&z);
            z.level = static_cast<uint32_t>(level);
            z.level_buf = level ? level_buf.data() : nullptr;
            z.level_buf_size = static_cast<uint32_t>(LevelBufferSize(level));
            z.hist_bits = 0;
            z.gzip_flag = IGZIP_ZLIB;
            z.flush = NO_FLUSH;
            z.end_of_stream = 1;
            z.next_in = input.data();
            z.avail_in = static_cast<uint32_t>(input.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uint32_t>(out.size());
            const int rc = isal_deflate_stateless(&z);
            const uint32_t n = z.total_out;
            munmap(m, span);
            uLongf back_len = back.size();
            if (rc != COMP_OK || uncompress(back.data(), &back_len, out.data(), n) != Z_OK ||
                back_len != input.size() || std::memcmp(back.data(), input.data(), input.size()) != 0) {
                std::printf("level %d: stream at %#lx: not a valid zlib stream of the input\n", level,
                            static_cast<unsigned long>(at));
                status = 1;
                continue;
            }
            encodings.emplace(std::vector<uint8_t>(out.begin(), out.begin() + n), at);
        }
        std::printf("ISA-L level %d: %zu encoding%s over %ld stream addresses", level, encodings.size(),
                    encodings.size() == 1 ? "" : "s", tried);
        for (const auto &e : encodings)
            std::printf("%s %zu bytes (first at %#lx)", &e == &*encodings.begin() ? ":" : ",", e.first.size(),
                        static_cast<unsigned long>(e.second));
        std::printf("\n");
    }
    return status;
}

#include "base/SparseCells.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace rootlite {

std::vector<bool> NeverWrittenPages(const void *p, size_t bytes, size_t &pageSize) {
    std::vector<bool> blank;
    const long ps = sysconf(_SC_PAGESIZE);
    if (ps <= 0 || bytes == 0) return blank;
    pageSize = static_cast<size_t>(ps);
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) / pageSize;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes - 1) / pageSize;
    const size_t pages = static_cast<size_t>(last - first + 1);
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return blank;
    // One 64-bit entry per page: bit 63 a page is there, bit 62 it is in swap. Neither: the
    // page was never written (or given back), and reads as zeros.
    constexpr uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
    std::vector<uint64_t> entries(4096);
    blank.resize(pages);
    for (size_t done = 0; done < pages;) {
        const size_t n = std::min(entries.size(), pages - done);
        const off_t at = static_cast<off_t>((first + done) * sizeof(uint64_t));
        const ssize_t got = ::pread(fd, entries.data(), n * sizeof(uint64_t), at);
        if (got != static_cast<ssize_t>(n * sizeof(uint64_t))) {
            blank.clear();
            break;
        }
        for (size_t k = 0; k < n; ++k)
            blank[done + k] = (entries[k] & (kPresent | kSwapped)) == 0;
        done += n;
    }
    ::close(fd);
    return blank;
}

} // namespace rootlite

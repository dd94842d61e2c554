#ifndef QUINDLE_BENCH_BenchUtil
#define QUINDLE_BENCH_BenchUtil

// What the benchmarks share: timing, medians, a scratch folder, and the floors they measure
// beside the work (reading a file's bytes, compressing basket bytes with zlib alone).

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    if (n == 0) return 0;
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A folder under $TMPDIR (or /tmp), removed with what it holds.
class ScratchFolder {
  public:
    explicit ScratchFolder(const char *stem) {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) _path = buf.data();
    }
    ~ScratchFolder() {
        if (!_path.empty()) nftw(_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    bool ok() const { return !_path.empty(); }
    const std::string &path() const { return _path; }

  private:
    static int remove_entry(const char *p, const struct stat *, int, struct FTW *) {
        return std::remove(p);
    }
    std::string _path;
};

// Reads the whole file with read() into a 1 MiB buffer; the byte count, or -1.
inline long long read_floor(const std::string &path, unsigned &checksum) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    std::vector<unsigned char> buf(1 << 20);
    long long total = 0;
    ssize_t got;
    while ((got = ::read(fd, buf.data(), buf.size())) > 0) {
        total += got;
        checksum += buf[0];
    }
    ::close(fd);
    return got < 0 ? -1 : total;
}

// Compresses each payload with zlib level 1, as a file's baskets are; the seconds taken.
inline double zlib_floor(std::vector<std::vector<uint8_t>> &payloads) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(1 << 17);
    const auto t0 = Clock::now();
    for (auto &p : payloads) {
        deflateReset(&z);
        z.next_in = p.data();
        z.avail_in = static_cast<uInt>(p.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
    }
    const double s = seconds_since(t0);
    deflateEnd(&z);
    return s;
}

} // namespace bench

#endif

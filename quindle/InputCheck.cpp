#include "InputCheck.h"

#include "AsciiRoot.h"
#include "detail/Format.h"
#include "detail/Text.h"
#include "utils.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quindle {

namespace {

DataFileCheck refuse(const std::string &reason) {
    DataFileCheck c;
    c.verdict = DataFileCheck::Refused;
    c.reason = reason;
    return c;
}

DataFileCheck unopenable(const std::string &path, int err) {
    DataFileCheck c;
    c.verdict = DataFileCheck::Unopenable;
    c.reason = "could not open data file " + path + " (" + std::strerror(err) + ")";
    return c;
}

const char *kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe or FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string not_regular(const std::string &path, mode_t mode) {
    std::string r = "data file " + path + " is " + kind_of(mode) + ", not a run";
    // The run is read twice, once to count its events and once to convert them.
    if (S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode))
        r += "; a stream cannot be read twice, save it to a file first";
    return r;
}

// The compressed formats a run is commonly packed in, by the magic number at the file's start
// (and, for gzip and bzip2, the bytes after it, which no run's time field gives): the format
// and the command that unpacks it; null for none.
const char *const *packed_as(const unsigned char *b, std::size_t n) {
    static const char *const kGzip[] = {"gzip", "gunzip"}, *const kBzip2[] = {"bzip2", "bunzip2"},
                             *const kXz[] = {"xz", "unxz"}, *const kZstd[] = {"zstd", "unzstd"},
                             *const kLz4[] = {"lz4", "unlz4"}, *const kZip[] = {"zip", "unzip"};
    auto at = [&](std::size_t off, const char *magic, std::size_t len) {
        return n >= off + len && std::memcmp(b + off, magic, len) == 0;
    };
    // Deflate, and the flag bits gzip keeps zero.
    if (at(0, "\x1f\x8b\x08", 3) && n > 3 && (b[3] & 0xE0) == 0) return kGzip;
    if (at(0, "BZh", 3) && n > 3 && b[3] >= '1' && b[3] <= '9' &&
        (at(4, "\x31\x41\x59\x26\x53\x59", 6) || at(4, "\x17\x72\x45\x38\x50\x90", 6)))
        return kBzip2;
    if (at(0, "\xfd" "7zXZ\0", 6)) return kXz;
    if (at(0, "\x28\xb5\x2f\xfd", 4)) return kZstd;
    if (at(0, "\x04\x22\x4d\x18", 4)) return kLz4;
    if (at(0, "PK\x03\x04", 4)) return kZip;
    return nullptr;
}

// Implausible as a pedestal or a noise in ADC counts: random bytes read as doubles are so
// about half the time, a readout's numbers never.
bool implausible(double v) {
    return !std::isfinite(v) || std::fabs(v) > 1e9;
}

// Whether the word at off starts a block of a known type (the marker, type 0 to 4).
bool block_word_at(const unsigned char *b, std::size_t n, std::size_t off) {
    if (n < off + 4) return false;
    const std::uint32_t w = orvella::detail::le32(b + off);
    return w >> 16 == orvella::detail::kMarker && (w & orvella::detail::kTypeMask) <= 4;
}

// What plainly is no run, told by the first bytes of a file at least a header long (b, n;
// layout the header variant they announce): a header of zero bytes, one of blocks whose text
// names no version, one whose pedestals and noise are no numbers. Empty when it may be a run.
std::string not_a_run(const std::string &path, const unsigned char *b, std::size_t n,
                      const orvella::detail::HeaderLayout &layout) {
    const std::string file = "data file " + path;
    const std::size_t h = layout.length;
    if (n < h) return "";
    std::size_t zeros = 0;
    while (zeros < h && b[zeros] == 0)
        ++zeros;
    if (zeros == h)
        return file + " begins with a header of zero bytes (no run time, type, text, pedestals "
                      "or noise), not a run";
    const std::size_t text_at = layout.text_at;
    const std::string text =
        trim_str(std::string(reinterpret_cast<const char *>(b + text_at), orvella::detail::kHeaderText));
    const bool version0 = text.empty() || (text[0] != 'V' && text[0] != 'v');
    // Either header length, should the variant word be damaged too.
    const bool blocks = block_word_at(b, n, orvella::detail::kHeaderLongTime.length) ||
                        block_word_at(b, n, orvella::detail::kHeaderShortTime.length);
    if (version0 && blocks)
        return file + " holds blocks, but its header text names no format version, so its " +
               "blocks would be read as bare event records: a damaged header, not converted";
    if (blocks) return "";
    int bad = 0;
    for (std::size_t off = text_at + orvella::detail::kHeaderText; off + 8 <= h; off += 8)
        bad += implausible(orvella::detail::le_double(b + off));
    // Random bytes give about 250, with a spread of 11.
    if (bad > 192)
        return file + " is not a run: " + std::to_string(bad) + " of the 512 pedestal and " +
               "noise values of its header are not finite or beyond 1e9 ADC counts";
    return "";
}

} // namespace

DataFileCheck check_data_file(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return refuse("data file not found: " + path);
        return unopenable(path, errno);
    }
    if (!S_ISREG(st.st_mode)) return refuse(not_regular(path, st.st_mode));
    // Non-blocking, in case the name was replaced by a FIFO since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return unopenable(path, errno);
    struct stat fst {};
    if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
        const mode_t mode = fst.st_mode;
        ::close(fd);
        return refuse(not_regular(path, mode));
    }
    const std::int64_t size = static_cast<std::int64_t>(fst.st_size);
    // The header's bytes and the word after it, read here so that a read error is told as one,
    // not taken for a text file; the text test is the library's, on the same bytes.
    unsigned char head[orvella::detail::kHeaderLongTime.length + 4];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            return refuse("data file " + path + " could not be read (" + std::strerror(err) + ")");
        }
    }
    const orvella::detail::HeaderLayout &layout = orvella::detail::header_layout(head, got);
    const std::int64_t header = static_cast<std::int64_t>(layout.length);
    const bool text = orvella::detail::looks_like_text(head, std::min<std::size_t>(got, 1024));
    const std::size_t have = got;
    const char *const *packed = packed_as(head, have);
    std::string why;
    if (size == 0)
        why = "data file " + path + " is empty";
    else if (packed)
        why = "data file " + path + " is " + packed[0] + "-compressed, not a run (" + packed[1] +
              " it first)";
    else if (text)
        why = "data file " + path + " is a text file, not a run";
    else if (size < header)
        why = "data file " + path + " is shorter than its header (" + std::to_string(size) +
              " of " + std::to_string(header) + " bytes)";
    else
        why = not_a_run(path, head, have, layout);
    if (!why.empty()) {
        ::close(fd);
        return refuse(why);
    }
    // A name that opens exactly the file checked, whatever happens to the path meanwhile.
    const std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
    struct stat proc {};
    const bool have_proc = ::stat(by_fd.c_str(), &proc) == 0 && proc.st_ino == fst.st_ino;
    DataFileCheck c;
    c.fd = fd;
    c.open_name = have_proc ? by_fd : path;
    c.verdict = DataFileCheck::Convert;
    c.dev = fst.st_dev;
    c.ino = fst.st_ino;
    c.state = fst;
    return c;
}

DataFileCheck::DataFileCheck(DataFileCheck &&o) noexcept
    : verdict(o.verdict), reason(std::move(o.reason)), dev(o.dev), ino(o.ino), fd(o.fd),
      open_name(std::move(o.open_name)), state(o.state) {
    o.fd = -1;
}

DataFileCheck::~DataFileCheck() {
    if (fd >= 0) ::close(fd);
}

bool is_same_file(const std::string &path, dev_t dev, ino_t ino) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

} // namespace quindle

namespace quindle {

namespace {

bool same_time(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::string changed_since_check(const DataFileCheck &check, const std::string &path) {
    if (check.fd < 0) return "";
    struct stat now {};
    std::vector<std::string> what;
    if (::fstat(check.fd, &now) != 0) {
        what.push_back(std::string("it can no longer be examined: ") + std::strerror(errno));
    } else {
        if (now.st_size != check.state.st_size)
            what.push_back("size " + std::to_string(static_cast<long long>(check.state.st_size)) +
                           " -> " + std::to_string(static_cast<long long>(now.st_size)) + " bytes");
        if (!same_time(now.st_mtim, check.state.st_mtim)) what.push_back("modification time");
        if (!same_time(now.st_ctim, check.state.st_ctim)) what.push_back("status change time");
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        what.push_back("the name no longer exists");
    else if (named.st_dev != check.dev || named.st_ino != check.ino)
        what.push_back("the name is now another file (inode " +
                       std::to_string(static_cast<unsigned long long>(check.ino)) + " -> " +
                       std::to_string(static_cast<unsigned long long>(named.st_ino)) + ")");
    if (what.empty()) return "";
    std::string text = "data file " + path + " changed while it was converted (";
    for (size_t i = 0; i < what.size(); ++i)
        text += (i ? ", " : "") + what[i];
    return text + ")";
}

} // namespace quindle

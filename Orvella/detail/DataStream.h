#ifndef ORVELLA_detail_DataStream
#define ORVELLA_detail_DataStream

// Internal to the library: not installed, not part of what users see.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvella {
namespace detail {

// Buffered binary input over a file descriptor: the data file is read in large chunks, so
// scanning it word by word costs no system call per word. Positions are 64-bit.
// End of file and read errors are sticky flags, as with a standard stream; clear() resets them.
class DataStream {
  public:
    static constexpr std::size_t kBufferSize = std::size_t(1) << 20;

    DataStream() = default;
    ~DataStream();
    DataStream(const DataStream &) = delete;
    DataStream &operator=(const DataStream &) = delete;

    bool open(const char *name);
    void close();
    bool is_open() const { return _fd >= 0; }

    // Copies up to n bytes into dst and returns how many were copied; fewer than n sets
    // the end-of-file or the error flag.
    std::size_t read(void *dst, std::size_t n);

    // Next n bytes (n <= kBufferSize) in place, valid until the next call; null when fewer
    // remain, in which case what remained is consumed and a flag is set.
    const unsigned char *take(std::size_t n) {
        if (static_cast<std::size_t>(_end - _pos) >= n) {
            const unsigned char *p = _pos;
            _pos += n;
            return p;
        }
        return take_slow(n);
    }

    bool read_u32(std::uint32_t &value) {
        const unsigned char *p = take(4);
        if (!p) return false;
        value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                std::uint32_t(p[3]) << 24;
        return true;
    }

    bool eof() const { return _eof; }
    bool bad() const { return _bad; }
    bool good() const { return !_eof && !_bad; }
    void clear() { _eof = _bad = false; }
    // Whether a read error happened since the file was opened; clear() keeps it.
    bool ever_bad() const { return _ever_bad; }

    std::int64_t tell() const { return _fpos - (_end - _pos); }
    bool seek(std::int64_t pos);

    // Bytes that follow the current position by the file size last seen, or -1 when the
    // file cannot tell (a pipe); refresh_size() looks at the file again.
    std::int64_t remaining();
    bool refresh_size();
    // Moves to the end of the file and sets the end-of-file flag.
    void skip_to_end();

    // What became of the file since it was opened, for a reader that follows it as it grows:
    // 0 nothing, 1 its name now names another file, 2 the name is gone, 3 the file is shorter
    // than it was seen or read, 4 its first bytes are no longer those read at the start.
    int change();

  private:
    const unsigned char *take_slow(std::size_t n);
    // Appends to the buffer after _end; false at end of file or on error (flag set).
    bool fill();

    int _fd = -1;
    bool _regular = false;
    bool _eof = false;
    bool _bad = false;
    bool _ever_bad = false;
    std::int64_t _size = 0; // of a regular file, as last seen
    std::int64_t _longest = 0; // the largest size or position seen
    std::string _name;
    unsigned long long _dev = 0, _ino = 0;
    // The file's first bytes when first looked at: a file written anew from its start is
    // told from the one being followed even when it has grown past the old size meanwhile.
    static constexpr std::size_t kPrint = 64;
    unsigned char _print[kPrint] = {};
    std::size_t _printed = 0;
    std::int64_t _fpos = 0; // descriptor's offset: the file position of _end
    std::unique_ptr<unsigned char[]> _buf;
    unsigned char *_pos = nullptr;
    unsigned char *_end = nullptr;
};

} // namespace detail
} // namespace orvella

#endif

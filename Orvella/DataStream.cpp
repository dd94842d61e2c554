#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // 64-bit file offsets on 32-bit systems too
#endif

#include "detail/DataStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace detail {

DataStream::~DataStream() {
    close();
}

bool DataStream::open(const char *name) {
    close();
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    _fd = fd;
    _regular = S_ISREG(st.st_mode);
    _size = _regular ? static_cast<std::int64_t>(st.st_size) : 0;
    _longest = _size;
    _name = name;
    _dev = st.st_dev;
    _ino = st.st_ino;
    _printed = 0;
    if (_size >= static_cast<std::int64_t>(kPrint) &&
        ::pread(fd, _print, kPrint, 0) == static_cast<ssize_t>(kPrint))
        _printed = kPrint;
    _buf.reset(new unsigned char[kBufferSize]);
    _pos = _end = _buf.get();
    _fpos = 0;
    _eof = _bad = _ever_bad = false;
    return true;
}

void DataStream::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _buf.reset();
    _pos = _end = nullptr;
    _fpos = 0;
    _size = 0;
    _regular = false;
    _eof = _bad = _ever_bad = false;
}

bool DataStream::fill() {
    unsigned char *limit = _buf.get() + kBufferSize;
    if (_fd < 0) {
        _bad = _ever_bad = true;
        return false;
    }
    for (;;) {
        ssize_t got = ::read(_fd, _end, static_cast<std::size_t>(limit - _end));
        if (got > 0) {
            _end += got;
            _fpos += got;
            return true;
        }
        if (got == 0) {
            _eof = true;
            return false;
        }
        if (errno != EINTR) {
            _bad = _ever_bad = true;
            return false;
        }
    }
}

const unsigned char *DataStream::take_slow(std::size_t n) {
    if (_fd < 0 || n > kBufferSize) {
        _bad = _ever_bad = true;
        return nullptr;
    }
    std::size_t have = static_cast<std::size_t>(_end - _pos);
    if (_pos != _buf.get()) {
        std::memmove(_buf.get(), _pos, have);
        _pos = _buf.get();
        _end = _pos + have;
    }
    while (static_cast<std::size_t>(_end - _pos) < n) {
        if (!fill()) {
            _pos = _end;
            return nullptr;
        }
    }
    const unsigned char *p = _pos;
    _pos += n;
    return p;
}

std::size_t DataStream::read(void *dst, std::size_t n) {
    unsigned char *out = static_cast<unsigned char *>(dst);
    std::size_t done = 0;
    if (_fd < 0) {
        _bad = _ever_bad = true;
        return 0;
    }
    while (done < n) {
        std::size_t have = static_cast<std::size_t>(_end - _pos);
        if (have > 0) {
            std::size_t k = have < n - done ? have : n - done;
            std::memcpy(out + done, _pos, k);
            _pos += k;
            done += k;
            continue;
        }
        if (n - done >= kBufferSize) {
            // Large payloads bypass the buffer.
            ssize_t got = ::read(_fd, out + done, n - done);
            if (got > 0) {
                _fpos += got;
                done += static_cast<std::size_t>(got);
            } else if (got == 0) {
                _eof = true;
                break;
            } else if (errno != EINTR) {
                _bad = _ever_bad = true;
                break;
            }
            continue;
        }
        _pos = _end = _buf.get();
        if (!fill()) break;
    }
    return done;
}

bool DataStream::seek(std::int64_t pos) {
    if (_fd < 0 || pos < 0) {
        _bad = _ever_bad = true;
        return false;
    }
    std::int64_t buffered_start = _fpos - (_end - _buf.get());
    if (pos >= buffered_start && pos <= _fpos) {
        _pos = _buf.get() + (pos - buffered_start);
        return true;
    }
    if (::lseek(_fd, static_cast<off_t>(pos), SEEK_SET) < 0) {
        _bad = _ever_bad = true;
        return false;
    }
    _fpos = pos;
    _pos = _end = _buf.get();
    return true;
}

bool DataStream::refresh_size() {
    struct stat st;
    if (_fd < 0 || ::fstat(_fd, &st) != 0) return false;
    _size = static_cast<std::int64_t>(st.st_size);
    return true;
}

std::int64_t DataStream::remaining() {
    if (!_regular) return -1;
    std::int64_t left = _size - tell();
    return left > 0 ? left : 0;
}

int DataStream::change() {
    if (_fd < 0 || !_regular) return 0;
    struct stat now, named;
    if (::stat(_name.c_str(), &named) != 0) return 2;
    if (named.st_dev != _dev || named.st_ino != _ino) return 1;
    if (::fstat(_fd, &now) != 0) return 2;
    const std::int64_t size = static_cast<std::int64_t>(now.st_size);
    const std::int64_t pos = tell();
    if (pos > _longest) _longest = pos;
    if (size < _longest) return 3;
    _longest = size;
    // The first bytes, taken once there are enough of them, then compared.
    unsigned char head[kPrint];
    const std::size_t want = kPrint;
    if (size < static_cast<std::int64_t>(want)) return 0;
    ssize_t got = ::pread(_fd, head, want, 0);
    if (got != static_cast<ssize_t>(want)) return 0;
    if (_printed == 0) {
        std::memcpy(_print, head, want);
        _printed = want;
        return 0;
    }
    return std::memcmp(head, _print, want) == 0 ? 0 : 4;
}

void DataStream::skip_to_end() {
    if (_regular && refresh_size() && tell() < _size) seek(_size);
    _eof = true;
}

} // namespace detail
} // namespace orvella

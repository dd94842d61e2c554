#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // 64-bit file offsets on 32-bit systems too
#endif

#include "AsciiRoot.h"
#include "utils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// DataStream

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
    _buf.reset(new unsigned char[kBufferSize]);
    _pos = _end = _buf.get();
    _fpos = 0;
    _eof = _bad = false;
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
    _eof = _bad = false;
}

bool DataStream::fill() {
    unsigned char *limit = _buf.get() + kBufferSize;
    if (_fd < 0) {
        _bad = true;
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
            _bad = true;
            return false;
        }
    }
}

const unsigned char *DataStream::take_slow(std::size_t n) {
    if (_fd < 0 || n > kBufferSize) {
        _bad = true;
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
        _bad = true;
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
                _bad = true;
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
        _bad = true;
        return false;
    }
    std::int64_t buffered_start = _fpos - (_end - _buf.get());
    if (pos >= buffered_start && pos <= _fpos) {
        _pos = _buf.get() + (pos - buffered_start);
        return true;
    }
    if (::lseek(_fd, static_cast<off_t>(pos), SEEK_SET) < 0) {
        _bad = true;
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

void DataStream::skip_to_end() {
    if (_regular && refresh_size() && tell() < _size) seek(_size);
    _eof = true;
}

// ---------------------------------------------------------------------------------------------
// Little-endian decoding of the file's fields

namespace {

inline std::uint16_t le16(const unsigned char *p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t le32(const unsigned char *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint64_t le64(const unsigned char *p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

inline void le16_array(std::uint16_t *dst, const unsigned char *p, int n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(dst, p, static_cast<std::size_t>(n) * 2);
#else
    for (int i = 0; i < n; ++i)
        dst[i] = le16(p + 2 * i);
#endif
}

inline double le_double(const unsigned char *p) {
    std::uint64_t bits = le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Block word: marker 0xCAFE in bits 31-16, user flag in bit 12, type in bits 11-0.
constexpr std::uint32_t kMarker = 0xCAFE;
constexpr std::uint32_t kUserFlag = 0x1000;
constexpr std::uint32_t kTypeMask = 0xFFF;

enum BlockType : std::uint32_t {
    kNewFile = 0,
    kStartOfRun = 1,
    kEvent = 2,
    kCheckPoint = 3,
    kEndOfRun = 4,
};

// Event record of versions 0 and 1: time word, temperature word, 256 ADC values,
// 2 bytes not interpreted, the 8-byte event value.
constexpr std::size_t kRecord528 = 528;
// Event payload of later versions: value, time word, temperature word, then per chip a
// 32-byte chip header and 128 ADC values.
constexpr std::size_t kRecord590 = 590;

constexpr std::size_t kHeaderText = 80;
constexpr char kSeparator[] = "==================================================";

} // namespace

// ---------------------------------------------------------------------------------------------
// AsciiRoot

AsciiRoot::AsciiRoot(const char *data_file, const char * /*ped_file*/, const char * /*gain_file*/) {
    for (int i = 0; i < kNChan; ++i) {
        _ped[i] = 0.0;
        _gain[i] = 1.0;
        _noise[i] = 1.0;
    }
    if (data_file) open(data_file);
}

AsciiRoot::~AsciiRoot() {
    close();
}

void AsciiRoot::check_point(int, const char *) {}
void AsciiRoot::new_file(int, const char *) {}
void AsciiRoot::start_of_run(int, const char *) {}
void AsciiRoot::end_of_run(int, const char *) {}
void AsciiRoot::new_data_block(int, const char *) {}

void AsciiRoot::open(const char *name) {
    std::unique_ptr<DataStream> stream(new DataStream);
    if (!name || !stream->open(name)) {
        std::cout << "Could not open data file: " << (name ? name : "") << std::endl;
        return;
    }
    close();
    _ifile = std::move(stream);
    read_header();
}

void AsciiRoot::read_header() {
    DataStream &in = *_ifile;
    unsigned char word[8];

    // A file shorter than its header leaves these at 0.
    _t0 = 0;
    _type = 0;
    for (int &p : _run_par)
        p = 0;
    _data_start = 0;

    if (in.read(word, 8) == 8) _t0 = static_cast<std::int64_t>(le64(word));
    if (in.read(word, 4) == 4) _type = static_cast<std::int32_t>(le32(word));
    if (_type > 15) {
        // 4-byte time: what looked like the run type is the field after it.
        _t0 = 0;
        _type = 0;
        in.clear();
        in.seek(0);
        if (in.read(word, 4) == 4) _t0 = static_cast<std::int64_t>(le32(word));
        if (in.read(word, 4) == 4) _type = static_cast<std::int32_t>(le32(word));
    }
    in.read(word, 4);

    char raw[kHeaderText];
    std::size_t got = in.read(raw, kHeaderText);
    std::string text = trim_str(std::string(raw, got));
    std::string proper;
    if (!text.empty() && (text[0] == 'V' || text[0] == 'v')) {
        // A missing digit reads as the string's terminating NUL.
        _version = text.size() > 1 ? text[1] - '0' : '\0' - '0';
        if (text.size() > 5) proper = text.substr(5);
    } else {
        _version = 0;
        proper = text;
    }
    std::cout << "type: " << _type << " header: " << proper << std::endl;
    std::vector<int> numbers = decode_header(proper, _header_fields);

    unsigned char values[kNChan * 8];
    for (double *dst : {_ped, _noise}) {
        std::size_t n = in.read(values, sizeof values) / 8;
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = le_double(values + 8 * i);
    }

    switch (_type) {
    case 1:
    case 2:
        for (std::size_t i = 0; i < 4; ++i)
            _run_par[i] = i < numbers.size() ? numbers[i] : 0;
        break;
    case 3:
    case 4:
    case 5:
        for (int i = 0; i < 4; ++i)
            _run_par[i] = 0;
        _run_par[4] = numbers.empty() ? 100000 : numbers[0];
        break;
    default:
        break;
    }
    _data_start = static_cast<std::uint32_t>(in.tell());
}

void AsciiRoot::close() {
    _ifile.reset();
}

void AsciiRoot::rewind() {
    if (!_ifile) return;
    _ifile->clear();
    _ifile->seek(_data_start);
}

void AsciiRoot::reset_data() {
    _clock = 0;
    _temp = 0;
    std::memset(_data, 0, sizeof _data);
    std::memset(_value, 0, sizeof _value);
}

const char *AsciiRoot::date() const {
    static const char kUnknown[] = "Unknown date\n";
    if (_t0 < std::numeric_limits<std::time_t>::min() ||
        _t0 > std::numeric_limits<std::time_t>::max())
        return kUnknown;
    std::time_t t = static_cast<std::time_t>(_t0);
    const char *text = std::ctime(&t);
    return text ? text : kUnknown;
}

bool AsciiRoot::read_payload(std::uint32_t size, std::vector<char> &buf) {
    DataStream &in = *_ifile;
    std::int64_t left = in.remaining();
    // The callbacks take the size as int.
    if (size > static_cast<std::uint32_t>(INT_MAX)) {
        in.skip_to_end();
        return false;
    }
    if (left >= 0 && static_cast<std::int64_t>(size) > left && in.refresh_size())
        left = in.remaining(); // the file may have grown since it was opened
    if (left >= 0) {
        if (static_cast<std::int64_t>(size) > left) {
            in.skip_to_end();
            return false;
        }
        // A short read here (file shrunk, read error) leaves zeros in the unread part.
        buf.assign(size, 0);
        in.read(buf.data(), size);
        return true;
    }
    // A pipe cannot tell what remains: grow with the bytes that actually arrive.
    buf.clear();
    while (buf.size() < size) {
        std::size_t chunk = std::min<std::size_t>(size - buf.size(), DataStream::kBufferSize);
        std::size_t old = buf.size();
        buf.resize(old + chunk);
        std::size_t got = in.read(buf.data() + old, chunk);
        if (got < chunk) {
            buf.resize(old + got);
            if (in.eof()) return false;
            buf.resize(size, 0);
            return true;
        }
    }
    return true;
}

void AsciiRoot::read_record_528() {
    const unsigned char *p = _ifile->take(kRecord528);
    if (!p) return; // a record cut short leaves the event record as it was
    _clock = le32(p);
    _temp = le16(p + 4);
    le16_array(_data, p + 6, kNChan);
    std::memcpy(_value, p + 520, 8);
    std::memset(_chip_header, 0, sizeof _chip_header);
}

void AsciiRoot::read_record_590() {
    const unsigned char *p = _ifile->take(kRecord590);
    if (!p) return;
    std::memcpy(_value, p, 8);
    _clock = le32(p + 8);
    _temp = le16(p + 12);
    std::memcpy(_chip_header[0], p + 14, 32);
    le16_array(_data, p + 46, kChipChan);
    std::memcpy(_chip_header[1], p + 302, 32);
    le16_array(_data + kChipChan, p + 334, kChipChan);
}

int AsciiRoot::read_event() {
    if (!_ifile) return -1;
    DataStream &in = *_ifile;

    if (_version == 0) {
        read_record_528();
    } else {
        std::vector<char> payload;
        for (;;) {
            std::uint32_t word;
            if (!in.read_u32(word)) return -1;
            if (word >> 16 != kMarker) continue;
            std::uint32_t type = word & kTypeMask;
            if (type > kEndOfRun) {
                std::cout << "Unknown block data type: " << std::hex << word << " - " << type
                          << std::dec << std::endl;
                continue;
            }
            std::uint32_t size;
            if (!in.read_u32(size)) break;
            if (type == kEvent && !(word & kUserFlag)) {
                if (_version == 1)
                    read_record_528();
                else
                    read_record_590();
                break;
            }
            if (type == kEvent) reset_data();
            if (!read_payload(size, payload)) break;
            // Never a null pointer, even for an empty payload.
            static const char kNothing = 0;
            const char *data = payload.empty() ? &kNothing : payload.data();
            int n = static_cast<int>(size);
            switch (type) {
            case kNewFile:
                new_file(n, data);
                break;
            case kStartOfRun:
                start_of_run(n, data);
                break;
            case kCheckPoint:
                check_point(n, data);
                break;
            case kEndOfRun:
                end_of_run(n, data);
                break;
            default:
                new_data_block(n, data);
                break;
            }
            if (type == kEvent || !in.good()) break;
        }
    }
    if (in.eof()) {
        std::cout << "End of file" << std::endl;
        return -1;
    }
    if (in.bad()) {
        std::cout << "Problems with data file" << std::endl;
        return -1;
    }
    return 0;
}

double AsciiRoot::time() const {
    // Signed integral part and a fraction in units of 1/65535; the fraction takes the sign.
    int integral = static_cast<std::int16_t>(static_cast<std::uint16_t>(_clock >> 16));
    double fraction = (_clock & 0xFFFF) / 65535.0;
    return integral >= 0 ? 100.0 * (integral + fraction) : 100.0 * (integral - fraction);
}

double AsciiRoot::temp() const {
    return 0.12 * _temp - 39.8;
}

void AsciiRoot::set_data(int n, const unsigned short *values) {
    if (n < 0 || n > kNChan || (n > 0 && !values)) {
        std::cout << "set_data: " << n << " values refused, the count must be 0 to " << kNChan
                  << " with values given" << std::endl;
        return;
    }
    _nchan = n;
    if (n > 0) std::memcpy(_data, values, static_cast<std::size_t>(n) * sizeof(unsigned short));
}

int AsciiRoot::get_nevents() {
    if (!_ifile) return 0;
    int count = 0;
    while (read_event() == 0)
        ++count;
    rewind();
    return count;
}

void AsciiRoot::get_ADC_time_temp_values(unsigned short *adc, double *time_values,
                                         double *temp_values, int nchan, int max_events) {
    if (!_ifile) return;
    std::cout << kSeparator << std::endl;
    std::cout << "Saving ADC values..." << std::endl;
    std::cout << kSeparator << std::endl;

    // At most the 256 channels there are; the rest of a wider slot is zeroed.
    std::size_t width = nchan > 0 ? static_cast<std::size_t>(nchan) : 0;
    std::size_t copied = width < std::size_t(kNChan) ? width : std::size_t(kNChan);
    for (int e = 0;; ++e) {
        if (read_event() != 0 || e >= max_events) break;
        time_values[e] = time();
        temp_values[e] = temp();
        unsigned short *slot = adc + width * static_cast<std::size_t>(e);
        std::memcpy(slot, _data, copied * sizeof(unsigned short));
        if (width > copied) std::memset(slot + copied, 0, (width - copied) * sizeof *slot);
    }
    rewind();
}

// ---------------------------------------------------------------------------------------------
// Free functions

std::vector<int> decode_header(const std::string &text, std::vector<std::string> &fields) {
    fields.clear();
    std::vector<int> numbers;
    std::istringstream in(text);
    char field[256];
    // A field of more than 255 characters ends the decoding.
    while (in.getline(field, sizeof field, ';')) {
        const char *end = field;
        errno = 0;
        std::strtoll(field, const_cast<char **>(&end), 0);
        bool number = end != field && *end == '\0' && errno != ERANGE;
        if (number) {
            // The value is the decimal reading ("0x1A" gives 0, "017" gives 17), clamped to
            // the int range.
            long long value = std::strtoll(field, nullptr, 10);
            if (value > INT_MAX) value = INT_MAX;
            if (value < INT_MIN) value = INT_MIN;
            numbers.push_back(static_cast<int>(value));
        } else {
            std::string s = trim_str(field);
            if (!s.empty()) fields.push_back(s);
        }
    }
    return numbers;
}

bool is_text(const char *name) {
    if (!name) return false;
    unsigned char buf[1024];
    std::size_t n = 0;
    if (std::FILE *f = std::fopen(name, "rb")) {
        n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
    }
    if (n == 0) return true;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = buf[i];
        if (c == 0) return false;
        bool printable = c >= 32 && c <= 126;
        if (!printable && c != '\n' && c != '\t' && c != '\r' && c != '\b') ++odd;
    }
    return static_cast<double>(odd) / static_cast<double>(n) <= 0.3;
}

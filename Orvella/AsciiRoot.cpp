#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // 64-bit file offsets on 32-bit systems too
#endif

#include "AsciiRoot.h"
#include "utils.h"

#include "TCanvas.h"
#include "TH1.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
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

AsciiRoot::AsciiRoot(const char *data_file, const char *ped_file, const char *gain_file) {
    for (int i = 0; i < kNChan; ++i) {
        _ped[i] = 0.0;
        _gain[i] = 1.0;
        _noise[i] = 1.0;
    }
    if (data_file) open(data_file);
    // A pedestal file replaces the pedestals and noise of the data file's header.
    if (ped_file) load_pedestals(ped_file);
    if (gain_file) load_gain(gain_file);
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
// Calibration files

namespace {

enum class Token { Number, End, Bad };

// Reads the next white-space separated token as a whole number of type T.
template <class T> Token next_number(std::istream &in, T &value) {
    std::string token;
    if (!(in >> token)) return Token::End;
    std::istringstream s(token);
    s.imbue(std::locale::classic());
    s >> value;
    if (s.fail() || s.peek() != std::char_traits<char>::eof()) return Token::Bad;
    return Token::Number;
}

const char *shown(const char *fname) {
    return fname ? fname : "";
}

void report_bad_number(const char *fname) {
    std::cout << "Could not read a number in " << shown(fname) << ", reading stopped." << std::endl;
}

bool is_channel(long c) {
    return c >= 0 && c < AsciiRoot::kNChan;
}

// A folder opens as a file but cannot be read: the first look ahead tells it from an
// empty file.
bool open_for_reading(std::ifstream &in, const char *fname) {
    if (fname) in.open(fname);
    if (!in.is_open()) return false;
    in.peek();
    if (in.bad()) return false;
    in.clear();
    in.imbue(std::locale::classic());
    return true;
}

} // namespace

void AsciiRoot::save_pedestals(const char *fname) {
    std::ofstream out;
    if (fname) out.open(fname, std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
        std::cout << "Could not open " << shown(fname) << " to save pedestals." << std::endl;
        return;
    }
    out.imbue(std::locale::classic());
    // General notation with 6 significant digits, as "%g" writes.
    out.precision(6);
    for (int c = 0; c < _nchan; ++c)
        out << _ped[c] << '\t' << _noise[c] << '\n';
    out.close();
    if (out.fail()) std::cout << "Could not write the pedestals to " << fname << "." << std::endl;
}

void AsciiRoot::load_pedestals(const char *fname) {
    std::ifstream in;
    if (!open_for_reading(in, fname)) {
        std::cout << "Could not open " << shown(fname) << " to load pedestals." << std::endl;
        return;
    }
    for (int c = 0; c < kNChan; ++c) {
        double ped = 0.0, noise = 0.0;
        Token t = next_number(in, ped);
        // A pedestal without its noise at the end of the file is not used.
        if (t == Token::Number) t = next_number(in, noise);
        if (t == Token::Bad) report_bad_number(fname);
        if (t != Token::Number) break;
        _ped[c] = ped;
        _noise[c] = noise;
        // A noise above 20 ADC counts is a noisy strip, none at all a dead one.
        _mask[c] = noise > 20.0 || noise <= 0.0;
    }
    in.close();

    TCanvas *canvas = create_canvas("Pedcanvas", "Pedestal Values", 600, 400);
    TH1 *histo = create_h1("pedestalhisto", "Pedestal Values", kNChan, -0.5, kNChan - 0.5);
    for (int c = 0; c < kNChan; ++c)
        histo->Fill(c, _ped[c]);
    // The canvas is not divided, so there is no pad 1: the histogram goes on the canvas.
    if (!canvas->cd(1)) canvas->cd();
    histo->Draw("");
}

void AsciiRoot::load_gain(const char *fname) {
    std::ifstream in;
    if (!open_for_reading(in, fname)) {
        std::cout << "Could not open " << shown(fname) << " to load the gain." << std::endl;
        return;
    }
    double sum = 0.0, count = 0.0;
    for (int pair = 0; pair < kNChan; ++pair) {
        long channel = 0;
        double gain = 0.0;
        Token t = next_number(in, channel);
        // A channel number without its gain at the end of the file is not used.
        if (t == Token::Number) t = next_number(in, gain);
        if (t == Token::Bad) report_bad_number(fname);
        if (t != Token::Number) break;
        if (!is_channel(channel)) {
            std::cout << "Channel " << channel << " in " << fname
                      << " is outside 0 to 255, its gain is ignored." << std::endl;
            continue;
        }
        _gain[channel] = gain;
        sum += gain;
        count += 1.0;
    }
    if (count > 0.0) _average_gain = sum / count;
}

void AsciiRoot::load_masking(const char *fname) {
    std::ifstream in;
    if (!open_for_reading(in, fname)) {
        std::cout << "Could not open " << shown(fname) << " to load the channel mask." << std::endl;
        return;
    }
    for (int i = 0; i < 500; ++i) {
        long channel = 0;
        Token t = next_number(in, channel);
        if (t == Token::Bad) report_bad_number(fname);
        if (t != Token::Number) break;
        if (!is_channel(channel)) {
            std::cout << "Channel " << channel << " in " << fname
                      << " is outside 0 to 255, nothing is masked for it." << std::endl;
            continue;
        }
        _mask[channel] = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Common mode and event processing

namespace {

// The channels first, first + 1, ...: a chip or the detector, without building a list.
struct ChannelRange {
    int first;
    int n;
    int size() const { return n; }
    int operator[](int pos) const { return first + pos; }
};

struct ListChannels {
    const ChanList &list;
    int size() const { return list.Nch(); }
    int operator[](int pos) const { return list[pos]; }
};

} // namespace

template <class Channels>
void AsciiRoot::estimate_common_mode(const Channels &chans, double &cm, double &noise) const {
    const int n = chans.size();
    cm = 0.0;
    noise = 0.0;
    // All strips of a chip share its baseline shift in an event; strips hit by a particle,
    // or unusually noisy, sit far off it. Each pass drops what lies 2.5 noise or more from
    // the previous estimate, so that the hits do not pull the common mode.
    for (int pass = 0; pass < 3; ++pass) {
        double sum = 0.0, sum2 = 0.0, count = 0.0;
        for (int p = 0; p < n; ++p) {
            const int c = chans[p];
            if (!is_channel(c) || _mask[c]) continue;
            const double v = static_cast<double>(_data[c]) - _ped[c];
            // The quotient itself, so that the boundary falls where the rule puts it; a
            // noise of 0 gives no finite quotient and rejects the channel.
            if (pass > 0 && !(std::fabs((v - cm) / noise) < 2.5)) continue;
            count += 1.0;
            sum += v;
            sum2 += v * v;
        }
        if (count > 0.0) {
            cm = sum / count;
            // Rounding can leave the variance of equal values a little below 0.
            noise = std::sqrt(std::max(0.0, sum2 / count - cm * cm));
        }
    }
}

void AsciiRoot::common_mode(ChanList &list, bool set_signal) {
    double cm, noise;
    estimate_common_mode(ListChannels{list}, cm, noise);
    list.CommonMode(cm).Noise(noise);
    if (!set_signal) return;
    for (int p = 0; p < list.Nch(); ++p) {
        const int c = list[p];
        if (!is_channel(c)) continue;
        _signal[c] = static_cast<double>(_data[c]) - _ped[c] - cm;
        set_sn(c);
    }
}

void AsciiRoot::common_mode() {
    for (int chip = 0; chip < 2; ++chip)
        estimate_common_mode(ChannelRange{kChipChan * chip, kChipChan}, _cmmd[chip], _cnoise[chip]);
}

void AsciiRoot::process_event(bool do_cmmd) {
    if (do_cmmd) {
        common_mode();
        for (int c = 0; c < _nchan; ++c) {
            _signal[c] = static_cast<double>(_data[c]) - _ped[c] - _cmmd[c / kChipChan];
            set_sn(c);
        }
    } else {
        for (int c = 0; c < _nchan; ++c) {
            _signal[c] = static_cast<double>(_data[c]) - _ped[c];
            set_sn(c);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Clustering

void AsciiRoot::find_clusters(int chip) {
    ChannelRange chans{0, kNChan};
    if (chip == 0 || chip == 1) chans = ChannelRange{kChipChan * chip, kChipChan};
    clear();
    cluster(chans, [this](const Hit &hit) { _hits.push_back(hit); });
}

void AsciiRoot::find_clusters(ChanList &list) {
    cluster(ListChannels{list}, [&list](const Hit &hit) { list.add_hit(hit); });
}

template <class Channels, class Sink> void AsciiRoot::cluster(const Channels &chans, Sink add) {
    const int n = chans.size();
    if (n <= 0) return;
    // One flag per position: masked, out of the detector, or already in a cluster.
    unsigned char local[2 * kNChan];
    std::vector<unsigned char> large;
    unsigned char *used = local;
    if (n > static_cast<int>(sizeof local)) {
        large.resize(static_cast<std::size_t>(n));
        used = large.data();
    }
    for (int p = 0; p < n; ++p) {
        const int c = chans[p];
        used[p] = !is_channel(c) || _mask[c];
    }
    const double pol = _polarity;
    auto right_sign = [&](int c) { return !(_signal[c] * pol < 0.0); };
    auto neighbour = [&](int p) {
        const int c = chans[p];
        return is_channel(c) && std::fabs(_sn[c]) > _neighcut;
    };

    for (;;) {
        double best = -1e20;
        int seed = -1;
        for (int p = 0; p < n; ++p) {
            if (used[p]) continue;
            const int c = chans[p];
            // The cut first: it rarely passes, so the test is cheap to predict.
            if (!(pol * _sn[c] > _seedcut) || !right_sign(c)) continue;
            const double g = std::fabs(signal(c));
            if (g > best) {
                best = g;
                seed = p;
            }
        }
        if (seed < 0) break;

        double sum = signal(chans[seed]);
        used[seed] = 1;
        int left = seed, right = seed;
        // Gap rule: one strip below the neighbour cut inside a cluster is mostly a noise
        // dip, so it is stepped over when the strip beyond passes; two in a row end the
        // cluster. The stepped-over strip adds nothing to the charge.
        for (int p = seed - 1; p >= 0;) {
            if (used[p]) break;
            const int c = chans[p];
            if (!right_sign(c)) break;
            if (std::fabs(_sn[c]) > _neighcut) {
                used[p] = 1;
                sum += signal(c);
                left = p--;
                continue;
            }
            if (p - 1 < 0 || !neighbour(p - 1)) break;
            --p;
        }
        for (int p = seed + 1; p < n;) {
            if (used[p]) break;
            const int c = chans[p];
            if (!right_sign(c)) break;
            if (std::fabs(_sn[c]) > _neighcut) {
                used[p] = 1;
                sum += signal(c);
                right = p++;
                continue;
            }
            if (p + 1 >= n || !neighbour(p + 1)) break;
            ++p;
        }
        add(Hit(seed, left, right, sum));
    }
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

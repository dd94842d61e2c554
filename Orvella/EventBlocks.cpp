#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // 64-bit file offsets on 32-bit systems too
#endif

// The blocks after the header: events, the callbacks' blocks, counting and bulk reading.
#include "AsciiRoot.h"
#include "detail/DataStream.h"
#include "detail/Format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <typeinfo>

using namespace orvella::detail;

namespace {

constexpr char kSeparator[] = "==================================================";

// The callbacks' blocks by name, for messages (type 2 is the user data block here).
const char *block_name(std::uint32_t type) {
    switch (type) {
    case kNewFile:
        return "new file";
    case kStartOfRun:
        return "start of run";
    case kCheckPoint:
        return "check point";
    case kEndOfRun:
        return "end of run";
    default:
        return "user data";
    }
}

// False, with the stream moved to the end of the file, when the file holds fewer bytes than
// the payload announces.
bool payload_fits(DataStream &in, std::uint32_t size) {
    std::int64_t left = in.remaining();
    if (left >= 0 && static_cast<std::int64_t>(size) > left && in.refresh_size())
        left = in.remaining(); // the file may have grown since it was opened
    if (left >= 0 && static_cast<std::int64_t>(size) > left) {
        in.skip_to_end();
        return false;
    }
    return true;
}

} // namespace

bool AsciiRoot::skip_payload(std::uint32_t size) {
    DataStream &in = *_ifile;
    if (in.remaining() >= 0) return in.seek(in.tell() + static_cast<std::int64_t>(size));
    // A pipe cannot seek: read and drop, a buffer at a time.
    char scrap[4096];
    for (std::uint32_t left = size; left > 0;) {
        const std::size_t chunk = std::min<std::size_t>(left, sizeof scrap);
        if (in.read(scrap, chunk) < chunk) return false;
        left -= static_cast<std::uint32_t>(chunk);
    }
    return true;
}

bool AsciiRoot::read_payload(std::uint32_t size, std::vector<char> &buf) {
    DataStream &in = *_ifile;
    if (in.remaining() >= 0) {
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
    if (!p || !_decode) return; // a record cut short leaves the event record as it was
    _clock = le32(p);
    _temp = le16(p + 4);
    le16_array(_data, p + 6, kNChan);
    std::memcpy(_value, p + 520, 8);
    std::memset(_chip_header, 0, sizeof _chip_header);
}

void AsciiRoot::read_record_590() {
    const unsigned char *p = _ifile->take(kRecord590);
    if (!p || !_decode) return;
    std::memcpy(_value, p, 8);
    _clock = le32(p + 8);
    _temp = le16(p + 12);
    std::memcpy(_chip_header[0], p + 14, 32);
    le16_array(_data, p + 46, kChipChan);
    std::memcpy(_chip_header[1], p + 302, 32);
    le16_array(_data + kChipChan, p + 334, kChipChan);
}

int AsciiRoot::read_event() {
    return read_next(false);
}

int AsciiRoot::read_event_growing() {
    return read_next(true);
}

int AsciiRoot::read_next(bool growing) {
    if (!_ifile) return -1;
    DataStream &in = *_ifile;
    // Where a growing run is read again from when it ends inside what follows: the start of
    // the record or block being read (blocks handled before it are not handed out twice).
    std::int64_t resume = in.tell();

    if (_version == 0) {
        // Every such file ends at a record's end; bytes short of a whole record cut it.
        const std::int64_t before = in.tell();
        read_record_528();
        if (in.eof() && in.tell() > before && !growing) _cut_short = true;
    } else {
        std::vector<char> payload;
        for (;;) {
            const std::int64_t at = in.tell();
            resume = at;
            std::uint32_t word;
            if (!in.read_u32(word)) {
                if (growing && !in.bad()) return wait_at(at);
                note_skipped(at, in.tell() - at); // a last word cut short
                return -1;
            }
            if (word >> 16 != kMarker) {
                note_skipped(at, 4);
                continue;
            }
            std::uint32_t type = word & kTypeMask;
            if (type > kEndOfRun) {
                std::cout << "Unknown block data type: " << std::hex << word << " - " << type
                          << std::dec << std::endl;
                note_skipped(at, 4);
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
            // The reader itself has no use for these payloads: one that no derived class can
            // want is passed over unread, and one above the callbacks' limit is never held.
            if (!payload_fits(in, size)) break;
            bool given = typeid(*this) != typeid(AsciiRoot);
            if (given && size > static_cast<std::uint32_t>(kMaxBlockPayload)) {
                std::cout << "Block of type " << type << " (" << block_name(type)
                          << ") at byte " << in.tell() - 8 << " announces " << size
                          << " bytes, more than the " << kMaxBlockPayload
                          << " a callback is given: skipped" << std::endl;
                given = false;
            }
            if (!given) {
                if (!skip_payload(size)) break;
                if (type == kEvent || !in.good()) break;
                continue;
            }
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
    if (in.eof() && growing && !in.bad()) return wait_at(resume);
    if (in.eof()) {
        // Past a block word, the end of the file falls inside a block.
        if (_version != 0) _cut_short = true;
        if (_verbose) std::cout << "End of file" << std::endl;
        return -1;
    }
    if (in.bad()) {
        std::cout << "Problems with data file" << std::endl;
        return -1;
    }
    return 0;
}

int AsciiRoot::wait_at(std::int64_t at) {
    DataStream &in = *_ifile;
    in.clear();
    if (!in.seek(at)) {
        std::cout << "Problems with data file" << std::endl;
        return -1;
    }
    return kNotYet;
}

long long AsciiRoot::tell() const {
    return _ifile ? _ifile->tell() : -1;
}

bool AsciiRoot::seek(long long offset) {
    if (!_ifile || offset < _data_start) return false;
    _ifile->clear();
    return _ifile->seek(offset);
}

AsciiRoot::FileChange AsciiRoot::file_change() {
    return _ifile ? static_cast<FileChange>(_ifile->change()) : FileChange::kNone;
}

void AsciiRoot::note_skipped(std::int64_t at, std::int64_t n) {
    // Every pass scans the same words: a byte counts once, in the pass that first reaches it.
    if (n <= 0 || at < _skip_mark) return;
    if (_skipped == 0) _first_skipped = at;
    _skipped += n;
    _skip_mark = at + n;
}

long long AsciiRoot::count_up_to(long long most) {
    if (!_ifile) return 0;
    struct Counting {
        bool &decode;
        ~Counting() { decode = true; }
    } counting{_decode};
    _decode = false;
    long long count = 0;
    while (count < most && read_event() == 0)
        ++count;
    rewind();
    return count;
}

int AsciiRoot::get_nevents() {
    return static_cast<int>(count_up_to(INT_MAX));
}

long long AsciiRoot::count_events() {
    return count_up_to(LLONG_MAX);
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

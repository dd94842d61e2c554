#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // 64-bit file offsets on 32-bit systems too
#endif

// The data file's header: run time, run type, header text, pedestals and noise.
#include "AsciiRoot.h"
#include "detail/DataStream.h"
#include "detail/Format.h"
#include "detail/Text.h"
#include "utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>

using orvella::detail::DataStream;
using orvella::detail::header_layout;
using orvella::detail::HeaderLayout;
using orvella::detail::kHeaderText;
using orvella::detail::le32;
using orvella::detail::le64;
using orvella::detail::le_double;
using orvella::detail::printable;

void AsciiRoot::open(const char *name) {
    std::unique_ptr<DataStream> stream(new DataStream);
    if (!name || !stream->open(name)) {
        std::cout << "Could not open data file: " << printable(name ? name : "") << std::endl;
        return;
    }
    close();
    _ifile = std::move(stream);
    _cut_short = false;
    _skipped = 0;
    _first_skipped = -1;
    _skip_mark = 0;
    read_header();
}

void AsciiRoot::read_header() {
    DataStream &in = *_ifile;
    unsigned char word[4];

    // A file shorter than its header leaves these at 0.
    _t0 = 0;
    _type = 0;
    for (int &p : _run_par)
        p = 0;
    _data_start = 0;

    unsigned char first[12];
    const std::size_t n = in.read(first, sizeof first);
    const HeaderLayout &layout = header_layout(first, n);
    if (layout.time_bytes == 4) {
        _t0 = static_cast<std::int64_t>(le32(first));
        _type = static_cast<std::int32_t>(le32(first + 4));
    } else {
        if (n >= 8) _t0 = static_cast<std::int64_t>(le64(first));
        if (n >= 12) _type = static_cast<std::int32_t>(le32(first + 8));
        in.read(word, layout.text_at - sizeof first);
    }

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
    // Shown up to its NUL padding and with control bytes escaped: the bytes themselves stay
    // as they are for the decoding (and in any file written from them).
    if (_verbose)
        std::cout << "type: " << _type << " header: " << printable(proper.substr(0, proper.find('\0')))
                  << std::endl;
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

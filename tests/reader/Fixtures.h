/*
 * Builds run files in memory byte by byte and supplies a reader whose internal state and callbacks
 * a test can inspect. A test starts from a header, appends records or blocks to the same Bytes,
 * writes them to disk and opens the file with Recorder. Pedestals, noise and raw values come from
 * small formulas, so what an event must decode to follows from its number alone. Callback payloads
 * are copied into one list in order of arrival, which a test clears when it wants to look at a
 * single read.
 */
#ifndef QUINDLE_TESTS_reader_Fixtures
#define QUINDLE_TESTS_reader_Fixtures

// Small data files built byte by byte, independently of the generator, and a reader that
// records its callbacks.

#include "AsciiRoot.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The appending methods return the object, so fields can be chained in file order. Numbers are
// split by shifts with the low byte first, which makes the output little-endian on any host:
// u16(0xCAFE) appends FE CA.
struct Bytes {
    std::vector<unsigned char> b;

    // Only the low 8 bits are kept. The payload builders rely on this, since 0x10 * e passes 255
    // from event 16 on.
    Bytes &u8(unsigned v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes &u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes &u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(v >> 32); }
    Bytes &f64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return u64(bits);
    }
    Bytes &raw(const std::string &s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes &raw(const std::vector<unsigned char> &v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes &zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// The 80-byte header text, padded with NUL (or with the given byte).
inline std::string text80(const std::string &text, char pad = '\0') {
    // Cutting before padding gives exactly 80 bytes for a text of any length.
    std::string t = text.substr(0, 80);
    t.resize(80, pad);
    return t;
}

// Steps of a half, and of a quarter in the noise, are exact in binary, so values read back can be
// compared without a tolerance.
inline double fixture_ped(int c) {
    return 400.0 + c * 0.5;
}
inline double fixture_noise(int c) {
    return 2.0 + (c % 7) * 0.25;
}

// Header with the 8-byte run time: t0 at 0, type at 8, 4 unused, text at 16, then the
// pedestal and noise arrays; 4192 bytes.
inline Bytes header8(std::int64_t t0, std::int32_t type, const std::string &text80) {
    // The text is appended as it is and must already be 80 bytes long; another length would shift
    // both arrays.
    Bytes h;
    h.u64(static_cast<std::uint64_t>(t0)).u32(static_cast<std::uint32_t>(type)).u32(0);
    h.raw(text80);
    for (int c = 0; c < 256; ++c)
        h.f64(fixture_ped(c));
    for (int c = 0; c < 256; ++c)
        h.f64(fixture_noise(c));
    return h;
}

// Header with the 4-byte run time: t0 at 0, type at 4, at 8 a value above 15, text at 12;
// 4188 bytes.
inline Bytes header4(std::uint32_t t0, std::int32_t type, const std::string &text80,
                     std::uint32_t at8 = 80) {
    Bytes h;
    h.u32(t0).u32(static_cast<std::uint32_t>(type)).u32(at8);
    h.raw(text80);
    for (int c = 0; c < 256; ++c)
        h.f64(fixture_ped(c));
    for (int c = 0; c < 256; ++c)
        h.f64(fixture_noise(c));
    return h;
}

// One event's raw content; adc(e, c) gives distinct values per event and channel.
inline std::uint16_t fixture_adc(int e, int c) {
    // The value fits in 16 bits up to event 65 and wraps beyond it. Channels stay below 256, so
    // neighbouring events share no value.
    return static_cast<std::uint16_t>(e * 1000 + c);
}

// 590-byte payload of versions 2 and later.
inline std::vector<unsigned char> payload590(int e) {
    // 8 value bytes, 4 of clock and 2 of temperature, then for each chip 32 header bytes and 128
    // values of 2 bytes: 14 + 2 * 288 = 590.
    Bytes p;
    for (int i = 0; i < 8; ++i)
        p.u8(0x10 * e + i);
    p.u32(0x00010000u * static_cast<std::uint32_t>(e) + 0x8000u).u16(500 + e);
    for (int chip = 0; chip < 2; ++chip) {
        for (int i = 0; i < 32; ++i)
            p.u8(0x40 + chip * 0x40 + e + i);
        for (int c = 0; c < 128; ++c)
            p.u16(fixture_adc(e, chip * 128 + c));
    }
    return p.b;
}

// 528-byte record of versions 0 and 1.
inline std::vector<unsigned char> record528(int e) {
    // 4 + 2 + 512 + 2 + 8 = 528. The value bytes come last in this layout, and the 0xBEEF before
    // them turns up in the value if it is read two bytes early.
    Bytes p;
    p.u32(0x00010000u * static_cast<std::uint32_t>(e) + 0x8000u).u16(500 + e);
    for (int c = 0; c < 256; ++c)
        p.u16(fixture_adc(e, c));
    p.u16(0xBEEF);
    for (int i = 0; i < 8; ++i)
        p.u8(0x10 * e + i);
    return p.b;
}

// The size field gives the payload's true length; tests that need a false size append the two
// words by hand.
inline Bytes &block(Bytes &f, std::uint32_t word, const std::vector<unsigned char> &payload) {
    f.u32(word).u32(static_cast<std::uint32_t>(payload.size()));
    return f.raw(payload);
}

// Version 0 has no block words, so its records are appended with raw() instead.
inline Bytes &event_block(Bytes &f, int e, int version = 2) {
    return block(f, 0xCAFE0002u, version == 1 ? record528(e) : payload590(e));
}

struct Call {
    std::string name;
    int size;
    // A copy, so that payloads can still be compared after the reader has moved on.
    std::vector<unsigned char> bytes;
    bool operator==(const Call &o) const {
        return name == o.name && size == o.size && bytes == o.bytes;
    }
};

// Exposes the members without accessors and records every callback.
class Recorder : public AsciiRoot {
  public:
    explicit Recorder(const char *name) : AsciiRoot(name) {}
    Recorder() = default;

    std::vector<Call> calls;

    void check_point(int size, const char *data) override { note("check_point", size, data); }
    void new_file(int size, const char *data) override { note("new_file", size, data); }
    void start_of_run(int size, const char *data) override { note("start_of_run", size, data); }
    void end_of_run(int size, const char *data) override { note("end_of_run", size, data); }
    void new_data_block(int size, const char *data) override {
        // The event record is already cleared when the payload arrives.
        record_cleared_at_call = _clock == 0 && _temp == 0 && _data[0] == 0 && _data[255] == 0;
        note("new_data_block", size, data);
    }

    int version() const { return _version; }
    std::int64_t t0() const { return _t0; }
    std::uint32_t data_start() const { return _data_start; }
    const std::int32_t *run_par() const { return _run_par; }
    const std::vector<std::string> &header_fields() const { return _header_fields; }
    std::uint32_t clock() const { return _clock; }
    std::uint16_t raw_temp() const { return _temp; }
    std::vector<unsigned char> value() const { return {_value, _value + 8}; }
    std::vector<unsigned char> chip_header(int chip) const {
        return {_chip_header[chip], _chip_header[chip] + 32};
    }
    double raw_ped(int c) const { return _ped[c]; }
    double raw_noise(int c) const { return _noise[c]; }
    void set_gain(int c, double g) { _gain[c] = g; }
    void set_ped(int c, double v) { _ped[c] = v; }
    void set_noise(int c, double v) { _noise[c] = v; }
    void set_signal(int c, double v) { _signal[c] = v; }
    void set_sn(int c, double v) { _sn[c] = v; }
    void fill_chip_headers(char byte) { std::memset(_chip_header, byte, sizeof _chip_header); }
    void set_raw(std::uint32_t clock, std::uint16_t temp) {
        _clock = clock;
        _temp = temp;
    }
    bool record_cleared_at_call = false;
    bool saw_null = false;

  private:
    void note(const char *name, int size, const char *data) {
        if (!data) saw_null = true;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
        // A size of zero or less gives an empty range, so an empty payload is recorded without
        // reading through the pointer.
        calls.push_back({name, size, std::vector<unsigned char>(p, p + (size > 0 ? size : 0))});
    }
};

#endif

// The reader object: construction, state, and the values of the event just read.
#include "AsciiRoot.h"
#include "detail/DataStream.h"

#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>

// Sets up the reader and converts the raw clock, temperature and start time it holds into readable
// values. Neutral calibration goes in first, then the data file, then the pedestal and gain files,
// so a later source can overwrite an earlier one. Closing drops only the stream; calibration and
// event values stay, and set_data can supply an event without a file.
AsciiRoot::AsciiRoot(const char *data_file, const char *ped_file, const char *gain_file) {
    for (int i = 0; i < kNChan; ++i) {
        _ped[i] = 0.0;
        _gain[i] = 1.0;
        // A noise of 1.0 is not above the limit in set_sn, so S/N stays 0 until real noise is
        // loaded.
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

void AsciiRoot::close() {
    _ifile.reset();
}

// False once the file is closed, since the record goes with the stream.
bool AsciiRoot::read_error() const {
    return _ifile && _ifile->ever_bad();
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
    // The text sits in ctime's static buffer, so a later ctime call overwrites it.
    const char *text = std::ctime(&t);
    return text ? text : kUnknown;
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
    // Channels from n upward keep their earlier values.
    _nchan = n;
    if (n > 0) std::memcpy(_data, values, static_cast<std::size_t>(n) * sizeof(unsigned short));
}

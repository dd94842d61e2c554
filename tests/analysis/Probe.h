/*
 * Opens the protected per-channel state of AsciiRoot to tests, so a calculation can be run on
 * chosen numbers without a data file. Two free functions write and read back whole files for tests
 * that do need one.
 */
#ifndef QUINDLE_TESTS_analysis_Probe
#define QUINDLE_TESTS_analysis_Probe

// A reader whose per-channel arrays the tests set and read directly, and a few helpers to
// write small calibration files.

#include "AsciiRoot.h"

#include <fstream>
#include <string>
#include <vector>

class Probe : public AsciiRoot {
  public:
    Probe() = default;
    Probe(const char *data, const char *ped, const char *gain) : AsciiRoot(data, ped, gain) {}

    // None of the setters or getters checks its index; a channel has to lie between 0 and kNChan -
    // 1.
    void set_adc(int c, unsigned short v) { _data[c] = v; }
    void set_ped(int c, double v) { _ped[c] = v; }
    void set_noise(int c, double v) { _noise[c] = v; }
    void set_gain(int c, double v) { _gain[c] = v; }
    void set_mask(int c, bool m) { _mask[c] = m; }
    void set_signal(int c, double v) { _signal[c] = v; }
    void set_sn(int c, double v) { _sn[c] = v; }
    void set_polarity(int p) { _polarity = p; }
    void set_cmmd(int chip, double cm, double noise) {
        _cmmd[chip] = cm;
        _cnoise[chip] = noise;
    }

    double raw_ped(int c) const { return _ped[c]; }
    double raw_noise(int c) const { return _noise[c]; }
    double raw_signal(int c) const { return _signal[c]; }
    bool mask(int c) const { return _mask[c]; }
    double average_gain() const { return _average_gain; }
    const std::vector<ChanList> &chan_lists() const { return _chan_list; }
    const std::vector<Hit> &hits() const { return _hits; }

    // Every channel: pedestal, noise, data, signal, S/N and mask set to the same values.
    void fill_all(double ped, double noise, unsigned short data) {
        // Gains, polarity and common mode are left as they were, so a test that depends on them
        // has to set them itself.
        for (int c = 0; c < kNChan; ++c) {
            _ped[c] = ped;
            _noise[c] = noise;
            _data[c] = data;
            _signal[c] = 0.0;
            _sn[c] = 0.0;
            _mask[c] = false;
        }
    }
};

inline bool write_text(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing first flushes the buffer, so a failed write shows up in the result as well as a
    // failed open.
    out.close();
    return !out.fail();
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif

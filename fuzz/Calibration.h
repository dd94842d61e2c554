#ifndef QUINDLE_FUZZ_Calibration
#define QUINDLE_FUZZ_Calibration

// A reader without a data file whose calibration arrays the loader targets can check.

#include "AsciiRoot.h"

class Calibrated : public AsciiRoot {
  public:
    double raw_noise(int c) const { return _noise[c]; }
    double raw_gain(int c) const { return _gain[c]; }
    bool mask(int c) const { return _mask[c]; }
    double average_gain() const { return _average_gain; }
};

#endif

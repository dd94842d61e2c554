#ifndef ROOTLITE_STORE_BIGFILETHRESHOLD_H
#define ROOTLITE_STORE_BIGFILETHRESHOLD_H

#include "RtypesCore.h"

namespace rootlite {

// Where files grow into the 64-bit layout, as ROOT's do (TFile::kStartBigFile).
constexpr Long64_t kStartBigFile = 2000000000;
// Files switch to 64-bit seeks (file header, keys, directory, free segments) from here on.
extern Long64_t gBigFileThreshold;

namespace testing {

// Lets tests exercise the 64-bit layout without writing 2 GB: while a guard lives, files
// switch to 64-bit seeks from `bytes` on; the guard restores the threshold it found, also
// when a test stops early.
class BigFileThreshold {
  public:
    explicit BigFileThreshold(Long64_t bytes);
    ~BigFileThreshold();
    BigFileThreshold(const BigFileThreshold &) = delete;
    BigFileThreshold &operator=(const BigFileThreshold &) = delete;

  private:
    Long64_t fSaved;
};

} // namespace testing
} // namespace rootlite

#endif

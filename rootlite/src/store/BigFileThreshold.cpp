/*
 * Keeps the threshold in one plain global that guards overwrite, so nested guards must end in
 * reverse order.
 */
#include "store/BigFileThreshold.h"

namespace rootlite {

Long64_t gBigFileThreshold = kStartBigFile;

namespace testing {
BigFileThreshold::BigFileThreshold(Long64_t bytes) : fSaved(gBigFileThreshold) {
    gBigFileThreshold = bytes;
}
BigFileThreshold::~BigFileThreshold() {
    gBigFileThreshold = fSaved;
}
} // namespace testing

} // namespace rootlite

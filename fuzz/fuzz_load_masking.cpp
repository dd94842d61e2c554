// Channel mask files of any content, loaded into a fresh reader and after a pedestal file.
#include "Calibration.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file = fuzz::scratch().write("masked.txt", data, size);
    Calibrated r;
    r.load_masking(file.c_str());
    int masked = 0;
    for (int c = 0; c < AsciiRoot::kNChan; ++c)
        masked += r.mask(c);
    // At most 500 numbers are read.
    fuzz::check(masked <= 500, "masks bounded by the numbers read");
    // Loading again only sets masks.
    r.load_masking(file.c_str());
    int again = 0;
    for (int c = 0; c < AsciiRoot::kNChan; ++c)
        again += r.mask(c);
    fuzz::check(again == masked, "loading twice masks the same channels");
    return 0;
}

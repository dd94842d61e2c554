// Gain files of any content, loaded into a fresh reader. A channel may be listed twice and
// an earlier gain overwritten, so the average follows no rule visible from the table alone:
// the sanitizers and the time and memory limits are the checks here.
#include "Calibration.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file = fuzz::scratch().write("gain.txt", data, size);
    Calibrated r;
    r.load_gain(file.c_str());
    double sum = 0.0;
    for (int c = 0; c < AsciiRoot::kNChan; ++c)
        sum += r.raw_gain(c);
    (void)sum;
    (void)r.average_gain();
    return 0;
}

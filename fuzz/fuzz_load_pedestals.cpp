// Pedestal files of any content, loaded into a fresh reader.
#include "Calibration.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file = fuzz::scratch().write("pedestals.txt", data, size);
    Calibrated r;
    r.load_pedestals(file.c_str());
    // Every channel, read or not, carries the mask that its noise gives (a fresh reader's
    // noise of 1 gives none).
    for (int c = 0; c < AsciiRoot::kNChan; ++c) {
        const double noise = r.raw_noise(c);
        fuzz::check(r.mask(c) == (noise > 20.0 || noise <= 0.0), "mask follows the noise");
    }
    return 0;
}

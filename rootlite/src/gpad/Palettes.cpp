#include "gpad/Palettes.h"

#include "TStyle.h"

namespace rootlite {
namespace gpad {

namespace {

// ROOT's tables (TColor::SetPalette), in 0 ... 255.
struct Table {
    int number;
    double r[9], g[9], b[9];
    double scale = 255;
};
const Table kTables[] = {
    {kGreyScale,
     {0, 32, 64, 96, 128, 160, 192, 224, 255},
     {0, 32, 64, 96, 128, 160, 192, 224, 255},
     {0, 32, 64, 96, 128, 160, 192, 224, 255}},
    {kDarkBodyRadiator,
     {0, 45, 99, 156, 212, 230, 237, 234, 242},
     {0, 0, 0, 45, 101, 168, 238, 238, 243},
     {0, 1, 1, 3, 9, 8, 11, 95, 230}},
    {kBlueYellow,
     {0, 22, 44, 68, 93, 124, 160, 192, 237},
     {0, 16, 41, 67, 93, 125, 162, 194, 241},
     {97, 100, 99, 99, 93, 68, 44, 26, 74}},
    {kRainBow,
     {0, 5, 15, 35, 102, 196, 208, 199, 110},
     {0, 48, 124, 192, 206, 226, 97, 16, 0},
     {99, 142, 198, 201, 90, 22, 13, 8, 2}},
    {kInvertedDarkBodyRadiator,
     {242, 234, 237, 230, 212, 156, 99, 45, 0},
     {243, 238, 238, 168, 101, 45, 0, 0, 0},
     {230, 95, 11, 8, 9, 3, 1, 1, 0}},
    // kBird in fractions, as ROOT gives it.
    {kBird,
     {0.2082, 0.0592, 0.0780, 0.0232, 0.1802, 0.5301, 0.8186, 0.9956, 0.9764},
     {0.1664, 0.3599, 0.5041, 0.6419, 0.7178, 0.7492, 0.7328, 0.7862, 0.9832},
     {0.5293, 0.8684, 0.8385, 0.7914, 0.6425, 0.4662, 0.3499, 0.1968, 0.0539},
     1},
};

PaletteStops fractions(const Table &t) {
    PaletteStops s;
    for (int i = 0; i < 9; ++i) {
        s.red[i] = t.scale == 1 ? t.r[i] : t.r[i] / t.scale;
        s.green[i] = t.scale == 1 ? t.g[i] : t.g[i] / t.scale;
        s.blue[i] = t.scale == 1 ? t.b[i] : t.b[i] / t.scale;
    }
    return s;
}

} // namespace

const PaletteStops &PaletteOf(int number) {
    static const auto all = [] {
        struct All {
            PaletteStops s[sizeof kTables / sizeof *kTables];
        } a;
        for (size_t i = 0; i < sizeof kTables / sizeof *kTables; ++i)
            a.s[i] = fractions(kTables[i]);
        return a;
    }();
    size_t bird = 0;
    for (size_t i = 0; i < sizeof kTables / sizeof *kTables; ++i) {
        if (kTables[i].number == number) return all.s[i];
        if (kTables[i].number == kBird) bird = i;
    }
    return all.s[bird];
}

} // namespace gpad
} // namespace rootlite

#ifndef ROOTLITE_GPAD_PALETTES_H
#define ROOTLITE_GPAD_PALETTES_H

// ROOT's palettes of 255 colours by number: nine colours at the stops 0, 1/8 ... 1, between
// which the palette runs linearly.

namespace rootlite {
namespace gpad {

struct PaletteStops {
    double red[9], green[9], blue[9];
};

// The stops of palette `number` (TStyle::SetPalette's numbers); kBird's for one not known.
const PaletteStops &PaletteOf(int number);

} // namespace gpad
} // namespace rootlite

#endif

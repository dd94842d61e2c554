#ifndef ROOTLITE_GPAD_ANNOTATIONPAINTER_H
#define ROOTLITE_GPAD_ANNOTATIONPAINTER_H

// Paints lines, arrows, boxes, paves, texts and legends as ROOT draws them, in the pad's user
// coordinates (those of the first histogram drawn on it, else the pad's range) or in NDC.

#include "gpad/Painter.h"

class TObject;
class TPad;

namespace rootlite {
namespace gpad {

// Paints `obj` if it is an annotation; false if it is not one.
bool PaintAnnotation(Painter &p, const TPad &pad, const PadBox &box, const TObject &obj);

} // namespace gpad
} // namespace rootlite

#endif

#ifndef ROOTLITE_GPAD_BBOX2D_H
#define ROOTLITE_GPAD_BBOX2D_H

// ROOT 6's graphics classes (pads, lines, boxes, texts) have the base TAttBBox2D, version 0,
// which writes an empty record: byte count 2, version 0.

#include "base/ClassBuilder.h"

namespace rootlite {

TClass *TAttBBox2D_Class();

template <class C> void BBox2DBase(ClassBuilder<C> &c) {
    c.Add(BaseElement(&TAttBBox2D_Class), [](WBuffer &b, const void *) {
        const WBuffer::Mark m = b.ReserveByteCount();
        b.Version(versions::TAttBBox2D);
        b.SetByteCount(m);
    });
}

} // namespace rootlite

#endif

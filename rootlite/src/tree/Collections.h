#ifndef ROOTLITE_TREE_COLLECTIONS_H
#define ROOTLITE_TREE_COLLECTIONS_H

class TClass;

namespace rootlite {

// The STL collections that tree branches hold (their StreamerInfo travels with the file).
TClass *VectorDoubleClass();
TClass *VectorUShortClass();

} // namespace rootlite

#endif

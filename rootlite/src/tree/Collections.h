#ifndef ROOTLITE_TREE_COLLECTIONS_H
#define ROOTLITE_TREE_COLLECTIONS_H

class TClass;

namespace rootlite {

// The STL collections that tree branches hold (their StreamerInfo travels with the file).
TClass *VectorDoubleClass();
TClass *VectorUShortClass();
// vector<T> of any basic type code (vector<double> and vector<unsigned short> as above).
TClass *VectorClass(int elementType);
// Bytes of one value of a basic type code.
int BasicWidth(int type);

} // namespace rootlite

#endif

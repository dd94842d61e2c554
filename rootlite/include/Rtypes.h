#ifndef ROOTLITE_Rtypes
#define ROOTLITE_Rtypes

#include "RtypesCore.h"

#include <cstddef>

class TClass;

namespace rootlite {
// Specialised per class, next to the code that streams it: the description of the class's
// persistent members, from which both the object writer and its StreamerInfo are made.
template <class T> struct Describe;
} // namespace rootlite

#ifndef BIT
#define BIT(n) (1ULL << (n))
#endif

// Ends a class declaration of rootlite: ROOT's class identity and access for its description.
#define ROOTLITE_CLASS(name)                                                                       \
    template <class> friend struct ::rootlite::Describe;                                           \
                                                                                                   \
  public:                                                                                          \
    static TClass *Class();                                                                        \
    TClass *IsA() const override {                                                                 \
        return name::Class();                                                                      \
    }

// The same for classes outside TObject's hierarchy (the attribute classes).
#define ROOTLITE_CLASS_NV(name)                                                                    \
    template <class> friend struct ::rootlite::Describe;                                           \
                                                                                                   \
  public:                                                                                          \
    static TClass *Class();

#endif

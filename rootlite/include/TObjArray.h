#ifndef ROOTLITE_TObjArray
#define ROOTLITE_TObjArray
#include "TCollection.h"
#endif

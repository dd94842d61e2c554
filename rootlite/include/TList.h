#ifndef ROOTLITE_TList
#define ROOTLITE_TList
#include "TCollection.h"
#endif

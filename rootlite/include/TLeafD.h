#ifndef ROOTLITE_TLeafD
#define ROOTLITE_TLeafD
#include "TLeaf.h"
#endif

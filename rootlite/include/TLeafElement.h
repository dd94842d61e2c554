#ifndef ROOTLITE_TLeafElement
#define ROOTLITE_TLeafElement
#include "TLeaf.h"
#endif

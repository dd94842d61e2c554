#ifndef ROOTLITE_TLeafI
#define ROOTLITE_TLeafI
#include "TLeaf.h"
#endif

#ifndef ROOTLITE_Rtypes
#define ROOTLITE_Rtypes
#include "RtypesCore.h"
#endif

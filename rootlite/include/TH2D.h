#ifndef ROOTLITE_TH2D
#define ROOTLITE_TH2D
#include "TH2.h"
#endif

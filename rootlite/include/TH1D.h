#ifndef ROOTLITE_TH1D
#define ROOTLITE_TH1D
#include "TH1.h"
#endif

#ifndef ROOTLITE_TH1F
#define ROOTLITE_TH1F
#include "TH1.h"
#endif

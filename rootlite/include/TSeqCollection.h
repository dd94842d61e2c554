#ifndef ROOTLITE_TSeqCollection
#define ROOTLITE_TSeqCollection
#include "TCollection.h"
#endif

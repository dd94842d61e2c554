#ifndef ROOTLITE_RtypesCore
#define ROOTLITE_RtypesCore

// ROOT's basic type names, as the rest of rootlite and ROOT-style code spell them.
#include <cstdint>

typedef char Char_t;
typedef unsigned char UChar_t;
typedef short Short_t;
typedef unsigned short UShort_t;
typedef int Int_t;
typedef unsigned int UInt_t;
typedef long Long_t;
typedef unsigned long ULong_t;
typedef int64_t Long64_t;
typedef uint64_t ULong64_t;
typedef float Float_t;
typedef double Double_t;
typedef bool Bool_t;
typedef short Version_t;
typedef const char Option_t;
typedef int Ssiz_t;
typedef short Color_t;
typedef short Style_t;
typedef short Width_t;
typedef short Font_t;
typedef float Size_t;
typedef double Stat_t;

constexpr Bool_t kTRUE = true;
constexpr Bool_t kFALSE = false;

#endif

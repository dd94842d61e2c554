#ifndef ROOTLITE_RVersion
#define ROOTLITE_RVersion

// The ROOT release whose file layout and class versions rootlite writes, so that code written
// for ROOT can test the version as it does there.
#define ROOT_RELEASE "6.08/06"
#define ROOT_VERSION(a, b, c) (((a) << 16) + ((b) << 8) + (c))
#define ROOT_VERSION_CODE ROOT_VERSION(6, 8, 6)
#define ROOT_VERSION_MAJOR 6
#define ROOT_VERSION_MINOR 8
#define ROOT_VERSION_PATCH 6

// Marks code built against rootlite rather than ROOT itself.
#define ROOTLITE 1

#endif

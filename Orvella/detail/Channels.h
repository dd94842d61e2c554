#ifndef ORVELLA_detail_Channels
#define ORVELLA_detail_Channels

// Internal to the library: the channel sets that calibration, common mode and clustering walk.

#include "AsciiRoot.h"
#include "ChanList.h"

namespace orvella {
namespace detail {

inline bool is_channel(long c) {
    return c >= 0 && c < AsciiRoot::kNChan;
}

// The channels first, first + 1, ...: a chip or the detector, without building a list.
struct ChannelRange {
    int first;
    int n;
    int size() const { return n; }
    int operator[](int pos) const { return first + pos; }
};

struct ListChannels {
    const ChanList &list;
    int size() const { return list.Nch(); }
    int operator[](int pos) const { return list[pos]; }
};

} // namespace detail
} // namespace orvella

#endif

#ifndef ORVELLA_ChanList
#define ORVELLA_ChanList

#include "Hit.h"

#include <ostream>
#include <vector>

// An ordered list of channels, with what per-list processing leaves on it: the common mode
// and its noise in the last event, and the clusters found in it. A position is an index into
// the list, a channel the number stored there; clusters are reported in positions.
class ChanList {
  public:
    // Empty, then Set(text) when text is given.
    ChanList(const char *text = nullptr);
    // The n channels first, first + 1, ..., first + n - 1 (none when n <= 0).
    ChanList(int first, int n);
    ChanList(const ChanList &other);
    ChanList &operator=(const ChanList &other);
    virtual ~ChanList();

    void copy(const ChanList &other);

    // Replaces the channels by those the text names, e.g. "0-127" or "1,5,7-9", sorted
    // ascending; returns their number. Clusters, common mode and noise stay.
    // Items are separated by ','; an item is a number or two numbers joined by '-'. An item
    // that is empty, does not start with a number, holds a number too large for an int, or
    // holds more than one '-' is skipped.
    // So that no text can exhaust memory, a range names at most kMaxRange channels (from its
    // first one on) and a list holds at most kMaxChannels; what a text names beyond that is
    // dropped.
    int Set(const char *text);

    static constexpr int kMaxRange = 256;      // the channels of the detector
    static constexpr int kMaxChannels = 16384; // every channel named 64 times
    static constexpr int kMaxLists = 256;      // lists that ParseChanList makes at most

    int Nch() const { return _nch; }
    // No range test: pos must lie in 0 to Nch() - 1.
    int operator[](int pos) const { return _ch[static_cast<std::size_t>(pos)]; }

    std::vector<Hit> hit_list() const { return _hits; }
    void add_hit(const Hit &hit) { _hits.push_back(hit); }

    double CommonMode() const { return _cm; }
    ChanList &CommonMode(double cm) {
        _cm = cm;
        return *this;
    }
    double Noise() const { return _noise; }
    ChanList &Noise(double noise) {
        _noise = noise;
        return *this;
    }

    // Splits text at ';' into lists: "0-127;128-255" gives two, a final ';' starts none;
    // pieces after the kMaxLists-th are dropped.
    // Stores a new array in *lists (the caller frees it with delete[]) and returns its size;
    // 0, with *lists untouched, when text or lists is null.
    static int ParseChanList(const char *text, ChanList **lists);

  private:
    int _nch = 0;
    std::vector<int> _ch;
    std::vector<Hit> _hits;
    double _cm = 0.0;
    double _noise = 0.0;
};

// The channels in fields of 5 characters, 15 to a line, without a final line end.
std::ostream &operator<<(std::ostream &os, const ChanList &list);

// Three-way comparators for qsort over doubles (cmp) and ints (icmp).
int cmp(const void *a, const void *b);
int icmp(const void *a, const void *b);

#endif

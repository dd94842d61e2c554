#ifndef QUINDLE_FillCounts
#define QUINDLE_FillCounts

// Histograms that receive millions of fills at whole-number positions are kept as integer
// counts while the run is read, and turned into their contents and statistics once, exactly as
// TH1::Fill(x) with weight 1 would have left them: every statistic is a sum of integers far
// below 2^53, so no rounding depends on the order of the fills.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TH1;

namespace quindle {

struct CountsProbe; // the tests' view of the counts (tests/fill_counts)

// Puts into the freshly made h what fills at x = 0, 1, ..., n - 1 (counts[x] of each) and
// `beyond` more fills above its upper edge would have made. False, with h unchanged, when h
// already holds fills or overflows enter the statistics (TH1::StatOverflows).
bool apply_counts(TH1 &h, const uint64_t *counts, size_t n, uint64_t beyond = 0);

// The smallest ADC value v with double(v) - ped > threshold (65536 if none): since rounded
// subtraction is monotonic, value >= this is the same test for every 16-bit value.
uint32_t first_above(double ped, double threshold);

// Counts of 16-bit values per channel, one value per channel and event: 0 to kValues - 1 one
// by one, the rest together. The counts are 32-bit while the run is read (half the memory to
// touch) and go into 64-bit ones before they could overflow. They lie value by value, so that
// the 256 counts one event raises never share the low 12 address bits (a 4 KiB stride would
// make the processor wait for stores to other cells).
class ChannelCounts {
  public:
    static constexpr size_t kValues = 1024;
    explicit ChannelCounts(size_t channels, uint32_t fold_every = UINT32_MAX)
        : _channels(channels), _fold_every(fold_every), _narrow(channels * (kValues + 1)) {}
    void add_event(const uint16_t *values) {
        uint32_t *counts = _narrow.data();
#ifdef __SSE2__
        if (_channels == 256) {
            add_event256(values, counts);
        } else
#endif
            for (size_t c = 0; c < _channels; ++c) {
                const size_t v = values[c];
                ++counts[(v < kValues ? v : kValues) * _channels + c];
            }
        if (++_pending == _fold_every) fold();
    }
    bool apply(size_t channel, TH1 &h) const;
    // How many of channel's values were first or more; false when first lies among the values
    // counted together (kValues < first < 65536).
    bool count_from(size_t channel, uint32_t first, uint64_t &count) const;

  private:
    friend struct CountsProbe;
    // The 256 cells' indices made 8 at a time, then the increments alone (SSE2 only), so that
    // the index arithmetic runs in vector registers.
    static void add_event256(const uint16_t *values, uint32_t *counts);
    void fold();
    size_t _channels;
    uint32_t _fold_every, _pending = 0;
    std::vector<uint32_t> _narrow;
    std::vector<uint64_t> _wide; // empty until the first fold
};

// How often the value of each of the 256 channels reached each of kLevels thresholds, with
// one compare per value and level (SSE2 where there is one). The counts are 16-bit while the
// run is read and go into 64-bit ones every fold_every events.
class LevelCounts {
  public:
    static constexpr int kLevels = 3;
    static constexpr size_t kChannels = 256;
    // first[l][c]: the smallest value that reaches level l on channel c (65536: none does).
    explicit LevelCounts(const uint32_t first[kLevels][kChannels], uint16_t fold_every = 65535);
    // One event's values; bit l of the result is set when some channel reached level l.
    unsigned add_event(const uint16_t *values);
    // The counts of level l, channel by channel.
    const uint64_t *totals(int level);

  private:
    friend struct CountsProbe;
    void fold();
    alignas(16) uint16_t _bound[kLevels][kChannels];
    alignas(16) uint16_t _usable[kLevels][kChannels]; // 0 where no value reaches the level
    alignas(16) uint16_t _acc[kLevels][kChannels] = {};
    uint64_t _total[kLevels][kChannels] = {};
    uint16_t _fold_every, _pending = 0;
};

// The signal levels of a run: per channel, how many events reached each level, and per event
// whether some channel reached one level, the watched one. When every level's first value is
// within what ChannelCounts counts one by one (or no value reaches it), the levels' counts are
// taken from the channels' at the end, and an event costs one compare per channel instead of
// kLevels; otherwise LevelCounts counts them.
class SignalLevels {
  public:
    static constexpr int kLevels = LevelCounts::kLevels;
    static constexpr size_t kChannels = LevelCounts::kChannels;
    SignalLevels(const uint32_t first[kLevels][kChannels], int watched);
    // Whether some channel reached the watched level.
    bool add_event(const uint16_t *values) {
        if (_levels) return (_levels->add_event(values) >> _watched) & 1u;
        return reached(values);
    }
    // Level l's counts, channel by channel; channels: the counts of the same events' values.
    std::vector<uint64_t> totals(int level, const ChannelCounts &channels);

  private:
    friend struct CountsProbe;
    bool reached(const uint16_t *values) const;
    uint32_t _first[kLevels][kChannels];
    alignas(16) uint16_t _bound[kChannels];
    alignas(16) uint16_t _usable[kChannels]; // 0 where no value reaches the watched level
    int _watched;
    std::unique_ptr<LevelCounts> _levels;
};

} // namespace quindle

#endif

#ifndef QUINDLE_FillCounts
#define QUINDLE_FillCounts

// Histograms that receive millions of fills at whole-number positions are kept as integer
// counts while the run is read, and turned into their contents and statistics once, exactly as
// TH1::Fill(x) with weight 1 would have left them: every statistic is a sum of integers far
// below 2^53, so no rounding depends on the order of the fills.

#include <cstddef>
#include <cstdint>
#include <vector>

class TH1;

namespace quindle {

// Puts into the freshly made h what fills at x = 0, 1, ..., n - 1 (counts[x] of each) and
// `beyond` more fills above its upper edge would have made. False, with h unchanged, when h
// already holds fills or overflows enter the statistics (TH1::StatOverflows).
bool ApplyCounts(TH1 &h, const uint64_t *counts, size_t n, uint64_t beyond = 0);

// The smallest ADC value v with double(v) - ped > threshold (65536 if none): since rounded
// subtraction is monotonic, value >= this is the same test for every 16-bit value.
uint32_t FirstAbove(double ped, double threshold);

// Counts of 16-bit values per channel: 0 to kValues - 1 one by one, the rest together.
class ChannelCounts {
  public:
    static constexpr size_t kValues = 1024;
    explicit ChannelCounts(size_t channels) : fCounts(channels * kValues), fBeyond(channels) {}
    void Add(size_t channel, unsigned value) {
        if (value < kValues)
            ++fCounts[channel * kValues + value];
        else
            ++fBeyond[channel];
    }
    bool Apply(size_t channel, TH1 &h) const {
        return ApplyCounts(h, &fCounts[channel * kValues], kValues, fBeyond[channel]);
    }

  private:
    std::vector<uint64_t> fCounts;
    std::vector<uint64_t> fBeyond;
};

} // namespace quindle

#endif

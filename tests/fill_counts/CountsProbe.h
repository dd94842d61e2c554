#ifndef QUINDLE_TESTS_fill_counts_CountsProbe
#define QUINDLE_TESTS_fill_counts_CountsProbe

// What the tests need of the counts beyond the conversion's use: counts kept apart (a run
// read in pieces) added together, and which way SignalLevels counts its levels.

#include "FillCounts.h"

namespace quindle {

struct CountsProbe {
    // Adds the counts of o (as many channels) to into.
    static void Merge(ChannelCounts &into, const ChannelCounts &o) {
        if (into._wide.empty()) into._wide.assign(into._narrow.size(), 0);
        for (size_t i = 0; i < into._narrow.size(); ++i)
            into._wide[i] += o._narrow[i] + (o._wide.empty() ? 0 : o._wide[i]);
    }
    static void Merge(LevelCounts &into, const LevelCounts &o) {
        for (int l = 0; l < LevelCounts::kLevels; ++l)
            for (size_t c = 0; c < LevelCounts::kChannels; ++c)
                into._total[l][c] += o._total[l][c] + o._acc[l][c];
    }
    // True when the levels' counts come from the channel counts at the end.
    static bool FromChannelCounts(const SignalLevels &s) { return !s._levels; }
};

} // namespace quindle

#endif

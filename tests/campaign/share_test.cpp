// How a campaign shares the cores among its conversions: the workers each is told as it
// starts, worked out by hand from the rule (alone: Quindle's own count for those cores; beside
// others: the share of the cores rounded, none below half a core, at most rootlite's automatic
// ceiling of 10).
#include "Campaign.h"

#include <gtest/gtest.h>

namespace {

TEST(CampaignShare, WorkersFromTheCoresTheOthersLeave) {
    struct Case {
        const char *label;
        int cores, jobs, beside, waiting;
        int workers;
    } cases[] = {
        {"alone on one core: everything on its own thread", 1, 1, 0, 0, 0},
        {"alone on two cores: a worker per core", 2, 4, 0, 0, 2},
        {"alone on 15 cores, the last run: Quindle's ceiling", 15, 15, 0, 0, 10},
        {"-j 4 on 15, the first of many: 3.75 cores", 15, 4, 0, 31, 4},
        {"-j 4 on 15, three beside", 15, 4, 3, 20, 4},
        {"-j 8 on 15: 1.875 cores", 15, 8, 7, 10, 2},
        {"-j 15 on 15: a core each", 15, 15, 14, 10, 1},
        {"-j 15, two runs left, the others nearly done: 7.5 cores", 15, 15, 0, 1, 8},
        {"-j 15, the very last run, one young one beside", 15, 15, 1, 0, 8},
        {"-j 4, the last three of a campaign, the others nearly done: 5 cores", 15, 4, 0, 2, 5},
        {"more jobs than cores: 0.375 cores, none", 15, 40, 39, 100, 0},
        {"a batch task of 4 CPUs, 4 conversions", 4, 4, 3, 0, 1},
        {"64 cores among 4: the ceiling", 64, 4, 3, 10, 10},
        {"more beside than jobs allow counts as jobs", 15, 4, 9, 0, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(campaign::job_workers(c.cores, c.jobs, c.beside, c.waiting), c.workers) << c.label;
}

TEST(CampaignShare, ConversionsSharingTheCores) {
    struct Case {
        const char *label;
        int jobs, beside, waiting;
        int side;
    } cases[] = {
        {"one job", 1, 0, 30, 1},
        {"the first of many", 4, 0, 31, 4},
        {"the last runs, fewer than jobs", 15, 0, 1, 2},
        {"the last, alone", 15, 0, 0, 1},
        {"the last, beside three", 15, 3, 0, 4},
        {"at most jobs", 4, 10, 10, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(campaign::side_by_side(c.jobs, c.beside, c.waiting), c.side) << c.label;
}

} // namespace

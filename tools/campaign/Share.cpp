// How many compression threads a conversion gets when it starts beside others.
#include "Campaign.h"
#include "store/Workers.h"

#include <algorithm>
#include <cmath>

namespace campaign {

int side_by_side(int jobs, int beside, int waiting) {
    const long long all = static_cast<long long>(std::max(beside, 0)) + 1 + std::max(waiting, 0);
    return static_cast<int>(std::max(1LL, std::min<long long>(std::max(jobs, 1), all)));
}

// Alone, a conversion takes the count Quindle itself would take on those cores. Beside others,
// its reading and tree threads wait much of the time and the others' threads fill that time,
// so it gets about a worker per core of its share rather than one fewer; a share below half a
// core rounds to none (everything compressed on the conversion's own thread).
int job_workers(int cores, int jobs, int beside, int waiting) {
    const int side = side_by_side(jobs, beside, waiting);
    cores = std::max(cores, 1);
    if (side == 1) return rootlite::ChooseWorkers(cores, -1, nullptr);
    const long share = std::lround(static_cast<double>(cores) / side);
    return static_cast<int>(std::min<long>(share, rootlite::kMaxAutoWorkers));
}

} // namespace campaign

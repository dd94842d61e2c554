/*
 * Settles the worker count from an explicit setting, then an environment text, then the machine.
 * CompressionWorkers loads the setting, the only state kept here, and without one measures the
 * CPUs anew on each call: the affinity mask, lowered by the tightest cgroup quota found. In the
 * quota code 0 means no limit, so an unreadable file or malformed text leaves the count as it was.
 */
#include "store/Workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rootlite {

namespace {

std::atomic<int> gSetting{-1};

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tightest quota on the way from the process's cgroup up to the root.
int cgroupCpus() {
    int best = 0;
    auto take = [&best](int n) {
        if (n > 0 && (best == 0 || n < best)) best = n;
    };
    std::string path = CgroupPathFromProc(slurp("/proc/self/cgroup"));
    if (!path.empty()) {
        // For /a/b this reads /a/b, /a and then /, since a parent's quota also binds its children.
        for (;;) {
            take(CpusFromCpuMax(slurp("/sys/fs/cgroup" + path + "/cpu.max")));
            if (path == "/" || path.empty()) break;
            const size_t slash = path.rfind('/');
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    }
    take(CpusFromCpuMax(slurp("/sys/fs/cgroup/cpu.max")));
    long long quota = 0, period = 0;
    std::ifstream q("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if ((q >> quota) && (p >> period)) take(CpusFromCfs(quota, period));
    return best;
}

} // namespace

int CpusFromCfs(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and a fraction of one CPU still
    // counts as 1.
    return static_cast<int>((quota + period - 1) / period);
}

int CpusFromCpuMax(const std::string &text) {
    std::istringstream in(text);
    std::string quota;
    long long period = 0;
    if (!(in >> quota) || quota == "max") return 0;
    char *end = nullptr;
    const long long q = std::strtoll(quota.c_str(), &end, 10);
    if (end == quota.c_str() || *end) return 0;
    if (!(in >> period)) period = 100000;
    return CpusFromCfs(q, period);
}

std::string CgroupPathFromProc(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 3, "0::") == 0) return line.substr(3);
    return "";
}

int UsableCpus() {
    int cpus = 1;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = std::max(1, CPU_COUNT(&set));
    const int quota = cgroupCpus();
    if (quota > 0) cpus = std::min(cpus, quota);
    return cpus;
}

int ChooseWorkers(int cpus, int setting, const char *env) {
    if (setting >= 0) return std::min(setting, kMaxWorkers);
    if (env && *env) {
        char *end = nullptr;
        const long n = std::strtol(env, &end, 10);
        // Negative or partly numeric text falls through to the automatic count; 100 is cut to 64.
        if (end != env && *end == '\0' && n >= 0) return static_cast<int>(std::min<long>(n, kMaxWorkers));
    }
    if (cpus <= 1) return 0;
    if (cpus <= kSmallMachine) return cpus;
    // 5 CPUs give 4 workers, as 4 CPUs do; from 11 CPUs on the count stays at 10.
    return std::min(cpus - 1, kMaxAutoWorkers);
}

int CompressionWorkers() {
    const int setting = gSetting.load();
    // Returns before the affinity and cgroup reads; the 1 passed as cpus is not looked at.
    if (setting >= 0) return ChooseWorkers(1, setting, nullptr);
    return ChooseWorkers(UsableCpus(), -1, std::getenv("ROOTLITE_WORKERS"));
}

void SetCompressionWorkers(int n) {
    gSetting.store(n < 0 ? -1 : n);
}

} // namespace rootlite

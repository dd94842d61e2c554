#ifndef ROOTLITE_FILE_WORKERS_H
#define ROOTLITE_FILE_WORKERS_H

// How many threads compress a file's records besides the caller's.
//
//   explicit setting (TFile::SetCompressionWorkers) > ROOTLITE_WORKERS > automatic
//
// 0 means everything on the caller's thread. The automatic count is the CPUs the process may
// use (its affinity mask, capped by a cgroup CPU quota as batch systems set it) less the one
// that fills the trees, at most kMaxAutoWorkers: measured on a 1,000,000-event conversion,
// whose reading, histograms and tree have threads of their own, on 15 cores (medians of 6:
// 7 workers 0.98 s, 8 0.92 s, 10 0.85 s, 12 0.89 s).

#include <string>

namespace rootlite {

constexpr int kMaxAutoWorkers = 10;
constexpr int kMaxWorkers = 64;

// CPUs a cgroup "cpu.max" text ("max 100000", "150000 100000") allows, rounded up; 0: no limit.
int CpusFromCpuMax(const std::string &text);
// The same for cgroup v1's cfs quota and period (quota -1: no limit).
int CpusFromCfs(long long quota, long long period);
// The cgroup v2 path of this process from a /proc/self/cgroup text ("0::/a/b"), or "".
std::string CgroupPathFromProc(const std::string &text);
// CPUs this process may run on: affinity mask and cgroup quota.
int UsableCpus();
// Workers for a given CPU count, setting (-1: none) and ROOTLITE_WORKERS text (null: unset).
int ChooseWorkers(int cpus, int setting, const char *env);
// The count for new files now.
int CompressionWorkers();
void SetCompressionWorkers(int n);

} // namespace rootlite

#endif

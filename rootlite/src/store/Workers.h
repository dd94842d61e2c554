#ifndef ROOTLITE_STORE_WORKERS_H
#define ROOTLITE_STORE_WORKERS_H

// How many threads compress a file's records besides the caller's.
//
//   explicit setting (TFile::SetCompressionWorkers) > ROOTLITE_WORKERS > automatic
//
// 0 means everything on the caller's thread. The automatic count comes from the CPUs the
// process may use (its affinity mask, capped by a cgroup CPU quota as batch systems set it):
// none on one CPU, one per CPU up to kSmallMachine CPUs, then one fewer than the CPUs, at most
// kMaxAutoWorkers. The reading, histogram and tree threads of a conversion wait much of the
// time, so on a small machine a worker per CPU fills their idle time. Measured on a
// 1,000,000-event conversion with ISA-L (medians of 7, taskset, a shared machine):
//   1 CPU:   0 workers 3.22 s, 1 3.53 s
//   2 CPUs:  1 worker 2.82 s, 2 2.10 s, 3 2.22 s
//   4 CPUs:  2 workers 1.49 s, 3 1.55 s, 4 1.43 s, 5 1.44 s
//   15 CPUs: 6 workers 0.72 s, 8 0.87 s, 10 0.82 s, 12 0.88 s, 14 0.80 s
// (and earlier, quiet, with libdeflate: 7 workers 0.98 s, 8 0.92 s, 10 0.85 s, 12 0.89 s).
// Again with libdeflate on a machine loaded about three times over (medians of 3):
//   1 CPU:   0 workers 5.22 s, 1 5.44 s
//   2 CPUs:  1 worker 5.26 s, 2 4.81 s, 3 4.82 s
//   4 CPUs:  3 workers 4.24 s, 4 4.33 s, 5 3.97 s
//   15 CPUs: 8 workers 3.44 s, 10 3.61 s, 14 3.55 s
// within their noise of the rule, which stays.

#include <string>

namespace rootlite {

constexpr int kMaxAutoWorkers = 10;
constexpr int kSmallMachine = 4;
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

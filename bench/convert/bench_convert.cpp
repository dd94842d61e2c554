// The conversion of a 1,000,000-event run, single-threaded (ROOTLITE_WORKERS=0) and as it runs
// by default, beside the floor measured in the same run: reading the run's bytes, one integer
// increment per channel and event, and compressing the very same EventInfo basket bytes with
// the file's compressor on one thread (and, for reference, with zlib). Peak memory is the
// conversion's maximum resident size.
//
//   bench_convert QUINDLE [run.orv|-] [repeats]   without a run, one is generated
//   bench_convert QUINDLE --scale                 default conversions of 100k, 1M and 4M events

#include "BenchUtil.h"
#include "Floor.h"
#include "OrvGen.h"
#include "file/Compression.h"
#include "file/Workers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using bench::Clock;
using bench::median;

// Runs a program with standard output sent to outFile and ROOTLITE_WORKERS set to workers
// (unset when empty); its wall time and peak memory in MB. The floor is measured in such a
// child too, so that this process stays small.
bool spawn(std::vector<std::string> argv, const char *outFile, const std::string &workers,
           double &seconds, double &peakMB) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "ROOTLITE_WORKERS=", 17) != 0) env.emplace_back(*e);
    if (!workers.empty()) env.push_back("ROOTLITE_WORKERS=" + workers);
    std::vector<char *> envp, args;
    for (auto &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    for (auto &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0644);
    const auto t0 = Clock::now();
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    seconds = bench::seconds_since(t0);
    peakMB = ru.ru_maxrss / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string root_file_of(const std::string &run) {
    std::string f = run.substr(0, run.rfind('/')) + "/RootFiles/" + run.substr(run.rfind('/') + 1);
    f.replace(f.rfind(".orv"), 4, ".root");
    return f;
}

bool generate(const std::string &path, long long events) {
    orvgen::Config cfg;
    cfg.events = events;
    cfg.seed = 11;
    return orvgen::write_run(path, cfg) == 0;
}

int floor_child(const char *run, const char *rootfile) {
    bench::Floor f;
    if (!bench::measure_floor(run, rootfile, f)) return 1;
    std::printf("%.6f %.6f %.6f %.6f\n", f.read, f.fills, f.compress, f.zlib);
    return 0;
}

int scale(const std::string &tool, const bench::ScratchFolder &tmp) {
    std::printf("default conversion against the number of events (%d CPUs usable)\n",
                rootlite::UsableCpus());
    for (long long events : {100000LL, 1000000LL, 4000000LL}) {
        const std::string run = tmp.path() + "/scale.orv";
        if (!generate(run, events)) return 1;
        std::vector<double> times;
        for (int r = 0; r < 2; ++r) {
            double s = 0, peak = 0;
            std::remove(root_file_of(run).c_str());
            if (!spawn({tool, run}, "/dev/null", "", s, peak)) return 1;
            times.push_back(s);
        }
        const double t = median(times);
        std::printf("  %8lld events: %6.2f s, %.2f s per million events\n", events, t,
                    t * 1e6 / static_cast<double>(events));
        std::remove(root_file_of(run).c_str());
        std::remove(run.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") return floor_child(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_convert QUINDLE [run.orv|-] [repeats] | --scale\n");
        return 2;
    }
    const std::string tool = argv[1];
    bench::ScratchFolder tmp("bench_convert");
    if (!tmp.ok()) return 1;
    if (argc > 2 && std::string(argv[2]) == "--scale") return scale(tool, tmp);
    std::string run = argc > 2 ? argv[2] : "-";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const long long events = 1000000;
    if (run == "-") {
        run = tmp.path() + "/run_bench.orv";
        if (!generate(run, events)) return 1;
    }
    struct stat st;
    if (stat(run.c_str(), &st) != 0) return 1;
    const double mb = static_cast<double>(st.st_size) / 1e6;
    const std::string rootfile = root_file_of(run);
    const std::string floorOut = tmp.path() + "/floor.txt";

    std::vector<double> single, fast, peaks, read, fills, comp, zlib;
    for (int r = 0; r < repeats; ++r) {
        double s = 0, peak = 0, fs = 0, fp = 0;
        // Each conversion makes a new file: replacing the last one would add the time the
        // file system takes to free its blocks.
        std::remove(rootfile.c_str());
        if (!spawn({tool, run}, "/dev/null", "0", s, peak)) return 1;
        single.push_back(s);
        peaks.push_back(peak);
        std::remove(rootfile.c_str());
        if (!spawn({tool, run}, "/dev/null", "", s, peak)) return 1;
        fast.push_back(s);
        peaks.push_back(peak);
        if (!spawn({argv[0], "--floor", run, rootfile}, floorOut.c_str(), "0", fs, fp)) return 1;
        double f[4];
        FILE *in = std::fopen(floorOut.c_str(), "r");
        if (!in || std::fscanf(in, "%lf %lf %lf %lf", &f[0], &f[1], &f[2], &f[3]) != 4) return 1;
        std::fclose(in);
        read.push_back(f[0]);
        fills.push_back(f[1]);
        comp.push_back(f[2]);
        zlib.push_back(f[3]);
    }
    const double t1 = median(single), tn = median(fast);
    const double fl = median(read) + median(fills) + median(comp);
    const double zl = median(read) + median(fills) + median(zlib);
    std::printf("conversion of %lld events (%.0f MB), %d CPUs usable, %d workers by default, "
                "compressor %s; median of %d\n",
                events, mb, rootlite::UsableCpus(), rootlite::CompressionWorkers(),
                rootlite::CompressionLibrary(), repeats);
    std::printf("  (each conversion into a new file, the previous one removed beforehand)\n");
    std::printf("  single-threaded: %6.2f s (%.0f events/s)\n", t1, events / t1);
    std::printf("  default:         %6.2f s (%.0f events/s, %.1f MB/s)\n", tn, events / tn,
                mb / tn);
    std::printf("  peak memory:     %6.0f MB\n", *std::max_element(peaks.begin(), peaks.end()));
    std::printf("  floor, one thread, %s: %.2f s (read %.2f + counts %.2f + compression %.2f)\n",
                rootlite::CompressionLibrary(), fl, median(read), median(fills), median(comp));
    std::printf("  floor with zlib instead, for reference: %.2f s (compression %.2f)\n", zl,
                median(zlib));
    std::printf("  ratio to the floor: default %.2f (goal 0.25), single-threaded %.2f (goal 1.1)\n",
                tn / fl, t1 / fl);
    return 0;
}

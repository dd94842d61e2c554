// The conversion of a 1,000,000-event run, single-threaded (ROOTLITE_WORKERS=0) and as it runs
// by default, beside the floor measured in the same run: reading the run's bytes, one integer
// increment per channel and event, and compressing the very same EventInfo basket bytes on one
// thread with the file's compressor (and, for reference, with each other library of the build:
// ISA-L, libdeflate, zlib). Peak memory is the conversion's maximum resident size, CPU its user
// and system time. Conversions by other builds (LIBRARY=PATH, for instance
// libdeflate=build/no-isal/Quindle) are timed alternately with the first and compared with
// the floor of their own library.
//
//   bench_convert QUINDLE [run.orv|-] [repeats] [LIBRARY=QUINDLE...]   without a run, one is generated
//   bench_convert QUINDLE --scale [EVENTS]        conversions of 100k, 1M, 4M (and EVENTS) events,
//                                                 time and peak memory

#include "BenchUtil.h"
#include "Floor.h"
#include "OrvGen.h"
#include "store/Compression.h"
#include "store/Workers.h"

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
#include <utility>
#include <vector>

extern char **environ;

namespace {

using bench::Clock;
using bench::median;

// Runs a program with standard output sent to outFile and ROOTLITE_WORKERS set to workers
// (unset when empty); its wall time and peak memory in MB. The floor is measured in such a
// child too, so that this process stays small.
bool spawn(std::vector<std::string> argv, const char *outFile, const std::string &workers,
           double &seconds, double &peakMB, double *cpu = nullptr,
           const char *errFile = "/dev/null") {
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
    posix_spawn_file_actions_addopen(&fa, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    if (cpu)
        *cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
               1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string root_file_of(const std::string &run) {
    std::string f = run.substr(0, run.rfind('/')) + "/RootFiles/" + run.substr(run.rfind('/') + 1);
    f.replace(f.rfind(".orv"), 4, ".root");
    return f;
}

// The events of the closing line ("... with N events") Quindle wrote to errFile, else guess.
long long events_converted(const std::string &errFile, long long guess) {
    FILE *in = std::fopen(errFile.c_str(), "r");
    if (!in) return guess;
    char line[4096];
    long long n = guess;
    while (std::fgets(line, sizeof line, in)) {
        const char *with = std::strstr(line, " with ");
        if (with && std::strstr(with, " events")) n = std::atoll(with + 6);
    }
    std::fclose(in);
    return n;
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
    std::printf("%.6f %.6f", f.read, f.fills);
    for (double c : f.compress)
        std::printf(" %.6f", c);
    std::printf("\n");
    return 0;
}

// Time and peak memory against the number of events, single-threaded and by default. The heap
// grows by the trees' basket index alone (fBasketBytes, fBasketEntry and fBasketSeek, 20 bytes
// per basket, about 0.33 MB per million events: part of the format); the resident peak grows
// faster, by the index's vectors as they double and its copies when the trees are written.
int scale(const std::string &tool, const bench::ScratchFolder &tmp, long long most) {
    std::printf("conversion against the number of events (%d CPUs usable, %d workers by "
                "default), medians of 2\n",
                rootlite::UsableCpus(), rootlite::CompressionWorkers());
    std::vector<long long> sizes{100000LL, 1000000LL, 4000000LL};
    if (most > sizes.back()) sizes.push_back(most);
    const std::string run = tmp.path() + "/scale.orv";
    for (long long events : sizes) {
        if (!generate(run, events)) return 1;
        std::printf("  %8lld events:", events);
        for (const char *workers : {"0", ""}) {
            std::vector<double> times, peaks;
            for (int r = 0; r < 2; ++r) {
                double s = 0, peak = 0;
                std::remove(root_file_of(run).c_str());
                if (!spawn({tool, run}, "/dev/null", workers, s, peak)) return 1;
                times.push_back(s);
                peaks.push_back(peak);
            }
            const double t = median(times);
            std::printf("  %s %6.2f s (%.2f s per million events), peak %.1f MB",
                        *workers ? "single-threaded" : "default", t,
                        t * 1e6 / static_cast<double>(events), median(peaks));
        }
        std::printf("\n");
        std::fflush(stdout);
        std::remove(root_file_of(run).c_str());
        std::remove(run.c_str());
    }
    return 0;
}

} // namespace

// A conversion tool and what it is measured against: the floor of its own library.
struct Tool {
    Tool(std::string p, std::string l) : path(std::move(p)), library(std::move(l)) {}
    std::string path, library;
    std::vector<double> single, fast, singleCpu, fastCpu, peaks;
};

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") return floor_child(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_convert QUINDLE [run.orv|-] [repeats] [LIBRARY=QUINDLE...] | --scale [EVENTS]\n");
        return 2;
    }
    const std::vector<const char *> libraries = rootlite::CompressionLibraries();
    std::vector<Tool> tools{Tool(argv[1], libraries.front())};
    bench::ScratchFolder tmp("bench_convert");
    if (!tmp.ok()) return 1;
    if (argc > 2 && std::string(argv[2]) == "--scale")
        return scale(tools[0].path, tmp, argc > 3 ? std::atoll(argv[3]) : 0);
    std::string run = argc > 2 ? argv[2] : "-";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t eq = a.find('=');
        const std::string lib = eq == std::string::npos ? "" : a.substr(0, eq);
        if (std::find(libraries.begin(), libraries.end(), lib) == libraries.end()) {
            std::fprintf(stderr, "bench_convert: %s: LIBRARY=QUINDLE, LIBRARY one of this build's\n",
                         a.c_str());
            return 2;
        }
        tools.emplace_back(a.substr(eq + 1), lib);
    }
    long long events = 1000000;
    if (run == "-") {
        run = tmp.path() + "/run_bench.orv";
        if (!generate(run, events)) return 1;
    }
    struct stat st;
    if (stat(run.c_str(), &st) != 0) return 1;
    const double mb = static_cast<double>(st.st_size) / 1e6;
    const std::string rootfile = root_file_of(run);
    const std::string floorOut = tmp.path() + "/floor.txt";

    std::vector<double> read, fills;
    std::vector<std::vector<double>> comp(libraries.size());
    for (int r = 0; r < repeats; ++r) {
        for (Tool &t : tools) {
            double s = 0, peak = 0, cpu = 0;
            // Each conversion makes a new file: replacing the last one would add the time the
            // file system takes to free its blocks.
            std::remove(rootfile.c_str());
            const std::string err = tmp.path() + "/stderr.txt";
            if (!spawn({t.path, run}, "/dev/null", "0", s, peak, &cpu, err.c_str())) return 1;
            if (r == 0 && &t == &tools[0]) events = events_converted(err, events);
            t.single.push_back(s);
            t.singleCpu.push_back(cpu);
            t.peaks.push_back(peak);
            std::remove(rootfile.c_str());
            if (!spawn({t.path, run}, "/dev/null", "", s, peak, &cpu)) return 1;
            t.fast.push_back(s);
            t.fastCpu.push_back(cpu);
            t.peaks.push_back(peak);
        }
        // The floor reads the first tool's file: the last one written is another's.
        if (tools.size() > 1) {
            double s = 0, peak = 0;
            std::remove(rootfile.c_str());
            if (!spawn({tools[0].path, run}, "/dev/null", "", s, peak)) return 1;
        }
        double fs = 0, fp = 0;
        if (!spawn({argv[0], "--floor", run, rootfile}, floorOut.c_str(), "0", fs, fp)) return 1;
        FILE *in = std::fopen(floorOut.c_str(), "r");
        double f = 0;
        bool ok = in && std::fscanf(in, "%lf", &f) == 1;
        if (ok) read.push_back(f);
        ok = ok && std::fscanf(in, "%lf", &f) == 1;
        if (ok) fills.push_back(f);
        for (auto &c : comp) {
            ok = ok && std::fscanf(in, "%lf", &f) == 1;
            if (ok) c.push_back(f);
        }
        if (in) std::fclose(in);
        if (!ok) return 1;
    }
    std::vector<double> floors;
    for (const auto &c : comp)
        floors.push_back(median(read) + median(fills) + median(c));
    auto floorOf = [&](const std::string &lib) {
        for (size_t i = 0; i < libraries.size(); ++i)
            if (lib == libraries[i]) return floors[i];
        return floors[0];
    };
    const Tool &t0 = tools[0];
    const double t1 = median(t0.single), tn = median(t0.fast), fl = floors[0];
    std::printf("conversion of %lld events (%.0f MB), %d CPUs usable, %d workers by default, "
                "compressor %s; median of %d\n",
                events, mb, rootlite::UsableCpus(), rootlite::CompressionWorkers(),
                rootlite::CompressionLibrary(), repeats);
    std::printf("  (each conversion into a new file, the previous one removed beforehand)\n");
    std::printf("  single-threaded: %6.2f s (%.0f events/s), CPU %.2f s\n", t1, events / t1,
                median(t0.singleCpu));
    std::printf("  default:         %6.2f s (%.0f events/s, %.1f MB/s), CPU %.2f s (%.2f of the "
                "single-threaded run's)\n",
                tn, events / tn, mb / tn, median(t0.fastCpu),
                median(t0.fastCpu) / median(t0.singleCpu));
    std::printf("  peak memory:     %6.0f MB\n", *std::max_element(t0.peaks.begin(), t0.peaks.end()));
    std::printf("  floor, one thread, %s: %.2f s (read %.2f + counts %.2f + compression %.2f)\n",
                libraries[0], fl, median(read), median(fills), median(comp[0]));
    for (size_t i = 1; i < libraries.size(); ++i)
        std::printf("  floor with %s instead, for reference: %.2f s (compression %.2f)\n",
                    libraries[i], floors[i], median(comp[i]));
    std::printf("  ratio to the floor: default %.2f (goal 0.15 on 15 cores, 0.55 on 2), "
                "single-threaded %.2f (goal 1.0)\n",
                tn / fl, t1 / fl);
    for (size_t i = 1; i < tools.size(); ++i) {
        const Tool &t = tools[i];
        const double o1 = median(t.single), on = median(t.fast), of = floorOf(t.library);
        std::printf("  %s (%s): single-threaded %.2f s (%.2f of its floor, %.2f of %s's "
                    "conversion), default %.2f s (%.2f of its floor)\n",
                    t.path.c_str(), t.library.c_str(), o1, o1 / of, o1 / t1, libraries[0], on,
                    on / of);
    }
    return 0;
}

// The conversion of a 1,000,000-event run: events per second, MB/s of input and the
// process's peak memory, beside the floor measured in the same run: reading the run's bytes
// plus compressing the very same EventInfo basket bytes with zlib level 1, alone.
//
//   bench_convert QUINDLE [run.orv] [repeats]   without a run, one is generated in a temp folder

#include "BenchUtil.h"
#include "OrvGen.h"
#include "RootFileReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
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
double since(Clock::time_point t0) {
    return bench::seconds_since(t0);
}

int remove_entry(const char *p, const struct stat *, int, struct FTW *) {
    return std::remove(p);
}

// Runs a program with standard output sent to outFile; returns its wall time and peak memory
// in MB. The floor is measured in such a child too, so that this process stays small: a
// child's peak memory counts what it shared with its parent before exec.
bool spawn(std::vector<std::string> argv, const char *outFile, double &seconds, double &peakMB) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    const std::string tool = argv[0];
    const auto t0 = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), &fa, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    seconds = since(t0);
    peakMB = ru.ru_maxrss / 1024.0;
    posix_spawn_file_actions_destroy(&fa);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double readFloor(const std::string &path) {
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<unsigned char> buf(1 << 20);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
    return since(t0);
}

double compressFloor(const std::string &rootfile) {
    rootread::File r;
    if (!r.Open(rootfile)) return -1;
    std::vector<rootread::Key> records;
    std::string err;
    r.Records(records, err);
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto &k : records) {
        if (k.className != "TBasket" || k.title != "EventInfo") continue;
        payloads.emplace_back();
        r.Payload(k, payloads.back(), err);
    }
    return bench::zlib_floor(payloads);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") {
        std::printf("%.6f\n", readFloor(argv[2]) + compressFloor(argv[3]));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_convert QUINDLE [run.orv] [repeats]\n");
        return 2;
    }
    const std::string tool = argv[1];
    std::string run = argc > 2 ? argv[2] : "";
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    char tmpl[] = "/tmp/bench_convert_XXXXXX";
    std::string tmp;
    if (run.empty() || run == "-") {
        if (!mkdtemp(tmpl)) return 1;
        tmp = tmpl;
        run = tmp + "/run_bench.orv";
        orvgen::Config cfg;
        cfg.events = 1000000;
        cfg.seed = 11;
        if (orvgen::write_run(run, cfg) != 0) return 1;
    }
    const long long events = 1000000;
    struct stat st;
    stat(run.c_str(), &st);
    const double mb = static_cast<double>(st.st_size) / 1e6;
    std::string rootfile =
        run.substr(0, run.rfind('/')) + "/RootFiles/" + run.substr(run.rfind('/') + 1);
    rootfile.replace(rootfile.rfind(".orv"), 4, ".root");

    std::vector<double> times, peaks, floors;
    const std::string floorOut = (tmp.empty() ? std::string("/tmp") : tmp) + "/floor.txt";
    for (int r = 0; r < repeats; ++r) {
        double s = 0, peak = 0, fs = 0, fp = 0;
        if (!spawn({tool, run}, "/dev/null", s, peak)) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        times.push_back(s);
        peaks.push_back(peak);
        if (!spawn({argv[0], "--floor", run, rootfile}, floorOut.c_str(), fs, fp)) return 1;
        if (FILE *in = std::fopen(floorOut.c_str(), "r")) {
            double v = 0;
            if (std::fscanf(in, "%lf", &v) == 1) floors.push_back(v);
            std::fclose(in);
        }
    }
    std::remove(floorOut.c_str());
    if (floors.empty()) return 1;
    if (!tmp.empty()) nftw(tmp.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    const double t = median(times), fl = median(floors);
    std::printf("conversion of %lld events (%.0f MB), median of %d\n", events, mb, repeats);
    std::printf("  time %.2f s: %.0f events/s, %.1f MB/s\n", t, events / t, mb / t);
    std::printf("  peak memory %.0f MB\n", *std::max_element(peaks.begin(), peaks.end()));
    std::printf("  floor (read the run + zlib level 1 on the EventInfo baskets alone): %.2f s\n",
                fl);
    std::printf("  ratio to the floor: %.2f\n", t / fl);
    return 0;
}

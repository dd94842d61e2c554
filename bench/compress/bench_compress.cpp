// The candidates for the file's compressor on the bytes a conversion really compresses: the
// EventInfo baskets and the blocks of the two-dimensional histogram of a generated run. For
// each library of the build (rootlite's own compressors: ISA-L, libdeflate, zlib) and level:
// MB/s of input on one thread, against zlib level 1 measured in the same run, and the
// compressed size against zlib's. Every stream is inflated again with zlib and compared.
//
//   bench_compress [events]   (default 200000)

#include "BenchUtil.h"
#include "OrvGen.h"
#include "RootFileReader.h"

#include "store/Compression.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Compresses src into dst (capacity set by the caller); returns the size or 0.
using Codec = std::function<size_t(const Bytes &src, Bytes &dst)>;

// rootlite's own compressor of a library at a ROOT level: what a file's blocks are made with.
Codec rootliteCodec(const char *library, int level) {
    std::shared_ptr<rootlite::Compressor> c = rootlite::MakeCompressorWith(library, 100 + level);
    return [c](const Bytes &src, Bytes &dst) {
        return c ? c->Compress(src.data(), src.size(), dst.data(), dst.size()) : 0;
    };
}

struct Result {
    double seconds = 0;
    size_t out = 0;
    bool inflates = true;
};

Result measure(const Codec &codec, const std::vector<Bytes> &inputs, int repeats) {
    Result r;
    std::vector<double> times;
    Bytes dst, back;
    for (int k = 0; k < repeats; ++k) {
        size_t out = 0;
        double t = 0;
        for (const Bytes &in : inputs) {
            dst.resize(in.size() + in.size() / 8 + 1024);
            const auto t0 = bench::Clock::now();
            const size_t n = codec(in, dst);
            t += bench::seconds_since(t0);
            out += n;
            if (k == 0) {
                back.resize(in.size());
                uLongf len = back.size();
                if (n == 0 || uncompress(back.data(), &len, dst.data(), n) != Z_OK ||
                    len != in.size() || back != in)
                    r.inflates = false;
            }
        }
        times.push_back(t);
        r.out = out;
    }
    r.seconds = bench::median(times);
    return r;
}

bool convert(const std::string &run) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(QUINDLE_BIN, QUINDLE_BIN, run.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv) {
    const long events = argc > 1 ? std::atol(argv[1]) : 200000;
    bench::ScratchFolder tmp("bench_compress");
    if (!tmp.ok()) return 1;
    const std::string runPath = tmp.path() + "/run.orv";
    orvgen::Config cfg;
    cfg.events = events;
    cfg.seed = 11;
    if (orvgen::write_run(runPath, cfg) != 0 || !convert(runPath)) return 1;
    rootread::File f;
    if (!f.Open(tmp.path() + "/RootFiles/run.root")) return 1;
    std::vector<rootread::Key> records;
    std::string err;
    f.Records(records, err);
    std::vector<Bytes> baskets, blocks;
    for (const auto &k : records) {
        Bytes p;
        if (k.className == "TBasket" && k.title == "EventInfo") {
            f.Payload(k, p, err);
            baskets.push_back(std::move(p));
        } else if (k.className == "TH2D" && k.cycle == 1) {
            f.Payload(k, p, err);
            for (size_t at = 0; at < p.size(); at += 0xFFFFFF)
                blocks.emplace_back(p.begin() + at, p.begin() + std::min(p.size(), at + 0xFFFFFF));
        }
    }
    size_t bytes = 0;
    for (const Bytes &b : baskets)
        bytes += b.size();
    std::printf("compressors on %zu EventInfo baskets (%.1f MB) and %zu TH2D blocks of a "
                "%ld-event run, one thread, median of 3\n",
                baskets.size(), bytes / 1e6, blocks.size(), events);
    std::printf("  %-12s %5s %10s %9s %11s %8s\n", "library", "level", "MB/s", "vs zlib",
                "size/zlib", "TH2D s");
    struct Candidate {
        const char *name;
        int level;
        Codec codec;
    };
    // Every library of this build (the file's own first) at the ROOT levels where it differs.
    std::vector<Candidate> all;
    for (int l : {1, 6})
        all.push_back({"zlib", l, rootliteCodec("zlib", l)});
    for (const char *library : rootlite::CompressionLibraries()) {
        const std::string name = library;
        if (name == "isa-l")
            for (int l : {1, 2, 3})
                all.push_back({library, l, rootliteCodec(library, l)});
        else if (name == "libdeflate")
            for (int l : {1, 2, 3, 6})
                all.push_back({library, l, rootliteCodec(library, l)});
    }
    Result zlib1;
    bool allInflate = true;
    for (const Candidate &c : all) {
        const Result r = measure(c.codec, baskets, 3);
        const Result h = measure(c.codec, blocks, 1);
        if (c.level == 1 && std::string(c.name) == "zlib") zlib1 = r;
        allInflate = allInflate && r.inflates && h.inflates;
        std::printf("  %-12s %5d %10.1f %8.2fx %10.3f %8.3f%s\n", c.name, c.level,
                    bytes / r.seconds / 1e6, zlib1.seconds / r.seconds,
                    double(r.out) / double(zlib1.out), h.seconds,
                    r.inflates && h.inflates ? "" : "  (does not inflate with zlib!)");
    }
    return allInflate ? 0 : 1;
}

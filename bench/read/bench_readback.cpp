// Seconds to read every entry of a converted 1,000,000-event run's EventInfo tree back with
// SetBranchAddress and GetEntry, beside its floor measured in the same run: the same EventInfo
// baskets' stored bytes read with one pread each and inflated by libdeflate (zlib where the
// build has no libdeflate) into one buffer, with no decoding. Single-threaded, from the page
// cache, median of several runs.
//
//   bench_readback [converted.root] [repeats]   without a file, a run is generated and converted

#include "BenchUtil.h"
#include "OrvGen.h"
#include "RunProgram.h"
#include "RootFileReader.h"

#include "TFile.h"
#include "TTree.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifdef BENCH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

using bench::Clock;
using bench::median;
using bench::seconds_since;

namespace {

struct Stored {
    int64_t at;    // the stored bytes' place (after the key)
    size_t bytes;  // stored bytes, block headers included
    size_t objlen; // what they inflate to
};

// Every EventInfo basket read with one pread and its blocks inflated; false on a failure.
bool floorPass(int fd, const std::vector<Stored> &baskets, unsigned &check) {
    std::vector<uint8_t> in, out;
#ifdef BENCH_HAVE_LIBDEFLATE
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
#endif
    bool ok = true;
    for (const Stored &s : baskets) {
        in.resize(s.bytes);
        out.resize(s.objlen);
        if (::pread(fd, in.data(), s.bytes, s.at) != static_cast<ssize_t>(s.bytes)) return false;
        if (s.bytes == s.objlen) continue; // stored as it is
        size_t from = 0, done = 0;
        while (ok && done < s.objlen && from + 9 <= s.bytes) {
            const uint8_t *h = in.data() + from;
            const size_t c = h[3] | h[4] << 8 | h[5] << 16, u = h[6] | h[7] << 8 | size_t(h[8]) << 16;
            if (c > s.bytes - from - 9 || u > s.objlen - done) return false;
#ifdef BENCH_HAVE_LIBDEFLATE
            size_t got = 0;
            ok = libdeflate_zlib_decompress(d, h + 9, c, out.data() + done, u, &got) ==
                     LIBDEFLATE_SUCCESS && got == u;
#else
            uLongf got = u;
            ok = uncompress(out.data() + done, &got, h + 9, c) == Z_OK && got == u;
#endif
            from += 9 + c;
            done += u;
        }
        ok = ok && done == s.objlen;
        check += out[s.objlen / 2];
    }
#ifdef BENCH_HAVE_LIBDEFLATE
    libdeflate_free_decompressor(d);
#endif
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchFolder scratch("bench_readback");
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string path;
    if (argc > 1 && *argv[1]) {
        path = argv[1];
    } else {
        if (!scratch.ok()) {
            std::printf("Error! cannot make a temp folder\n");
            return 1;
        }
        const std::string orv = scratch.path() + "/run.orv";
        orvgen::Config cfg;
        cfg.events = 1000000;
        cfg.checkpoint_every = 10000;
        const Clock::time_point t0 = Clock::now();
        if (orvgen::write_run(orv, cfg) != 0) return 1;
        const ProgramResult r = run_program(QUINDLE_BINARY, {orv});
        if (r.status != 0) {
            std::printf("Error! Quindle exited with %d: %s\n", r.status, r.err.c_str());
            return 1;
        }
        path = scratch.path() + "/RootFiles/run.root";
        std::printf("generated and converted %s (1000000 events) in %.1f s\n", path.c_str(),
                    seconds_since(t0));
    }

    // The baskets of the floor, found by the independent inspector's reader.
    std::vector<Stored> baskets;
    {
        rootread::File f;
        std::vector<rootread::Key> records;
        std::string err;
        if (!f.Open(path) || !f.Records(records, err)) {
            std::printf("Error! cannot list the records of %s: %s\n", path.c_str(), err.c_str());
            return 1;
        }
        for (const rootread::Key &k : records)
            if (k.className == "TBasket" && k.title == "EventInfo")
                baskets.push_back({k.at + k.keylen, size_t(k.nbytes - k.keylen), size_t(k.objlen)});
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || baskets.empty()) {
        std::printf("Error! no EventInfo baskets in %s\n", path.c_str());
        return 1;
    }

    std::vector<double> loop, floor;
    unsigned check = 0;
    long long entries = 0;
    double sum = 0;
    for (int r = 0; r < repeats; ++r) {
        Clock::time_point t0 = Clock::now();
        if (!floorPass(fd, baskets, check)) {
            std::printf("Error! an EventInfo basket does not inflate\n");
            return 1;
        }
        floor.push_back(seconds_since(t0));

        t0 = Clock::now();
        TFile *f = TFile::Open(path.c_str());
        TTree *t = nullptr;
        if (f) f->GetObject("EventInfo", t);
        if (!t) {
            std::printf("Error! no EventInfo tree in %s\n", path.c_str());
            return 1;
        }
        Int_t n = 0;
        Double_t tdc = 0, temp = 0;
        std::vector<unsigned short> *adc = nullptr;
        t->SetBranchAddress("n", &n);
        t->SetBranchAddress("ADC", &adc);
        t->SetBranchAddress("TDCTime", &tdc);
        t->SetBranchAddress("Temp", &temp);
        entries = t->GetEntries();
        sum = 0;
        for (Long64_t e = 0; e < entries; ++e) {
            if (t->GetEntry(e) <= 0) {
                std::printf("Error! entry %lld does not read\n", static_cast<long long>(e));
                return 1;
            }
            sum += n + tdc + temp + (adc->empty() ? 0 : (*adc)[static_cast<size_t>(e) % adc->size()]);
        }
        delete adc;
        delete f;
        loop.push_back(seconds_since(t0));
    }
    ::close(fd);
    const double l = median(loop), fl = median(floor);
    std::printf("EventInfo read back, %lld entries (n, ADC[256], TDCTime, Temp), %zu baskets, "
                "%u CPUs online, median of %d (checksum %.6g, %u)\n",
                entries, baskets.size(), std::thread::hardware_concurrency(), repeats, sum, check);
    std::printf("  GetEntry, every entry        : %.3f s  %.2f M entries/s\n", l, entries / l / 1e6);
    std::printf("  floor: one pread + %s per basket: %.3f s\n",
#ifdef BENCH_HAVE_LIBDEFLATE
                "libdeflate",
#else
                "zlib",
#endif
                fl);
    std::printf("  ratio to the floor: %.2f\n", l / fl);
    return 0;
}

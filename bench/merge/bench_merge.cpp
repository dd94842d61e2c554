// bench_merge [--runs N] [--events E] [--trials T] [--jobs J] [--dir FOLDER]: quindle-merge
// -j J on N converted runs (default 1,000 runs of 100 events) and on a tenth of them, against
// the floor of reading the same files with rootlite in J processes too (every object read,
// the highest cycle of each name, every basket's record read as it is stored: what any merge
// must read). Prints the medians of T trials (default 3), the ratio of merging to reading,
// and the peak memory of the merge's largest process at both counts: memory must not grow
// with the number of files. The runs are made once in FOLDER (default ./bench_merge_runs)
// and kept for the next time.

#include "BenchUtil.h"
#include "OrvGen.h"

#include "TBranch.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "file/FileReader.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

bool exists(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Runs fn in a child process; its wall time and the peak resident memory (MB) of the
// largest process it was made of (a measuring process waits for it and every process it
// started, then reads their largest peak).
template <class F> bool measured(F fn, double &secs, double &mb) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const auto t0 = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const pid_t work = ::fork();
        if (work == 0) ::_exit(fn());
        int status = 0;
        ::waitpid(work, &status, 0);
        struct rusage ru {};
        ::getrusage(RUSAGE_CHILDREN, &ru);
        const long kb = ru.ru_maxrss;
        if (::write(fds[1], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb)) ::_exit(1);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::close(fds[1]);
    long kb = 0;
    const bool got = ::read(fds[0], &kb, sizeof kb) == static_cast<ssize_t>(sizeof kb);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return false;
    secs = bench::seconds_since(t0);
    mb = static_cast<double>(kb) / 1024.0;
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every object of a directory read, every basket record of its trees read as stored.
long long readAll(TDirectory &dir, std::vector<uint8_t> &buf) {
    long long bytes = 0;
    TList *keys = dir.GetListOfKeys();
    if (!keys) return 0;
    // The highest cycle of each name: what a merge reads.
    std::map<std::string, TKey *> newest;
    for (TObject *o : *keys) {
        TKey *k = static_cast<TKey *>(o);
        TKey *&n = newest[k->GetName()];
        if (!n || k->GetCycle() > n->GetCycle()) n = k;
    }
    for (const auto &kv : newest) {
        TKey *k = kv.second;
        TObject *obj = k->ReadObj();
        if (!obj) return -1;
        bytes += k->GetNbytes();
        if (auto *sub = dynamic_cast<TDirectory *>(obj)) {
            const long long n = readAll(*sub, buf);
            if (n < 0) return -1;
            bytes += n;
            continue;
        }
        if (auto *t = dynamic_cast<TTree *>(obj)) {
            const rootlite::FileReader *r = dir.GetFile()->GetReader();
            for (TObject *b : *t->GetListOfBranches()) {
                auto *br = static_cast<TBranch *>(b);
                for (Int_t i = 0; i < br->GetWriteBasket(); ++i) {
                    buf.resize(static_cast<size_t>(br->GetBasketBytes()[static_cast<size_t>(i)]));
                    if (!r->ReadAt(br->GetBasketSeek()[static_cast<size_t>(i)], buf.data(), buf.size()))
                        return -1;
                    bytes += static_cast<long long>(buf.size());
                }
            }
        }
        delete obj;
    }
    return bytes;
}

// The files read by jobs processes, each a consecutive part, as quindle-merge -j parts them.
int readFloor(const std::vector<std::string> &files, int jobs) {
    std::vector<pid_t> kids;
    for (int j = 0; j < jobs; ++j) {
        const size_t from = files.size() * static_cast<size_t>(j) / static_cast<size_t>(jobs);
        const size_t to = files.size() * static_cast<size_t>(j + 1) / static_cast<size_t>(jobs);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<uint8_t> buf;
            TH1::AddDirectory(kFALSE);
            for (size_t i = from; i < to; ++i) {
                TFile f(files[i].c_str());
                if (!f.IsOpen() || readAll(f, buf) < 0) ::_exit(1);
            }
            ::_exit(0);
        }
        kids.push_back(pid);
    }
    int failed = 0;
    for (pid_t k : kids) {
        int status = 0;
        ::waitpid(k, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed ? 1 : 0;
}

int runMerge(const std::string &target, const std::vector<std::string> &files, int jobs) {
    const std::string j = std::to_string(jobs);
    std::vector<const char *> argv{QUINDLE_MERGE, "-f", "-v", "0", "-j", j.c_str(), target.c_str()};
    for (const std::string &f : files) argv.push_back(f.c_str());
    argv.push_back(nullptr);
    ::execv(QUINDLE_MERGE, const_cast<char *const *>(argv.data()));
    return 127;
}

// The runs, converted once; several conversions at a time.
bool makeRuns(const std::string &folder, int runs, long long events) {
    ::mkdir(folder.c_str(), 0755);
    const unsigned at_once = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<pid_t> busy;
    bool ok = true;
    auto reap = [&]() {
        int status = 0;
        const pid_t p = ::wait(&status);
        if (p > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ok = false;
        busy.erase(std::remove(busy.begin(), busy.end(), p), busy.end());
    };
    for (int i = 0; i < runs && ok; ++i) {
        const std::string name = folder + "/run" + std::to_string(i);
        if (exists(folder + "/RootFiles/run" + std::to_string(i) + ".root")) continue;
        while (busy.size() >= at_once) reap();
        const pid_t pid = ::fork();
        if (pid == 0) {
            orvgen::Config c;
            c.seed = 1000 + static_cast<unsigned>(i);
            c.events = events;
            if (orvgen::write_run(name + ".orv", c) != 0) ::_exit(1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string orv = name + ".orv";
            ::execl(QUINDLE_TOOL, QUINDLE_TOOL, orv.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        busy.push_back(pid);
    }
    while (!busy.empty()) reap();
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    int runs = 1000, trials = 3, jobs = 1;
    long long events = 100;
    std::string folder = "bench_merge_runs";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::atoi(argv[i + 1]);
        else if (a == "--events") events = std::atoll(argv[i + 1]);
        else if (a == "--trials") trials = std::atoi(argv[i + 1]);
        else if (a == "--dir") folder = argv[i + 1];
        else if (a == "--jobs") jobs = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: bench_merge [--runs N] [--events E] [--trials T] [--jobs J] [--dir FOLDER]\n");
            return 2;
        }
    }
    if (runs < 10 || trials < 1 || jobs < 1) return 2;
    std::printf("bench_merge: %d runs of %lld events, %d trials, %d processes (-j), %u cores\n", runs,
                events, trials, jobs, std::thread::hardware_concurrency());
    std::fflush(stdout);
    const auto t0 = bench::Clock::now();
    if (!makeRuns(folder, runs, events)) {
        std::fprintf(stderr, "bench_merge: the runs could not be made in %s\n", folder.c_str());
        return 1;
    }
    std::printf("runs ready in %.1f s\n", bench::seconds_since(t0));
    std::fflush(stdout);
    std::vector<std::string> all;
    for (int i = 0; i < runs; ++i) all.push_back(folder + "/RootFiles/run" + std::to_string(i) + ".root");

    const std::string target = folder + "/merged.root";
    double mem[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::string> files(all.begin(), all.begin() + (pass == 0 ? runs / 10 : runs));
        std::vector<double> readT, mergeT;
        double readMb = 0, mergeMb = 0;
        for (int t = 0; t < trials; ++t) {
            double s = 0, mb = 0;
            // Alternated, so that neither always finds the files' pages warmer.
            if (!measured([&] { return readFloor(files, jobs); }, s, mb)) return 1;
            readT.push_back(s);
            readMb = std::max(readMb, mb);
            if (!measured([&] { return runMerge(target, files, jobs); }, s, mb)) {
                std::fprintf(stderr, "bench_merge: quindle-merge failed\n");
                return 1;
            }
            mergeT.push_back(s);
            mergeMb = std::max(mergeMb, mb);
        }
        const double r = bench::median(readT), m = bench::median(mergeT);
        mem[pass] = mergeMb;
        std::printf("%5zu files: read %.2f s (%.0f MB), merge %.2f s (%.0f MB), merge/read %.2f, "
                    "%.1f ms a file\n",
                    files.size(), r, readMb, m, mergeMb, m / r, 1000 * m / static_cast<double>(files.size()));
        std::fflush(stdout);
    }
    std::printf("peak memory %.0f MB at %d files, %.0f MB at %d: ratio %.2f\n", mem[0], runs / 10,
                mem[1], runs, mem[1] / mem[0]);
    std::remove(target.c_str());
    return 0;
}

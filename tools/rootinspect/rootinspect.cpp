// rootinspect [--big-threshold BYTES] FILE: lists a ROOT file's header, records, keys and
// StreamerInfo classes and checks its structure. Exit status 1 when a check fails.

#include "RootFileReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    long long threshold = 2000000000;
    if (argc == 4 && std::string(argv[1]) == "--big-threshold") {
        threshold = std::atoll(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: rootinspect [--big-threshold BYTES] FILE.root\n");
        return 2;
    }
    rootread::File f;
    if (!f.Open(argv[1])) {
        std::printf("%s: %s\n", argv[1], f.Error().c_str());
        return 1;
    }
    const rootread::Header &h = f.GetHeader();
    std::printf("%s: version %d, %s layout, fEND %lld, compression %d\n", argv[1], h.version,
                h.big ? "64-bit" : "32-bit", static_cast<long long>(h.end), h.compress);
    std::vector<rootread::Key> records;
    std::string err;
    if (f.Records(records, err)) {
        std::printf("\n%12s %10s %10s %6s %5s  %s\n", "offset", "nbytes", "objlen", "zip", "cycle",
                    "class/name");
        for (const rootread::Key &k : records)
            std::printf("%12lld %10d %10d %6s %5d  %s %s\n", static_cast<long long>(k.at), k.nbytes,
                        k.objlen, k.compressed() ? "yes" : "no", k.cycle, k.className.c_str(),
                        k.name.c_str());
    }
    std::printf("\nkeys:");
    for (const rootread::Key &k : f.Keys())
        std::printf(" %s;%d", k.name.c_str(), k.cycle);
    std::vector<rootread::StreamerInfo> infos;
    std::vector<std::string> rules;
    if (f.StreamerInfos(infos, rules, err)) {
        std::printf("\nStreamerInfo:");
        for (const auto &si : infos)
            std::printf(" %s(v%d, %08x)", si.name.c_str(), si.version, si.checksum);
        std::printf("\nrules: %zu\n", rules.size());
    } else {
        std::printf("\nStreamerInfo: %s\n", err.c_str());
    }
    const auto problems = rootread::Check(f, threshold);
    for (const auto &p : problems)
        std::printf("PROBLEM: %s\n", p.c_str());
    std::printf(problems.empty() ? "structure: ok\n" : "structure: %zu problem(s)\n",
                problems.size());
    return problems.empty() ? 0 : 1;
}

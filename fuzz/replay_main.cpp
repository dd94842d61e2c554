// Runs a fuzz target's entry point once on every file of the folders (or files) given, as
// libFuzzer would on its corpus, so that the ordinary test build replays what the fuzzers
// found. A crash, a sanitizer report or a broken invariant ends the run abnormally.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#ifdef QUINDLE_REPLAY_ALLOC_LIMIT
#include "AllocProbe.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void collect(const std::string &path, std::vector<std::string> &files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR *d = opendir(path.c_str());
    if (!d) return;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "README.md") collect(path + "/" + name, files);
    }
    closedir(d);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        collect(argv[i], files);
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus input found\n");
        return 1;
    }
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), bytes.size());
#ifdef QUINDLE_REPLAY_ALLOC_LIMIT
        // The fuzzers' allocation limit (devtools/fuzz.sh), so that an input which makes the
        // library allocate far beyond its size fails here too.
        AllocProbe probe;
#endif
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
#ifdef QUINDLE_REPLAY_ALLOC_LIMIT
        if (probe.largest() > std::size_t(QUINDLE_REPLAY_ALLOC_LIMIT) << 20) {
            std::fprintf(stderr, "%s: an allocation of %zu bytes, above the limit of %d MB\n",
                         file.c_str(), probe.largest(), QUINDLE_REPLAY_ALLOC_LIMIT);
            return 1;
        }
#endif
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}

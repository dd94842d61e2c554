#ifndef QUINDLE_FUZZ_FuzzSupport
#define QUINDLE_FUZZ_FuzzSupport

// What every fuzz target shares: the library's console output silenced (it would cost more
// than the work fuzzed), and a private scratch folder, removed at exit, for the files that
// the library reads by name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace fuzz {

inline int remove_entry(const char *p, const struct stat *, int, struct FTW *) {
    return std::remove(p);
}

inline void remove_tree(const std::string &path) {
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

class Scratch {
  public:
    Scratch() {
        // Standard output goes nowhere; standard error keeps the sanitizers' reports.
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quindle-fuzz-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) std::abort();
        _path = buf.data();
    }
    ~Scratch() { remove_tree(_path); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::string &path() const { return _path; }

    // The input as a file of that name in the folder; its path.
    std::string write(const char *name, const std::uint8_t *data, std::size_t size) const {
        std::string file = _path + "/" + name;
        std::FILE *f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        if (std::fclose(f) != 0) std::abort();
        return file;
    }

  private:
    std::string _path;
};

// One per process, made on first use.
inline Scratch &scratch() {
    static Scratch s;
    return s;
}

// A broken invariant is a finding: abort, so that the fuzzer keeps the input.
inline void check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace fuzz

#endif

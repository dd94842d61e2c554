#ifndef QUINDLE_TESTS_TempDir
#define QUINDLE_TESTS_TempDir

// A fresh folder under $TMPDIR (or /tmp), removed with its contents at the end of the scope.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

class TempDir {
  public:
    TempDir() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quindle-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) _path = buf.data();
    }
    ~TempDir() {
        if (!_path.empty()) nftw(_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool ok() const { return !_path.empty(); }
    // Number of entries in a folder (without "." and ".."); 0 when it cannot be read.
    static size_t entries(const std::string &dir) {
        DIR *d = opendir(dir.c_str());
        if (!d) return 0;
        size_t n = 0;
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
        return n;
    }
    const std::string &path() const { return _path; }
    std::string file(const std::string &name) const { return _path + "/" + name; }

  private:
    static int remove_entry(const char *p, const struct stat *, int, struct FTW *) {
        return std::remove(p);
    }
    std::string _path;
};

// Writes bytes to path, replacing the file; false on failure.
inline bool write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<unsigned char> read_file(const std::string &path) {
    std::vector<unsigned char> out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

#endif

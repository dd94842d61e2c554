#ifndef QUINDLE_TESTS_JsonOut
#define QUINDLE_TESTS_JsonOut

// A minimal JSON writer for the expectation files that the Node/JSROOT checks read.
// Numbers are written with 17 significant digits, so doubles (and floats widened to double)
// arrive unchanged.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class JsonOut {
  public:
    JsonOut &beginObject() { return open('{'); }
    JsonOut &endObject() { return close('}'); }
    JsonOut &beginArray() { return open('['); }
    JsonOut &endArray() { return close(']'); }
    JsonOut &key(const std::string &k) {
        sep();
        quoted(k);
        _s += ':';
        _afterKey = true;
        return *this;
    }
    JsonOut &value(const std::string &v) {
        sep();
        quoted(v);
        return *this;
    }
    JsonOut &value(const char *v) { return value(std::string(v)); }
    JsonOut &value(double v) {
        sep();
        if (!std::isfinite(v)) {
            _s += "null";
            return *this;
        }
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        _s += buf;
        return *this;
    }
    JsonOut &value(int v) { return value(static_cast<double>(v)); }
    JsonOut &value(long long v) { return value(static_cast<double>(v)); }
    JsonOut &value(unsigned v) { return value(static_cast<double>(v)); }
    JsonOut &value(bool v) {
        sep();
        _s += v ? "true" : "false";
        return *this;
    }
    template <class T> JsonOut &array(const std::vector<T> &v) {
        beginArray();
        for (const T &x : v)
            value(x);
        return endArray();
    }
    template <class T> JsonOut &array(const T *p, size_t n) {
        beginArray();
        for (size_t i = 0; i < n; ++i)
            value(static_cast<double>(p[i]));
        return endArray();
    }
    const std::string &str() const { return _s; }
    bool save(const std::string &path) const {
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        bool ok = std::fputs(_s.c_str(), f) >= 0;
        return std::fclose(f) == 0 && ok;
    }

  private:
    JsonOut &open(char c) {
        sep();
        _s += c;
        _first.push_back(true);
        return *this;
    }
    JsonOut &close(char c) {
        _s += c;
        _first.pop_back();
        return *this;
    }
    void sep() {
        if (_afterKey) {
            _afterKey = false;
            return;
        }
        if (!_first.empty()) {
            if (!_first.back()) _s += ',';
            _first.back() = false;
        }
    }
    void quoted(const std::string &v) {
        _s += '"';
        for (unsigned char c : v) {
            if (c == '"' || c == '\\') {
                _s += '\\';
                _s += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                _s += buf;
            } else {
                _s += static_cast<char>(c);
            }
        }
        _s += '"';
    }
    std::string _s;
    std::vector<bool> _first;
    bool _afterKey = false;
};

#endif

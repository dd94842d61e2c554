// Whether a file is text rather than a data file.
#include "AsciiRoot.h"

#include <cstddef>
#include <cstdio>

bool is_text(const char *name) {
    if (!name) return false;
    unsigned char buf[1024];
    std::size_t n = 0;
    if (std::FILE *f = std::fopen(name, "rb")) {
        n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
    }
    if (n == 0) return true;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = buf[i];
        if (c == 0) return false;
        bool printable = c >= 32 && c <= 126;
        if (!printable && c != '\n' && c != '\t' && c != '\r' && c != '\b') ++odd;
    }
    return static_cast<double>(odd) / static_cast<double>(n) <= 0.3;
}

/*
 * Formats diagnostics as one line, "Level in <location>: text", and writes them to stderr. The
 * variadic functions only start the argument list and name the level; report does the rest.
 */
#include "TError.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void report(const char *level, const char *location, const char *fmt, va_list ap, int err) {
    char text[2048];
    // Text beyond 2047 characters is cut off.
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
    std::string line = std::string(level) + " in <" + (location ? location : "") + ">: " + text;
    if (err) line += std::string(" (") + std::strerror(err) + ")";
    line += '\n';
    // Pending normal output goes out first, so both streams keep their order on a shared terminal.
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void Info(const char *location, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("Info", location, fmt, ap, 0);
    va_end(ap);
}

void Warning(const char *location, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("Warning", location, fmt, ap, 0);
    va_end(ap);
}

void Error(const char *location, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("Error", location, fmt, ap, 0);
    va_end(ap);
}

void SysError(const char *location, const char *fmt, ...) {
    // Saved first, because later calls may change errno.
    const int err = errno;
    va_list ap;
    va_start(ap, fmt);
    report("SysError", location, fmt, ap, err);
    va_end(ap);
}

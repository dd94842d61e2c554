#include "utils.h"

namespace {
const char *const kBlanks = " \t\n";
}

std::string trim_left(const std::string &str) {
    std::string::size_type first = str.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    return str.substr(first);
}

std::string trim_right(const std::string &str) {
    std::string::size_type last = str.find_last_not_of(kBlanks);
    if (last == std::string::npos) return std::string();
    return str.substr(0, last + 1);
}

std::string trim_str(const std::string &str) {
    return trim_left(trim_right(str));
}

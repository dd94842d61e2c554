#ifndef ORVELLA_utils
#define ORVELLA_utils

#include <string>

// String helpers. The blanks are space, tab and newline; carriage return and NUL are kept.

std::string trim_left(const std::string &str);
std::string trim_right(const std::string &str);
std::string trim_str(const std::string &str);

#endif

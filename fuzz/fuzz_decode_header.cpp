// The header text's decoding into numbers and string fields, and the trimming helpers.
#include "AsciiRoot.h"
#include "FuzzSupport.h"
#include "utils.h"

#include <string>
#include <vector>

namespace {

// A carriage return does not count as blank here, so a field ending in one still passes the
// trimming checks.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    (void)fuzz::scratch();
    const std::string text(reinterpret_cast<const char *>(data), size);

    // The vector goes in non-empty, so decoding also runs on one that already holds a string.
    std::vector<std::string> fields = {"left over"};
    const std::vector<int> numbers = decode_header(text, fields);
    // Splitting gives at most one piece more than there are separators: ";;" has two characters
    // and at most three pieces.
    fuzz::check(numbers.size() + fields.size() <= text.size() + 1, "no more fields than text");
    for (const std::string &f : fields) {
        fuzz::check(!f.empty(), "no empty string field");
        // front() and back() need a non-empty string, so the check above must come first.
        fuzz::check(!blank(f.front()) && !blank(f.back()), "string fields trimmed");
        fuzz::check(f.find(';') == std::string::npos, "fields split at ';'");
    }

    const std::string t = trim_str(text);
    fuzz::check(t.empty() || (!blank(t.front()) && !blank(t.back())), "trim_str trims");
    fuzz::check(trim_left(trim_right(text)) == t, "trim_str is trim_right then trim_left");
    fuzz::check(text.find(t) != std::string::npos, "trimming only removes");
    return 0;
}

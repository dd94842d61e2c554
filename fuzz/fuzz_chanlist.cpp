// Channel-list texts: Set through the text constructor and ParseChanList, then printing.
#include "ChanList.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace {

void check_list(const ChanList &list) {
    fuzz::check(list.Nch() >= 0 && list.Nch() <= ChanList::kMaxChannels, "list size bounded");
    // Starting at 1 compares each channel with the one before it, so lists of zero or one channel
    // pass. Equal neighbours pass too: only a descent is a finding.
    for (int i = 1; i < list.Nch(); ++i)
        fuzz::check(list[i - 1] <= list[i], "channels ascending");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    (void)fuzz::scratch();
    // The library takes NUL-terminated texts: what follows a NUL is not part of it.
    const std::string text(reinterpret_cast<const char *>(data), size);

    ChanList list(text.c_str());
    check_list(list);
    ChanList again;
    // The same text goes into a default-constructed list, whose count and channels must match what
    // the constructor produced.
    fuzz::check(again.Set(text.c_str()) == list.Nch(), "Set returns the count");
    for (int i = 0; i < list.Nch(); ++i)
        fuzz::check(again[i] == list[i], "Set is repeatable");

    std::ostringstream os;
    os << list;
    fuzz::check(list.Nch() > 0 || os.str().empty(), "an empty list prints nothing");

    ChanList *lists = nullptr;
    const int n = ChanList::ParseChanList(text.c_str(), &lists);
    fuzz::check(n >= 1 && n <= ChanList::kMaxLists && lists != nullptr, "number of lists");
    // The search covers the whole input, also what follows a NUL, so a ';' out there merely skips
    // this comparison.
    if (text.find(';') == std::string::npos) {
        fuzz::check(lists[0].Nch() == list.Nch(), "one piece is the whole text");
    }
    for (int i = 0; i < n; ++i)
        check_list(lists[i]);
    // The array that ParseChanList hands back through lists is released here, after the last use
    // of its elements.
    delete[] lists;
    return 0;
}

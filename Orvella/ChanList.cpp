#include "ChanList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iomanip>
#include <string>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number at the start of [p, end), read as "%d" reads it: white space, an optional '+',
// digits; whatever follows the digits is ignored. False when there are no digits or the
// value does not fit an int.
bool leading_number(const char *p, const char *end, int &value) {
    while (p != end && is_blank(*p))
        ++p;
    if (p != end && *p == '+') ++p;
    if (p == end || *p < '0' || *p > '9') return false;
    long long v = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        v = 10 * v + (*p - '0');
        if (v > INT_MAX) return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Appends the channels of one item, [p, end): "c" or "a-b"; a malformed item adds nothing,
// and nothing is added beyond ChanList::kMaxChannels.
void add_item(const char *p, const char *end, std::vector<int> &out) {
    const std::size_t room =
        ChanList::kMaxChannels - std::min<std::size_t>(out.size(), ChanList::kMaxChannels);
    const char *dash = std::find(p, end, '-');
    int first;
    if (room == 0 || !leading_number(p, dash, first)) return;
    if (dash == end) {
        out.push_back(first);
        return;
    }
    int last;
    if (std::find(dash + 1, end, '-') != end || !leading_number(dash + 1, end, last)) return;
    // A range written backwards names its first channel only; a typo such as 0-2000000000
    // names no more than the detector's channels.
    long long stop =
        std::min<long long>(last, static_cast<long long>(first) + ChanList::kMaxRange - 1);
    stop =
        std::min<long long>(stop, static_cast<long long>(first) + static_cast<long long>(room) - 1);
    out.push_back(first);
    for (long long c = static_cast<long long>(first) + 1; c <= stop; ++c)
        out.push_back(static_cast<int>(c));
}

} // namespace

ChanList::ChanList(const char *text) {
    if (text) Set(text);
}

ChanList::ChanList(int first, int n) {
    if (n <= 0) return;
    // Stops at the largest int rather than wrapping round.
    long long last = std::min<long long>(static_cast<long long>(first) + n - 1, INT_MAX);
    _ch.reserve(static_cast<std::size_t>(last - first + 1));
    for (long long c = first; c <= last; ++c)
        _ch.push_back(static_cast<int>(c));
    _nch = static_cast<int>(_ch.size());
}

ChanList::ChanList(const ChanList &other) {
    copy(other);
}

ChanList &ChanList::operator=(const ChanList &other) {
    copy(other);
    return *this;
}

ChanList::~ChanList() = default;

void ChanList::copy(const ChanList &other) {
    if (this == &other) return;
    _hits = other._hits;
    _ch = other._ch;
    _nch = static_cast<int>(_ch.size());
    _cm = other._cm;
    _noise = other._noise;
}

int ChanList::Set(const char *text) {
    _ch.clear();
    if (text) {
        const char *p = text;
        for (;;) {
            const char *end = std::strchr(p, ',');
            if (!end) end = p + std::strlen(p);
            add_item(p, end, _ch);
            if (*end == '\0') break;
            p = end + 1;
        }
    }
    std::sort(_ch.begin(), _ch.end());
    _nch = static_cast<int>(_ch.size());
    return _nch;
}

int ChanList::ParseChanList(const char *text, ChanList **lists) {
    if (!text || !lists) return 0;
    std::vector<std::string> pieces;
    for (const char *p = text; pieces.size() < static_cast<std::size_t>(kMaxLists);) {
        const char *semi = std::strchr(p, ';');
        if (!semi) {
            pieces.emplace_back(p);
            break;
        }
        pieces.emplace_back(p, semi);
        if (semi[1] == '\0') break;
        p = semi + 1;
    }
    ChanList *out = new ChanList[pieces.size()];
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out[i].Set(pieces[i].c_str());
    *lists = out;
    return static_cast<int>(pieces.size());
}

std::ostream &operator<<(std::ostream &os, const ChanList &list) {
    for (int i = 0; i < list.Nch(); ++i) {
        if (i != 0 && i % 15 == 0) os << std::endl;
        os << std::setw(5) << list[i];
    }
    return os;
}

int cmp(const void *a, const void *b) {
    double d = *static_cast<const double *>(a) - *static_cast<const double *>(b);
    if (d == 0.0) return 0;
    return d < 0.0 ? -1 : 1;
}

int icmp(const void *a, const void *b) {
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : (x == y ? 0 : 1);
}

#ifndef QUINDLE_TESTS_RootSame
#define QUINDLE_TESTS_RootSame

// Two ROOT files compared byte for byte except where a writer puts the time or a fresh UUID:
// the header's UUID, every key's fDatime (records and keys-list entries) and the top
// directory's two dates and UUID. Everything else, every record's place, size and payload,
// must be the same. Read with the independent reader.

#include "RootFileReader.h"

#include <string>
#include <vector>

inline std::string root_same(const std::string &pathA, const std::string &pathB) {
    rootread::File a, b;
    if (!a.Open(pathA)) return pathA + ": " + a.Error();
    if (!b.Open(pathB)) return pathB + ": " + b.Error();
    if (a.Size() != b.Size())
        return "sizes differ: " + std::to_string(a.Size()) + " and " + std::to_string(b.Size());
    std::vector<bool> skip(a.Size(), false);
    auto mask = [&](int64_t at, int64_t n) {
        for (int64_t i = at; i < at + n && i < static_cast<int64_t>(skip.size()); ++i)
            skip[static_cast<size_t>(i)] = true;
    };
    const bool big = a.GetHeader().version >= 1000000;
    mask(big ? 57 : 45, 18);
    std::vector<rootread::Key> records;
    std::string err;
    if (!a.Records(records, err)) return pathA + ": " + err;
    for (const rootread::Key &k : records)
        mask(k.at + 10, 4);
    // Directory part: version, fDatimeC, fDatimeM, 2 x i32, 3 seeks, then the UUID.
    const int64_t dir = a.GetHeader().begin + a.GetHeader().nbytesName;
    const bool dirBig = a.TopDir().version > 1000;
    mask(dir + 2, 8);
    mask(dir + (dirBig ? 42 : 30), 18);
    // Keys list: its own key, an i32 count, then one key header per key.
    rootread::Key kl;
    if (!a.ReadKey(a.TopDir().seekKeys, kl, err)) return pathA + ": keys list: " + err;
    int64_t at = kl.at + kl.keylen + 4;
    for (size_t i = 0; i < a.Keys().size(); ++i) {
        rootread::Key k;
        if (!a.ReadKey(at, k, err, false)) return pathA + ": keys list entry: " + err;
        mask(at + 10, 4);
        at += k.headerLen;
    }
    for (size_t i = 0; i < a.Size(); ++i) {
        if (skip[i] || a.Data()[i] == b.Data()[i]) continue;
        for (const rootread::Key &k : records)
            if (static_cast<int64_t>(i) >= k.at && static_cast<int64_t>(i) < k.at + k.nbytes)
                return "byte " + std::to_string(i) + " differs, in the record " + k.className +
                       " " + k.name + ";" + std::to_string(k.cycle) + " at " + std::to_string(k.at);
        return "byte " + std::to_string(i) + " differs, outside every record";
    }
    return std::string();
}

#endif

#ifndef QUINDLE_TESTS_SameFile
#define QUINDLE_TESTS_SameFile

// Two ROOT files that must be the same bytes except where a file records when and as what
// it was made: the UUID, the dates of keys and of the top directory.

#include "RootFileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

inline ::testing::AssertionResult same_file_but_dates(const std::string &a, const std::string &b) {
    rootread::File fa, fb;
    if (!fa.Open(a) || !fb.Open(b)) return ::testing::AssertionFailure() << "cannot open";
    if (fa.Size() != fb.Size())
        return ::testing::AssertionFailure() << "sizes " << fa.Size() << " and " << fb.Size();
    std::vector<rootread::Key> ra, rb;
    std::string err;
    if (!fa.Records(ra, err) || !fb.Records(rb, err) || ra.size() != rb.size())
        return ::testing::AssertionFailure() << "records differ " << err;
    auto fields = [](const rootread::Key &k) {
        return std::make_tuple(k.at, k.nbytes, k.objlen, k.version, k.keylen, k.cycle, k.seekKey,
                               k.seekPdir, k.className, k.name, k.title);
    };
    std::vector<bool> mayDiffer(fa.Size(), false);
    for (size_t i = 0; i < ra.size(); ++i) {
        if (fields(ra[i]) != fields(rb[i]))
            return ::testing::AssertionFailure() << "record " << i << " (" << ra[i].name << ")";
        for (int d = 10; d < 14; ++d) // the key's date
            mayDiffer[static_cast<size_t>(ra[i].at + d)] = true;
    }
    if (fa.Keys().size() != fb.Keys().size())
        return ::testing::AssertionFailure() << "keys lists differ in length";
    for (size_t i = 0; i < fa.Keys().size(); ++i)
        if (fields(fa.Keys()[i]) != fields(fb.Keys()[i]))
            return ::testing::AssertionFailure() << "listed key " << i << " differs";
    // The keys list repeats every key with its date; the top directory holds two dates and
    // the UUID, which the header holds too.
    const rootread::Directory &da = fa.TopDir(), &db = fb.TopDir();
    if (std::make_tuple(da.nbytesKeys, da.nbytesName, da.seekDir, da.seekParent, da.seekKeys) !=
        std::make_tuple(db.nbytesKeys, db.nbytesName, db.seekDir, db.seekParent, db.seekKeys))
        return ::testing::AssertionFailure() << "top directories differ";
    const rootread::Header &h = fa.GetHeader();
    auto allow = [&](int64_t from, int64_t len) {
        for (int64_t p = from; p < from + len && p < static_cast<int64_t>(mayDiffer.size()); ++p)
            mayDiffer[static_cast<size_t>(p)] = true;
    };
    allow(da.seekKeys, da.nbytesKeys);
    allow(h.begin, fa.TopKey().nbytes);
    allow(0, h.begin);
    if (std::make_tuple(h.version, h.end, h.seekFree, h.seekInfo, h.nbytesFree, h.nbytesInfo) !=
        std::make_tuple(fb.GetHeader().version, fb.GetHeader().end, fb.GetHeader().seekFree,
                        fb.GetHeader().seekInfo, fb.GetHeader().nbytesFree,
                        fb.GetHeader().nbytesInfo))
        return ::testing::AssertionFailure() << "headers differ";
    // The header's fixed fields up to the UUID must match too.
    for (size_t p = 0; p < 45; ++p)
        if (fa.Data()[p] != fb.Data()[p])
            return ::testing::AssertionFailure() << "header byte " << p;
    for (size_t p = 0; p < fa.Size(); ++p)
        if (fa.Data()[p] != fb.Data()[p] && !mayDiffer[p])
            return ::testing::AssertionFailure() << "byte " << p << " differs";
    return ::testing::AssertionSuccess();
}

#endif

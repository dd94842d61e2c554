#ifndef QUINDLE_TESTS_InfoCompare
#define QUINDLE_TESTS_InfoCompare

// Comparing a StreamerInfo record read back from our file with the facts of ROOT's.

#include "ReferenceFacts.h"
#include "RootFileReader.h"

#include "TFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Writes what make() creates into a fresh file at path and opens it with the independent
// reader (call under ASSERT_NO_FATAL_FAILURE).
inline void WriteAndOpen(const std::string &path, const std::function<void()> &make, rootread::File &r) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    make();
    f->Write();
    f->Close();
    delete f;
    ASSERT_TRUE(r.Open(path)) << r.Error();
}

inline const rootread::StreamerInfo *FindInfo(const std::vector<rootread::StreamerInfo> &v,
                                              const std::string &n) {
    for (const auto &si : v)
        if (si.name == n) return &si;
    return nullptr;
}

// Every field of one element; the base's version and checksum only when checkBase.
inline void ExpectElement(const rootread::Element &got, const reference::ElementFact &want,
                          bool checkBase = true) {
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.cls, want.cls);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.typeName, want.typeName);
    EXPECT_EQ(got.countName, want.countName);
    EXPECT_EQ(got.countClass, want.countClass);
    EXPECT_EQ(got.countVersion, want.countVersion);
    if (!checkBase) return;
    EXPECT_EQ(got.baseVersion, want.baseVersion);
    EXPECT_EQ(static_cast<unsigned>(got.maxIndex[1]), want.baseCheckSum);
}

#endif

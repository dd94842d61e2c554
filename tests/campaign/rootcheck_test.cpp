// The campaign's completeness check and event count, read with rootlite, on real conversions
// and on the ways a file ends up unfinished: cut anywhere, pointers that leave the file, not ROOT.
#include "CampaignUtil.h"
#include "OutputCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

void put_be32(std::vector<unsigned char> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

uint32_t get_be32(const std::vector<unsigned char> &b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(RootCheck, CompleteFilesAndTheirEvents) {
    TempDir dir;
    for (const long long events : {0LL, 1LL, 777LL}) {
        const std::string run = dir.file("e" + std::to_string(events) + ".orv");
        const long long n = make_run(run, events, 11);
        ASSERT_EQ(run_program(QUINDLE_TOOL, {run}).status, 0);
        const std::string root = dir.file("RootFiles/e" + std::to_string(events) + ".root");
        std::string why;
        EXPECT_TRUE(campaign::root_complete(root, why)) << why;
        EXPECT_EQ(campaign::root_nevents(root, why), n) << why;
    }
}

TEST(RootCheck, UnfinishedFilesAreNotComplete) {
    TempDir dir;
    ASSERT_GT(make_run(dir.file("r.orv"), 300, 12), 0);
    ASSERT_EQ(run_program(QUINDLE_TOOL, {dir.file("r.orv")}).status, 0);
    const std::vector<unsigned char> good = read_file(dir.file("RootFiles/r.root"));
    ASSERT_GT(good.size(), 10000u);
    // Small layout: fEND at 12, fSeekInfo at 37; the directory's fSeekKeys 26 bytes into it.
    const uint32_t seekInfo = get_be32(good, 37);
    const size_t dirAt = 100 + get_be32(good, 28);
    struct Case {
        const char *label;
        std::vector<unsigned char> bytes;
        const char *reason;
    };
    std::vector<Case> cases;
    for (const size_t cut : {size_t(0), size_t(50), size_t(100), size_t(5000), good.size() / 2,
                             good.size() - 60, good.size() - 1})
        cases.push_back({"cut", std::vector<unsigned char>(good.begin(), good.begin() + cut),
                         cut < 100    ? "shorter than a ROOT header"
                         : cut == 100 ? "top directory record unreadable"
                                      : "differs from the file size"});
    std::vector<unsigned char> grown = good;
    grown.resize(good.size() + 4096, 0);
    cases.push_back({"grown past fEND", grown, "differs from the file size"});
    std::vector<unsigned char> b = good;
    b[0] = 'R';
    cases.push_back({"no magic", b, "not a ROOT file"});
    b = good;
    put_be32(b, 37, static_cast<uint32_t>(good.size()) - 8);
    cases.push_back({"StreamerInfo beyond the end", b, "no StreamerInfo record inside"});
    b = good;
    put_be32(b, 37, seekInfo + 1);
    cases.push_back({"StreamerInfo pointer off by one", b, "StreamerInfo record damaged"});
    b = good;
    put_be32(b, dirAt + 26, 0);
    cases.push_back({"no keys list", b, "no keys list inside the file"});
    b = good;
    put_be32(b, dirAt + 26, get_be32(good, dirAt + 26) + 4);
    cases.push_back({"keys list pointer moved", b, "keys list"});
    b = good;
    const std::string junk = "ROOT files never look like this";
    cases.push_back({"text", std::vector<unsigned char>(junk.begin(), junk.end()), "shorter than a ROOT header"});

    for (const Case &c : cases) {
        const std::string path = dir.file("bad.root");
        ASSERT_TRUE(write_file(path, c.bytes));
        std::string why;
        EXPECT_FALSE(campaign::root_complete(path, why)) << c.label << " (" << c.bytes.size() << " bytes)";
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.label << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(campaign::root_complete(dir.file("nothing.root"), why));
    EXPECT_FALSE(campaign::root_complete(dir.path(), why)) << "a folder";
    EXPECT_EQ(campaign::root_nevents(dir.file("bad.root"), why), -1);
}

} // namespace

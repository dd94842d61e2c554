// Objects read where another class was expected: nobody takes them, so the reader deletes
// them, unless a directory holds them (then they stay for the directory and its user).
#include "AllocProbe.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1F.h"
#include "TList.h"
#include "TObjString.h"
#include "TempDir.h"
#include "base/ClassBuilder.h"
#include "io/Buffer.h"
#include "io/ObjectReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kCalls = 20;

// Blocks still allocated after kCalls runs of what, once a first run has filled any cache.
template <class F> long LiveAfterCalls(F what) {
    what();
    AllocProbe probe;
    for (int i = 0; i < kCalls; ++i) what();
    return probe.live();
}

} // namespace

TEST(ReadOwnership, GetObjectOfAnotherClass) {
    TempDir dir;
    const std::string path = dir.file("objects.root");
    {
        TFile f(path.c_str(), "RECREATE");
        TGraph g(3);
        g.Write("g");
        TObjString s("run 7");
        s.Write("s");
        TH1F h("h", "joins its directory when read", 2, 0, 2);
        h.Fill(1.5);
        h.Write();
    }
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f && f->IsOpen());
    struct Case {
        const char *label;
        std::function<bool()> get; // true when the object came back as asked
    };
    const Case cases[] = {
        {"a graph asked for as a histogram", [&] { TH1F *p = nullptr; f->GetObject("g", p); return p != nullptr; }},
        {"a string asked for as a graph", [&] { TGraph *p = nullptr; f->GetObject("s", p); return p != nullptr; }},
        {"a string by cycle, asked for as a list", [&] { TList *p = nullptr; f->GetObject("s;1", p); return p != nullptr; }},
        // Read once, then held by the file: the same object each time, never deleted.
        {"a histogram asked for as a graph", [&] { TGraph *p = nullptr; f->GetObject("h", p); return p != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        bool got = true;
        EXPECT_EQ(LiveAfterCalls([&] { got = c.get(); }), 0);
        EXPECT_FALSE(got);
    }
    // The histogram the file holds is still whole, and is the one the file returns.
    TH1F *h = nullptr;
    f->GetObject("h", h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(f->GetList()->FindObject("h"), h);
    EXPECT_EQ(h->GetBinContent(2), 1);
    // An object made in memory, asked for as another class, stays the user's.
    TObjString mine("mine");
    f->GetList()->Add(&mine);
    TGraph *g = nullptr;
    f->GetObject("mine", g);
    EXPECT_EQ(g, nullptr);
    EXPECT_STREQ(mine.GetName(), "mine");
    f->GetList()->Remove(&mine);
}

// A member pointer of type T* whose bytes hold an object of another class (a damaged record):
// the read fails with the reason and the object made for it is deleted.
TEST(ReadOwnership, MemberPointerOfAnotherClass) {
    rootlite::WBuffer w;
    TObjString s("not a list");
    rootlite::WriteObjectPointer(w, &s);
    const std::vector<uint8_t> bytes = w.Flatten();
    TList *read = nullptr;
    std::string error;
    const long live = LiveAfterCalls([&] {
        rootlite::RBuffer b(bytes.data(), bytes.size());
        rootlite::ReadContext ctx(b, nullptr);
        read = rootlite::ReadTypedPointer<TList>(ctx);
        error = b.Error();
    });
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(live, 0);
    EXPECT_NE(error.find("an object of class TObjString where a TList was expected"), std::string::npos)
        << error;
    // The same bytes where any TObject may stand: read, and the caller's.
    rootlite::RBuffer b(bytes.data(), bytes.size());
    rootlite::ReadContext ctx(b, nullptr);
    std::unique_ptr<TObjString> any(dynamic_cast<TObjString *>(rootlite::ReadTypedPointer<TObject>(ctx)));
    ASSERT_NE(any, nullptr);
    EXPECT_STREQ(any->GetName(), "not a list");
}

// How a run ends: cleanly, cut short inside an event or block, or by a read error; the
// reader keeps what it met since the file was opened, across rewinds.
#include "Fixtures.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// Builds run files in memory for three layouts, damages some of them and checks what the reader
// then reports. The version text in the header goes with the records that follow: plain 528-byte
// records for version 0, event blocks for versions 1 and 2. Each file is counted first and read
// event by event afterwards, because the flag for a cut run is set on reaching the damage and must
// survive the rewind that ends the count.
const std::string kV0 = text80("0;1;2;3;4;plain");
const std::string kV1 = text80("V1.0;1;2;3;4;blocks");
const std::string kV2 = text80("V2.0;1;2;3;4;blocks");

} // namespace

TEST(RunEnd, CleanAndCutShortRuns) {
    struct Case {
        const char *what;
        Bytes file;
        int events;
        bool cut;
    };
    auto v2 = [](int n) {
        Bytes f = header8(0, 1, kV2);
        for (int e = 0; e < n; ++e)
            event_block(f, e);
        return f;
    };
    auto v0 = [](int n) {
        Bytes f = header8(0, 1, kV0);
        for (int e = 0; e < n; ++e)
            f.raw(record528(e));
        return f;
    };
    std::vector<Case> cases;
    cases.push_back({"version 2, whole blocks", v2(3), 3, false});
    {
        Bytes f = v2(3);
        f.u32(0xCAFE0002u);
        cases.push_back({"version 2, ends after a block word", f, 3, true});
    }
    {
        Bytes f = v2(3);
        // The 100 bytes come out of the last event, so the two before it still count.
        f.b.resize(f.b.size() - 100);
        cases.push_back({"version 2, last event cut", f, 2, true});
    }
    {
        Bytes f = v2(2);
        // The block claims 4294967295 payload bytes but only 16 follow. The size must not be taken
        // at its word: the run ends as cut, with both earlier events counted.
        f.u32(0xCAFE0003u).u32(0xFFFFFFFFu).zeros(16);
        cases.push_back({"version 2, payload size 0xFFFFFFFF", f, 2, true});
    }
    {
        Bytes f = v2(2);
        // Two bytes are less than a four-byte block word, so no block has begun, and the run
        // counts as ended cleanly.
        f.u8(0xAA).u8(0xBB);
        cases.push_back({"version 2, two bytes of junk at the end", f, 2, false});
    }
    {
        Bytes f = header8(0, 1, kV1);
        event_block(f, 0, 1);
        event_block(f, 1, 1);
        f.b.resize(f.b.size() - 1);
        cases.push_back({"version 1, last record one byte short", f, 1, true});
    }
    cases.push_back({"version 0, whole records", v0(4), 4, false});
    {
        Bytes f = v0(4);
        f.b.resize(f.b.size() - 10);
        cases.push_back({"version 0, last record cut", f, 3, true});
    }
    cases.push_back({"header alone", header8(0, 1, kV2), 0, false});
    StdoutCapture cap;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("run.orv");
        ASSERT_TRUE(write_file(path, c.file.b));
        cap.start();
        Recorder r(path.c_str());
        // Opening alone does not look for the end of the file; the flag can turn true only once
        // reading gets there.
        EXPECT_FALSE(r.cut_short());
        EXPECT_EQ(r.get_nevents(), c.events);
        EXPECT_EQ(r.cut_short(), c.cut) << "after counting";
        EXPECT_EQ(r.count_events(), c.events) << "counted in 64 bits";
        // A rewind starts the events again but does not forget how the file ended.
        for (int e = 0; e < c.events; ++e)
            ASSERT_EQ(r.read_event(), 0);
        EXPECT_EQ(r.cut_short(), c.cut) << "after the rewind";
        EXPECT_FALSE(r.read_error());
        cap.text();
    }
}

TEST(RunEnd, ReadErrorIsKept) {
    // A folder opens but every read of it fails.
    TempDir dir;
    StdoutCapture cap;
    cap.start();
    Recorder r(dir.path().c_str());
    ASSERT_TRUE(r.is_open());
    EXPECT_EQ(r.get_nevents(), 0);
    cap.text();
    // The count has finished with a rewind by now, so the flag must be kept apart from the
    // stream's own error state.
    EXPECT_TRUE(r.read_error()) << "the rewind clears the stream, not the record of the error";
    EXPECT_FALSE(r.cut_short());
}

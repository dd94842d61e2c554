// Reading a run while it is written: the generator's file is handed to the reader in pieces
// of every size (a block word, a size field, an event cut anywhere), and each event read must
// be the generator's next one, whole, read once; the blocks between events reach their
// callbacks once; and a file replaced, removed, truncated or written anew is told apart.

#include "AsciiRoot.h"
#include "OrvGen.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<char> slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append(const std::string &path, const char *p, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(p, static_cast<std::streamsize>(n));
}

struct Counting : AsciiRoot {
    using AsciiRoot::AsciiRoot;
    int checkpoints = 0, starts = 0;
    void check_point(int, const char *) override { ++checkpoints; }
    void start_of_run(int, const char *) override { ++starts; }
};

struct GenRun {
    orvgen::Config cfg;
    std::vector<orvgen::EventTruth> events;
    std::vector<char> bytes;
};

GenRun make_run(const std::string &path, int version, long long n, int checkpoint_every) {
    GenRun r;
    r.cfg.events = n;
    r.cfg.version = version;
    r.cfg.seed = 7 + version;
    r.cfg.checkpoint_every = checkpoint_every;
    orvgen::write_run(path, r.cfg, nullptr,
                      [&](const orvgen::EventTruth &e) { r.events.push_back(e); });
    r.bytes = slurp(path);
    return r;
}

// Header: the longest there is; the follower waits for that many bytes before opening.
constexpr std::size_t kHeader = 4192;

struct Case {
    const char *name;
    int version;
    int checkpoint_every;
    int piece_max; // pieces of 1 to piece_max bytes
};

} // namespace

TEST(Growing, EveryEventOnceInOrderWhateverThePieces) {
    const Case cases[] = {
        {"version 2, pieces up to 700 bytes", 2, 0, 700},
        {"version 2, byte by byte", 2, 0, 1},
        {"version 2 with check points, pieces up to 100", 2, 3, 100},
        {"version 1, pieces up to 1500", 1, 0, 1500},
        {"version 0, pieces up to 300", 0, 0, 300},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string whole = dir.path() + "/whole.orv", live = dir.path() + "/live.orv";
        const long long n = c.piece_max == 1 ? 12 : 60;
        GenRun run = make_run(whole, c.version, n, c.checkpoint_every);
        ASSERT_EQ(run.events.size(), std::size_t(n)) << c.name;
        // The run as the readout leaves it, header first.
        append(live, run.bytes.data(), kHeader);
        StdoutCapture capture;
        capture.start();
        Counting reader(live.c_str());
        reader.set_verbose(false);
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> piece(1, c.piece_max);
        std::size_t written = kHeader;
        std::size_t next = 0;
        int waits = 0;
        for (;;) {
            const int got = reader.read_event_growing();
            if (got == AsciiRoot::kNotYet) {
                ++waits;
                if (written == run.bytes.size()) break;
                const std::size_t k = std::min<std::size_t>(piece(rng), run.bytes.size() - written);
                append(live, run.bytes.data() + written, k);
                written += k;
                continue;
            }
            ASSERT_EQ(got, 0) << c.name << ": event " << next;
            ASSERT_LT(next, run.events.size()) << c.name << ": an event more than written";
            const orvgen::EventTruth &t = run.events[next];
            ASSERT_EQ(reader.data(0), t.adc[0]) << c.name << ": event " << next;
            ASSERT_EQ(reader.data(255), t.adc[255]) << c.name << ": event " << next;
            ASSERT_DOUBLE_EQ(reader.temp(), 0.12 * t.temp - 39.8) << c.name;
            for (int ch = 0; ch < 256; ++ch)
                ASSERT_EQ(reader.data(ch), t.adc[ch]) << c.name << ": event " << next;
            ++next;
            EXPECT_EQ(reader.file_change(), AsciiRoot::FileChange::kNone) << c.name;
        }
        const std::string out = capture.text();
        EXPECT_EQ(next, run.events.size()) << c.name;
        EXPECT_GT(waits, 1) << c.name;
        EXPECT_FALSE(reader.cut_short()) << c.name;
        EXPECT_EQ(out.find("End of file"), std::string::npos) << c.name;
        if (c.version != 0) {
            EXPECT_EQ(reader.starts, 1) << c.name;
        }
        if (c.checkpoint_every) {
            EXPECT_EQ(reader.checkpoints, n / c.checkpoint_every) << c.name;
        }
    }
}

// The reader's place, kept and gone back to: the event read after seek is the one read then.
TEST(Growing, TellAndSeekReturnToAnEvent) {
    TempDir dir;
    const std::string path = dir.path() + "/run.orv";
    GenRun run = make_run(path, 2, 20, 0);
    AsciiRoot reader(path.c_str());
    reader.set_verbose(false);
    std::vector<long long> at;
    for (int e = 0; e < 20; ++e) {
        at.push_back(reader.tell());
        ASSERT_EQ(reader.read_event_growing(), 0);
    }
    EXPECT_EQ(reader.read_event_growing(), AsciiRoot::kNotYet);
    for (int e : {13, 0, 19, 5}) {
        ASSERT_TRUE(reader.seek(at[e]));
        ASSERT_EQ(reader.read_event_growing(), 0);
        for (int ch = 0; ch < 256; ++ch)
            ASSERT_EQ(reader.data(ch), run.events[e].adc[ch]) << e;
    }
    EXPECT_FALSE(reader.seek(10)) << "inside the header";
}

// What became of the file: each change named as what it is, and no more events read from it
// as the same run.
TEST(Growing, ReplacedRemovedTruncatedOrRewritten) {
    enum Kind { kReplace, kRemove, kTruncate, kRewrite };
    struct Change {
        const char *name;
        Kind kind;
        AsciiRoot::FileChange expect;
    };
    const Change changes[] = {
        {"another file renamed over it", kReplace, AsciiRoot::FileChange::kReplaced},
        {"removed", kRemove, AsciiRoot::FileChange::kGone},
        {"truncated to its header", kTruncate, AsciiRoot::FileChange::kTruncated},
        {"truncated and written anew past the old size", kRewrite,
         AsciiRoot::FileChange::kRewritten},
    };
    for (const Change &c : changes) {
        TempDir dir;
        const std::string path = dir.path() + "/run.orv", other = dir.path() + "/other.orv";
        GenRun run = make_run(path, 2, 30, 0);
        GenRun later = make_run(other, 2, 60, 0);
        later.cfg.seed = 99;
        orvgen::Config cfg2 = later.cfg;
        cfg2.t0 = 1800000000; // another run's start: another header
        orvgen::write_run(other, cfg2);
        AsciiRoot reader(path.c_str());
        reader.set_verbose(false);
        for (int e = 0; e < 30; ++e)
            ASSERT_EQ(reader.read_event_growing(), 0) << c.name;
        ASSERT_EQ(reader.file_change(), AsciiRoot::FileChange::kNone) << c.name;
        switch (c.kind) {
        case kReplace:
            ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
            break;
        case kRemove:
            ASSERT_EQ(unlink(path.c_str()), 0);
            break;
        case kTruncate:
            ASSERT_EQ(truncate(path.c_str(), kHeader), 0);
            break;
        case kRewrite: {
            const std::vector<char> b = slurp(other);
            ASSERT_EQ(truncate(path.c_str(), 0), 0);
            append(path, b.data(), b.size());
            break;
        }
        }
        EXPECT_EQ(reader.file_change(), c.expect) << c.name;
    }
}

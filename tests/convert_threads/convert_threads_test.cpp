// The histograms of a conversion are filled by one consumer of the events read, on a thread of
// its own unless the file is written single-threaded: it must see every event once and in
// order, so that the file, the console output and the outcome of a read error do not depend
// on the number of threads.

#include "EventHandoff.h"
#include "OrvGen.h"
#include "RootFileReader.h"
#include "RunProgram.h"
#include "SameFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the names in whatever order readdir gives them, leaving out those that begin with a dot,
// so "." and ".." don't count. A directory that can't be opened gives the same empty list as an
// empty one.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

} // namespace

// Each event carries its own number in its data, and each consumer notes that number beside the
// one worked out from the handoff's `first`. Comparing both with the loop index shows up a lost,
// repeated, reordered or misnumbered event.
TEST(EventHandoff, EveryEventOnceAndInOrder) {
    constexpr int kConsumers = 2;
    for (bool threaded : {false, true})
        for (long long events : {0LL, 1LL, 511LL, 512LL, 513LL, 2048LL, 5000LL}) {
            SCOPED_TRACE((threaded ? "own threads, " : "reader's thread, ") +
                         std::to_string(events) + " events");
            // Consumers write these without a lock: each touches only its own index c, and the
            // test reads them only after finish() has returned.
            std::vector<long long> numbers[kConsumers], stamps[kConsumers];
            std::thread::id seenOn[kConsumers];
            bool twoThreads[kConsumers] = {};
            const std::thread::id reader = std::this_thread::get_id();
            std::vector<quindle::EventHandoff::Consumer> consumers;
            for (int c = 0; c < kConsumers; ++c)
                consumers.push_back(
                    [&, c](const quindle::EventRecord *ev, size_t n, long long first) {
                        const std::thread::id me = std::this_thread::get_id();
                        // Taken while no event has been recorded yet; a later batch on a different
                        // thread then sets twoThreads.
                        if (numbers[c].empty()) seenOn[c] = me;
                        twoThreads[c] = twoThreads[c] || me != seenOn[c];
                        for (size_t k = 0; k < n; ++k) {
                            numbers[c].push_back(first + static_cast<long long>(k));
                            // Puts the number back together from its low 16 bits in adc[0] and the
                            // rest in adc[255]: 4999 is stored as 4999 and 0, while 70000 would be
                            // 4464 and 1.
                            stamps[c].push_back(ev[k].adc[0] + 65536LL * ev[k].adc[255]);
                            // Halves and whole numbers of this size are exact in a double, so
                            // plain equality holds: event 3 has time 1.5 and temp -3.
                            EXPECT_EQ(ev[k].time, 0.5 * static_cast<double>(numbers[c].back()));
                            EXPECT_EQ(ev[k].temp, -static_cast<double>(numbers[c].back()));
                        }
                    });
            {
                quindle::EventHandoff h(consumers, threaded);
                for (long long e = 0; e < events; ++e) {
                    // The record is filled in after next() has returned it, so the handoff can
                    // pass it on only at a later call; for the last event that call is finish().
                    quindle::EventRecord &r = h.next();
                    r.adc[0] = static_cast<uint16_t>(e & 0xFFFF);
                    r.adc[255] = static_cast<uint16_t>(e >> 16);
                    r.time = 0.5 * static_cast<double>(e);
                    r.temp = -static_cast<double>(e);
                }
                // Must wait until both consumers have taken everything, as their vectors are read
                // straight afterwards.
                h.finish();
                for (int c = 0; c < kConsumers; ++c)
                    ASSERT_EQ(numbers[c].size(), static_cast<size_t>(events)) << "all seen at finish";
                h.finish(); // again, as the destructor does: nothing more
            }
            // The handoff has been destroyed by now, so the size check here also catches events
            // delivered again by the second finish() or the destructor.
            for (int c = 0; c < kConsumers; ++c) {
                SCOPED_TRACE("consumer " + std::to_string(c));
                ASSERT_EQ(numbers[c].size(), static_cast<size_t>(events));
                for (long long e = 0; e < events; ++e) {
                    EXPECT_EQ(numbers[c][static_cast<size_t>(e)], e);
                    EXPECT_EQ(stamps[c][static_cast<size_t>(e)], e);
                }
                EXPECT_FALSE(twoThreads[c]) << "one thread per consumer";
                // With no events seenOn keeps its default id, which differs from the reader's and
                // would fail the unthreaded case.
                if (events) {
                    EXPECT_EQ(seenOn[c] != reader, threaded);
                }
            }
            // Two default ids compare equal, so this too needs at least one event.
            if (threaded && events) {
                EXPECT_NE(seenOn[0], seenOn[1]);
            }
        }
}

TEST(ConvertThreads, SameFileAndOutputForAnyNumberOfThreads) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const struct {
        const char *label;
        int events, polarity;
        bool high, truncate;
    } runs[] = {{"one event", 1, 1, false, false},
                {"12345 events, negative, not whole baskets", 12345, -1, false, false},
                {"3000 events above the 10-bit range, cut short", 3000, 1, true, true}};
    for (const auto &k : runs) {
        SCOPED_TRACE(k.label);
        orvgen::Config cfg;
        cfg.events = k.events;
        cfg.seed = 21;
        cfg.polarity = k.polarity;
        cfg.high_adc = k.high;
        cfg.truncate_last = k.truncate;
        ASSERT_EQ(orvgen::write_run(dir.file("run.orv"), cfg), 0);
        ProgramResult first;
        std::string firstFile;
        for (const char *workers : {"0", "1", "2", "9"}) {
            SCOPED_TRACE(std::string("ROOTLITE_WORKERS=") + workers);
            // The same output path each time: the file records its own name.
            const ProgramResult r =
                run_program(QUINDLE_TOOL, {dir.file("run.orv")}, "",
                            {"TZ=UTC", std::string("ROOTLITE_WORKERS=") + workers});
            ASSERT_EQ(r.status, 0) << r.err;
            // Moving the result aside frees the output path for the next run and keeps the first
            // file, run0.root, to compare with.
            const std::string root = dir.file(std::string("run") + workers + ".root");
            ASSERT_EQ(std::rename(dir.file("RootFiles/run.root").c_str(), root.c_str()), 0);
            rootread::File f;
            ASSERT_TRUE(f.Open(root));
            EXPECT_EQ(rootread::Check(f), std::vector<std::string>());
            // The run with 0 workers comes first and is the reference for the other three.
            if (firstFile.empty()) {
                first = r;
                firstFile = root;
                continue;
            }
            EXPECT_EQ(r.out, first.out);
            EXPECT_EQ(r.err, first.err);
            EXPECT_TRUE(same_file_but_dates(firstFile, root));
        }
    }
}

TEST(ConvertThreads, ReadErrorMidRunOnEitherPath) {
    // The run is read in 1 MB pieces: 18 MB counted in about 18 reads, then read again, and
    // the 25th read fails, in the middle of the events.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    orvgen::Config cfg;
    cfg.events = 30000;
    cfg.seed = 22;
    const std::string run = dir.file("run.orv");
    ASSERT_EQ(orvgen::write_run(run, cfg), 0);
    for (const char *workers : {"0", "4"}) {
        SCOPED_TRACE(std::string("ROOTLITE_WORKERS=") + workers);
        const ProgramResult r = run_program(
            QUINDLE_TOOL, {run}, "",
            {"TZ=UTC", std::string("ROOTLITE_WORKERS=") + workers,
             std::string("LD_PRELOAD=") + QUINDLE_FAILING_READ, "QUINDLE_TEST_FAIL_PATH=" + run,
             "QUINDLE_TEST_FAIL_CALL=25"});
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("Quindle: no ROOT file written: data file " + run + ": event ", 0),
                  0u)
            << r.err;
        // The total shows that the counting pass had finished before the failure; the number of
        // the event that failed is left open.
        EXPECT_NE(r.err.find(" of 30000 could not be read\n"), std::string::npos) << r.err;
        // Holds whether the directory was never made or was left empty; a partly written file
        // under a visible name would fail it.
        EXPECT_EQ(names_in(dir.file("RootFiles")), std::vector<std::string>());
    }
}

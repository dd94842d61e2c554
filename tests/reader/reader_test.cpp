// The reader object: defaults, lifecycle, accessors, decoding, counting and copying events.
#include "Fixtures.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives one reader object from its bare defaults to reading events out of a run file. The first
// four tests build a Recorder without a file and feed it through its setters, while the WithRun
// tests share a fixture that writes a five-event run to a temporary folder and opens it. Printed
// text is checked as well, so a stray message fails a test just as a wrong value does. The event
// tests depend on position: read_event moves forward, and both rewind and get_nevents send the
// reader back to the first event.
TEST(Reader, WithoutFileHasDefaults) {
    StdoutCapture cap;
    cap.start();
    Recorder r;
    EXPECT_FALSE(r.is_open());
    EXPECT_EQ(r.read_event(), -1);
    EXPECT_EQ(r.get_nevents(), 0);
    r.rewind();
    r.close();
    r.close();
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(r.nchan(), 256);
    EXPECT_EQ(r.version(), 2);
    EXPECT_EQ(r.polarity(), 1);
    EXPECT_EQ(r.gain(), 1.0);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.begin(), r.end());
    EXPECT_EQ(r.type(), 0);
    EXPECT_EQ(r.t0(), 0);
    EXPECT_EQ(r.data_start(), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.run_par()[i], 0);
    EXPECT_EQ(r.time(), 0.0);
    // The temperature of a raw word of 0: 0.12 * 0 - 39.8.
    EXPECT_DOUBLE_EQ(r.temp(), -39.8);
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(r.get_cmmd(chip), 0.0);
        EXPECT_EQ(r.get_cnoise(chip), 0.0);
        EXPECT_EQ(r.chip_header(chip), std::vector<unsigned char>(32, 0));
    }
    for (int i = 0; i < 256; ++i) {
        // The loops use ASSERT so that a wrong default stops at the first bad channel instead of
        // printing 256 failures. With a gain of 1.0 the divided accessors return their stored
        // defaults unchanged.
        ASSERT_EQ(r.data(i), 0) << i;
        ASSERT_EQ(r.ped(i), 0.0) << i;
        ASSERT_EQ(r.noise(i), 1.0) << i;
        ASSERT_EQ(r.get_gain(i), 1.0) << i;
        ASSERT_EQ(r.signal(i), 0.0) << i;
        ASSERT_EQ(r.sn(i), 0.0) << i;
    }
}

TEST(Reader, TimeAndTemperatureWords) {
    struct Case {
        std::uint32_t clock;
        double time;
    };
    // The upper 16 bits are a signed count of hundreds and the lower 16 bits, divided by 65535, a
    // fraction that takes the same sign. For 0x00018000 that is 100 * (1 + 32768/65535); for
    // 0xFFFF8000 the upper half is -1, giving about -150.000763. The divisor is 65535 and not
    // 65536, so 0x0000FFFF reaches exactly 100.0.
    const Case times[] = {
        {0x00030000u, 300.0},
        {0x00018000u, 100.0 * (1 + 32768.0 / 65535.0)},  // about 150.000763
        {0xFFFF8000u, -100.0 * (1 + 32768.0 / 65535.0)}, // the fraction takes the sign
        {0xFFFF0000u, -100.0},
        {0x0000FFFFu, 100.0},
        {0x00000000u, 0.0},
        {0x7FFF0000u, 3276700.0},
        {0x80000000u, -3276800.0},
    };
    Recorder r;
    for (const Case &c : times) {
        SCOPED_TRACE(c.clock);
        r.set_raw(c.clock, 0);
        EXPECT_DOUBLE_EQ(r.time(), c.time);
    }
    r.set_raw(0x00018000u, 0);
    // Pins the decimal value too, independent of the formula the table repeats.
    EXPECT_NEAR(r.time(), 150.000763, 1e-6);

    struct TempCase {
        std::uint16_t raw;
        double temp;
    };
    // The temperature is 0.12 * raw - 39.8: raw 500 gives 60 - 39.8 = 20.2, and the largest word
    // 65535 gives 7864.2 - 39.8 = 7824.4.
    const TempCase temps[] = {{0, -39.8}, {500, 20.2}, {332, 0.04}, {65535, 7824.4}};
    for (const TempCase &c : temps) {
        SCOPED_TRACE(c.raw);
        r.set_raw(0, c.raw);
        // A tolerance is needed because 332 * 0.12 = 39.84 nearly cancels against 39.8, which
        // leaves rounding noise in the small result.
        EXPECT_NEAR(r.temp(), c.temp, 1e-9);
    }
}

TEST(Reader, AccessorsDivideByGainButNotSn) {
    Recorder r;
    r.set_ped(5, 500.0);
    r.set_noise(5, 4.0);
    r.set_signal(5, 30.0);
    r.set_sn(5, 7.5);
    const double gains[] = {2.0, 0.5, 1.0};
    // The stored values are set once before the loop, so each gain must divide the original 500
    // and not the previous result: ped gives 250, then 1000, then 500. The ratio sn stays 7.5, and
    // channel 6 shows that a gain belongs to one channel.
    for (double g : gains) {
        SCOPED_TRACE(g);
        r.set_gain(5, g);
        EXPECT_EQ(r.get_gain(5), g);
        EXPECT_EQ(r.ped(5), 500.0 / g);
        EXPECT_EQ(r.noise(5), 4.0 / g);
        EXPECT_EQ(r.signal(5), 30.0 / g);
        EXPECT_EQ(r.sn(5), 7.5);
        EXPECT_EQ(r.ped(6), 0.0);
    }
    r.set_gain(5, 0.0);
    // The division has no guard: 500.0 / 0.0 is infinity in IEEE arithmetic, and it is passed on
    // to the caller.
    EXPECT_TRUE(std::isinf(r.ped(5)));
}

TEST(Reader, SetData) {
    StdoutCapture cap;
    Recorder r;
    std::vector<unsigned short> values(300);
    for (int i = 0; i < 300; ++i)
        values[i] = static_cast<unsigned short>(1000 + i);
    struct Case {
        int n;
        bool accepted;
    };
    // The order of the cases matters, since one reader serves them in turn. The accepted 0 sets
    // the channel count to 0 but leaves the 256 loaded values readable, and the refused counts
    // after it must change neither.
    const Case cases[] = {{3, true},    {256, true}, {0, true},
                          {257, false}, {-1, false}, {100000, false}};
    int nchan = r.nchan();
    std::vector<unsigned short> expect(256, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        cap.start();
        r.set_data(c.n, values.data());
        std::string out = cap.text();
        if (c.accepted) {
            EXPECT_EQ(out, "");
            nchan = c.n;
            for (int i = 0; i < c.n; ++i)
                expect[i] = values[i];
        } else {
            EXPECT_EQ(out, "set_data: " + std::to_string(c.n) +
                               " values refused, the count must be 0 to 256 with values given\n");
        }
        EXPECT_EQ(r.nchan(), nchan);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(r.data(i), expect[i]) << i;
    }
    cap.start();
    r.set_data(4, nullptr);
    EXPECT_EQ(cap.text(),
              "set_data: 4 values refused, the count must be 0 to 256 with values given\n");
    // Still 0 from the accepted empty load; the refused null pointer did not raise it to 4. The
    // next call shows that a null pointer is accepted when the count is 0.
    EXPECT_EQ(r.nchan(), 0);
    r.set_data(0, nullptr);
    EXPECT_EQ(r.nchan(), 0);
}

// Opens a run with one block ahead of the first event, one after each of the five events and one
// more at the end. That makes 1 + 5 + 1 = 7 blocks besides the events, the number the tests expect
// in calls after a full pass.
class WithRun : public testing::Test {
  protected:
    // Five events, blocks before, between and after them.
    void SetUp() override {
        StdoutCapture cap;
        ASSERT_TRUE(dir.ok());
        Bytes f = header8(1700000000, 1, text80("V2.0;1;2;3;4;count"));
        block(f, 0xCAFE0000u, {1, 2, 3});
        for (int e = 1; e <= 5; ++e) {
            event_block(f, e);
            block(f, 0xCAFE0003u, {static_cast<unsigned char>(e)});
        }
        block(f, 0xCAFE0004u, {});
        path = dir.file("run.orv");
        ASSERT_TRUE(write_file(path, f.b));
        cap.start();
        r.reset(new Recorder(path.c_str()));
        cap.text();
    }
    // Declared before the reader, so it is destroyed after it: members go in reverse order, and
    // the reader is gone while the folder object still exists.
    TempDir dir;
    std::string path;
    std::unique_ptr<Recorder> r;
};

TEST_F(WithRun, GetNeventsCountsFromHereAndRewinds) {
    StdoutCapture cap;
    cap.start();
    EXPECT_EQ(r->get_nevents(), 5);
    EXPECT_EQ(r->calls.size(), 7u); // the callbacks run while counting
    ASSERT_EQ(r->read_event(), 0);
    EXPECT_EQ(r->data(0), fixture_adc(1, 0));
    ASSERT_EQ(r->read_event(), 0);
    ASSERT_EQ(r->read_event(), 0);
    EXPECT_EQ(r->data(7), fixture_adc(3, 7));
    // Three events are behind the reader, so two remain to be counted. The count ends with a
    // rewind, which is why the next read delivers event 1 and not event 4.
    EXPECT_EQ(r->get_nevents(), 2);
    ASSERT_EQ(r->read_event(), 0);
    EXPECT_EQ(r->data(255), fixture_adc(1, 255));
    EXPECT_EQ(cap.text(), "");
}

TEST_F(WithRun, RewindAndResetData) {
    ASSERT_EQ(r->read_event(), 0);
    ASSERT_EQ(r->read_event(), 0);
    std::vector<unsigned char> header0 = r->chip_header(0);
    // Clears the channel values, the clock, the temperature and the event's value bytes, but keeps
    // the chip headers.
    r->reset_data();
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(r->data(c), 0);
    EXPECT_EQ(r->time(), 0.0);
    EXPECT_DOUBLE_EQ(r->temp(), -39.8);
    EXPECT_EQ(r->value(), std::vector<unsigned char>(8, 0));
    EXPECT_EQ(r->chip_header(0), header0);

    // The two reads above have already recorded callbacks; without clearing them the count of 1
    // below would not show what a single read after the rewind adds.
    r->calls.clear();
    r->rewind();
    ASSERT_EQ(r->read_event(), 0);
    EXPECT_EQ(r->data(9), fixture_adc(1, 9));
    ASSERT_EQ(r->calls.size(), 1u);
    EXPECT_EQ(r->calls[0].name, "new_file");
}

TEST_F(WithRun, CloseTwice) {
    StdoutCapture cap;
    r->close();
    EXPECT_FALSE(r->is_open());
    r->close();
    EXPECT_FALSE(r->is_open());
    cap.start();
    EXPECT_EQ(r->read_event(), -1);
    EXPECT_EQ(r->get_nevents(), 0);
    r->rewind();
    EXPECT_EQ(cap.text(), "");
    r.reset(); // the destructor after close releases nothing more
}

TEST_F(WithRun, GetAdcTimeTempValues) {
    StdoutCapture cap;
    const std::string banner = "==================================================\n"
                               "Saving ADC values...\n"
                               "==================================================\n";
    struct Case {
        int nchan;
        int max_events;
        int stored;
        std::size_t callbacks; // show how far reading went: one event past the last stored
    };
    // Callbacks show where reading stopped. With a maximum of 2, the blocks before event 1, after
    // event 1 and after event 2 are passed on the way to the unstored event 3, hence 3. With a
    // maximum of 5 the search for a sixth event runs to the end and meets all 7.
    const Case cases[] = {{256, 10, 5, 7}, {256, 5, 5, 7}, {256, 2, 2, 3}, {3, 4, 4, 5},
                          {300, 5, 5, 7},  {0, 3, 3, 4},   {256, 0, 0, 1}};
    const unsigned short kUntouched = 0xEEEE;
    for (const Case &c : cases) {
        SCOPED_TRACE("nchan " + std::to_string(c.nchan) + ", max " + std::to_string(c.max_events));
        std::vector<unsigned short> adc(3000, kUntouched);
        std::vector<double> times(20, -1.0), temps(20, -1.0);
        cap.start();
        r->calls.clear();
        r->get_ADC_time_temp_values(adc.data(), times.data(), temps.data(), c.nchan, c.max_events);
        EXPECT_EQ(cap.text(), banner);
        EXPECT_EQ(r->calls.size(), c.callbacks);
        std::size_t n = static_cast<std::size_t>(c.nchan);
        for (int e = 0; e < 20; ++e) {
            bool stored = e < c.stored;
            EXPECT_EQ(times[e], stored ? 100.0 * ((e + 1) + 32768.0 / 65535.0) : -1.0) << e;
            EXPECT_EQ(temps[e], stored ? 0.12 * (501 + e) - 39.8 : -1.0) << e;
        }
        for (std::size_t k = 0; k < adc.size(); ++k) {
            // Events lie one after another with a stride of nchan, not 256. With nchan 300, entry
            // 556 is event 1, channel 256, which the reader does not have, so 0 is expected there.
            // With nchan 0 no entry is written, and the test on n avoids a division by zero.
            std::size_t e = n ? k / n : 0, ch = n ? k % n : 0;
            unsigned short want = kUntouched;
            if (n && e < static_cast<std::size_t>(c.stored))
                want = ch < 256 ? fixture_adc(static_cast<int>(e) + 1, static_cast<int>(ch)) : 0;
            ASSERT_EQ(adc[k], want) << "entry " << k;
        }
        // Rewound: the next event is the first.
        ASSERT_EQ(r->read_event(), 0);
        EXPECT_EQ(r->data(1), fixture_adc(1, 1));
        // The check above consumed event 1, so the reader is sent back for the next case.
        r->rewind();
    }
    r->close();
    std::vector<unsigned short> adc(10, kUntouched);
    std::vector<double> times(2, -1.0), temps(2, -1.0);
    cap.start();
    r->get_ADC_time_temp_values(adc.data(), times.data(), temps.data(), 5, 2);
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(adc, std::vector<unsigned short>(10, kUntouched));
    EXPECT_EQ(times, std::vector<double>(2, -1.0));
}

} // namespace

// quindle-spy's window under an Xvfb of its own: keys sent to the window by another client
// (xdotool) step through the run, each event shown the generator's; q ends the program,
// which writes what it accumulated.

#include "OrvGen.h"
#include "SpyProcess.h"
#include "TempDir.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Drives the real quindle-spy binary on a virtual X display and compares what it prints with what
// the run generator reports. Each test writes a run into a temporary folder, starts the program
// there, reads its event lines from standard output, and sends keys by window id through xdotool.
// Reading a line after a key doubles as the wait for that key to take effect. Both tests skip when
// Xvfb or xdotool is missing.
const std::string kSpy = QUINDLE_BINARY_DIR "/quindle-spy";

bool have(const char *cmd) {
    return std::system(("command -v " + std::string(cmd) + " > /dev/null 2>&1").c_str()) == 0;
}

// Returns the command's standard output with its newlines, and an empty string when popen fails.
// The exit status is dropped, so callers judge by the text alone.
std::string shell(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char b[256];
        while (fgets(b, sizeof b, p))
            out += b;
        pclose(p);
    }
    return out;
}

// The upper 16 bits of the clock are a signed whole part, the lower 16 a fraction of 65535 that
// extends it away from zero. A clock of 0x00018000 gives 100 * (1 + 32768/65535), printed as
// 150.001; a temp of 500 gives 20.20.
std::string expected_line(long long n, const orvgen::EventTruth &t) {
    const int integral = static_cast<std::int16_t>(t.clock >> 16);
    const double frac = (t.clock & 0xFFFF) / 65535.0;
    const double time = 100.0 * (integral >= 0 ? integral + frac : integral - frac);
    char buf[160];
    std::snprintf(buf, sizeof buf, "event %lld time %.3f temp %.2f", n, time, 0.12 * t.temp - 39.8);
    return buf;
}

} // namespace

TEST(SpyWindow, KeysSentToTheWindowStepThroughTheRun) {
    if (!have("Xvfb") || !have("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing: keys not tested";
    Xvfb x("1280x1024x24");
    ASSERT_TRUE(x.ok());
    TempDir dir;
    std::vector<orvgen::EventTruth> events;
    orvgen::Config cfg;
    cfg.events = 2000;
    cfg.seed = 41;
    orvgen::write_run(dir.path() + "/run.orv", cfg, nullptr,
                      [&](const orvgen::EventTruth &e) { events.push_back(e); });
    const std::string display = "DISPLAY=" + x.display();
    SpyProcess spy({kSpy, "-P", "-o", "keys.root", "run.orv"}, dir.path(), {display});
    std::string l;
    ASSERT_TRUE(spy.line(l)) << spy.err();
    EXPECT_EQ(l.substr(0, l.find(" clusters")), expected_line(0, events[0]));
    const std::string env = "DISPLAY=" + x.display() + " ";
    const std::string id = shell(env + "xdotool search --name 'Quindle spy' | head -1");
    ASSERT_FALSE(id.empty()) << "no window";
    // The id still ends in the newline that head printed. Left in, it would end the shell command
    // before the key names.
    auto key = [&](const std::string &k) {
        ASSERT_EQ(
            std::system(
                (env + "xdotool key --window " + id.substr(0, id.size() - 1) + " " + k).c_str()),
            0);
    };
    // Spaces separate keystrokes, so "1 5 0 0 g" types a number and then jumps to event 1500. The
    // closing n checks that stepping goes on from the event jumped to, 7 to 8.
    struct Step {
        const char *keys;
        long long event;
    } steps[] = {
        {"n", 1}, {"Right", 2},        {"n", 3},        {"Left", 2},
        {"p", 1}, {"1 5 0 0 g", 1500}, {"7 Return", 7}, {"n", 8},
    };
    for (const Step &s : steps) {
        key(s.keys);
        ASSERT_TRUE(spy.line(l)) << "after " << s.keys << "; " << spy.err();
        EXPECT_EQ(l.substr(0, l.find(" clusters")), expected_line(s.event, events[s.event]))
            << "after " << s.keys;
    }
    key("q");
    EXPECT_EQ(spy.wait(), 0) << spy.err();
    EXPECT_EQ(spy.rest(), "");
    // Nine events are shown but 1 and 2 come up twice, so the distinct ones are 0, 1, 2, 3, 7, 8
    // and 1500: seven.
    EXPECT_NE(spy.err().find("histograms of 7 events written to keys.root"), std::string::npos)
        << spy.err();
}

// A followed run truncated under a program with a window: reported in the window's title and
// on standard error, the program still there with what it showed until the user ends it.
TEST(SpyWindow, ATruncatedRunIsReportedInTheWindowWhichStays) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing: not tested";
    Xvfb x("1280x1024x24");
    ASSERT_TRUE(x.ok());
    TempDir dir;
    orvgen::Config cfg;
    cfg.events = 400;
    orvgen::write_run(dir.path() + "/run.orv", cfg);
    SpyProcess spy({kSpy, "-f", "-P", "-n", "100", "-o", "t.root", "run.orv"}, dir.path(),
                   {"DISPLAY=" + x.display()});
    std::string l;
    // All 400 events are read before the file is cut, which fixes the count in the message
    // expected below.
    for (int n = 0; n < 400; ++n)
        ASSERT_TRUE(spy.line(l)) << n << ": " << spy.err();
    ASSERT_EQ(truncate((dir.path() + "/run.orv").c_str(), 5000), 0);
    const std::string env = "DISPLAY=" + x.display() + " ";
    std::string name;
    // The title changes at some moment after the truncation, so it is polled up to 100 times, 50
    // ms apart.
    for (int i = 0; i < 100 && name.find("truncated") == std::string::npos; ++i) {
        usleep(50000);
        name = shell(env + "xdotool search --name 'Quindle spy' getwindowname 2>/dev/null");
    }
    EXPECT_NE(name.find("Quindle spy: the run was truncated: stopped"), std::string::npos) << name;
    EXPECT_NE(spy.err().find("run.orv was truncated after 400 events"), std::string::npos)
        << spy.err();
    const std::string id = shell(env + "xdotool search --name 'Quindle spy' | head -1");
    ASSERT_FALSE(id.empty()) << "the window is gone";
    ASSERT_EQ(
        std::system((env + "xdotool key --window " + id.substr(0, id.size() - 1) + " q 2>/dev/null")
                        .c_str()),
        0);
    // Ending with q does not hide the truncation: the exit status is 3, not 0.
    EXPECT_EQ(spy.wait(), 3) << spy.err();
    EXPECT_EQ(spy.rest(), "");
}

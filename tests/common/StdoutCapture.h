#ifndef QUINDLE_TESTS_StdoutCapture
#define QUINDLE_TESTS_StdoutCapture

// Standard output captured between start() and text(). A failed ASSERT that leaves the scope
// early ends the capture too (GoogleTest allows one at a time) and shows what was caught on
// standard error, so that the failure message printed meanwhile is not lost.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

class StdoutCapture {
  public:
    StdoutCapture() = default;
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    ~StdoutCapture() {
        if (_on) std::cerr << testing::internal::GetCapturedStdout();
    }

    void start() {
        if (!_on) testing::internal::CaptureStdout();
        _on = true;
    }
    std::string text() {
        if (!_on) return std::string();
        _on = false;
        return testing::internal::GetCapturedStdout();
    }

  private:
    bool _on = false;
};

#endif

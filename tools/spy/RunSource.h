#ifndef QUINDLE_SPY_RunSource
#define QUINDLE_SPY_RunSource

// The run file seen as events numbered from 0, read one at a time from the library's reader:
// the next one, or any one by its number (the reader's place is noted every kMarkEvery
// events, so going back costs at most that many reads and nothing is kept per event). A run
// still being written is followed: an event not yet whole is "not yet", never an error.

#include "AsciiRoot.h"

#include <memory>
#include <string>
#include <vector>

class RunSource {
  public:
    static constexpr long long kMarkEvery = 1024;
    // The longest header there is: a run file shorter than this is not opened yet.
    static constexpr long long kHeaderBytes = 4192;

    enum Got { kEvent, kNotYet, kEnd };

    RunSource(std::string run, std::string pedestals, std::string gain, std::string mask);

    // Opens the run once its header is there: false with an empty error while it is not
    // (a followed run just created), false with the reason when it cannot be.
    bool open(std::string &error);
    bool is_open() const { return _reader != nullptr; }
    AsciiRoot &reader() { return *_reader; }
    const std::string &run() const { return _run; }
    bool has_pedestals() const { return !_pedestals.empty(); }

    // Pedestals and noise from the run's first n events, once the run holds them (kNotYet
    // before; with follow false a shorter run is taken as it is). Leaves the reader at
    // event 0.
    Got compute_pedestals(int n, bool follow);

    // Reads the next event: its number is next() before the call.
    Got read_next();
    // Reads event n; kNotYet when the run does not hold it yet (the place is kept).
    Got read_at(long long n);
    // The number of the event the next read_next() reads.
    long long next() const { return _next; }
    // Events found so far (read in order from the start at least once).
    long long found() const { return _found; }

    // What became of the file, as the reader tells it; kNone while it is the run.
    AsciiRoot::FileChange change() {
        return _reader ? _reader->file_change() : AsciiRoot::FileChange::kNone;
    }

  private:
    std::string _run, _pedestals, _gain, _mask;
    std::unique_ptr<AsciiRoot> _reader;
    std::vector<long long> _marks; // offset of event k * kMarkEvery
    long long _next = 0;
    long long _found = 0;
};

#endif

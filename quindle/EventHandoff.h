#ifndef QUINDLE_EventHandoff
#define QUINDLE_EventHandoff

// The events a reading thread hands, in batches and in the order read, to a few consumers: each
// on a thread of its own (so that filling the histograms, filling the trees and reading
// overlap) or, single-threaded, one after the other on the reader's thread whenever a batch is
// full. Either way each consumer sees every event once and in order, so what it computes does
// not depend on the choice. Consumers share nothing but the events.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quindle {

struct EventRecord {
    uint16_t adc[256];
    double time;
    double temp;
};

class EventHandoff {
  public:
    // events[0..n) are the events numbered first, first + 1, ...
    using Consumer = std::function<void(const EventRecord *events, size_t n, long long first)>;
    EventHandoff(std::vector<Consumer> consumers, bool threaded);
    ~EventHandoff();
    EventHandoff(const EventHandoff &) = delete;
    EventHandoff &operator=(const EventHandoff &) = delete;

    // The record of the next event, to be filled before the following call.
    EventRecord &Next() {
        if (fFill == kBatch) Hand();
        return fCurrent->events[fFill++];
    }
    // Hands over what is left and returns once every consumer has seen every event.
    void Finish();

  private:
    static constexpr size_t kBatch = 512; // about 270 KB
    static constexpr size_t kSlots = 4;   // with threads
    struct Batch {
        EventRecord events[kBatch];
        size_t n = 0;
        long long first = 0;
    };
    void Hand();
    void Run(size_t consumer);
    size_t LeastDone() const;

    std::vector<Consumer> fConsumers;
    std::vector<std::unique_ptr<Batch>> fSlots; // a ring: the reader fills, the consumers empty
    Batch *fCurrent = nullptr;
    size_t fFill = 0;
    long long fNextFirst = 0;
    // Shared with the consumer threads, under fMutex.
    std::mutex fMutex;
    std::condition_variable fChanged;
    size_t fHanded = 0;        // batches handed over, ever
    std::vector<size_t> fDone; // batches each consumer is done with, ever
    bool fClosing = false;
    std::vector<std::thread> fThreads;
};

} // namespace quindle

#endif

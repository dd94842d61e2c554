#ifndef QUINDLE_EventHandoff
#define QUINDLE_EventHandoff

// The events a reading thread hands, in batches and in the order read, to one consumer: on a
// thread of its own (so that filling the histograms overlaps reading and filling the trees) or,
// single-threaded, on the reader's thread whenever a batch is full. Either way the consumer
// sees every event once and in order, so what it computes does not depend on the choice.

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
};

class EventHandoff {
  public:
    // events[0..n) are the events numbered first, first + 1, ...
    using Consumer = std::function<void(const EventRecord *events, size_t n, long long first)>;
    EventHandoff(Consumer consumer, bool threaded);
    ~EventHandoff();
    EventHandoff(const EventHandoff &) = delete;
    EventHandoff &operator=(const EventHandoff &) = delete;

    // The record of the next event, to be filled before the following call.
    EventRecord &Next() {
        if (fFill == kBatch) Hand();
        return fCurrent->events[fFill++];
    }
    // Hands over what is left and returns once the consumer has seen every event.
    void Finish();

  private:
    static constexpr size_t kBatch = 512; // about 270 KB
    static constexpr size_t kSlots = 4;
    struct Batch {
        EventRecord events[kBatch];
        size_t n = 0;
        long long first = 0;
    };
    void Hand();
    void Run();

    Consumer fConsumer;
    std::vector<std::unique_ptr<Batch>> fSlots; // a ring: the reader fills, the consumer empties
    Batch *fCurrent = nullptr;
    size_t fFill = 0;
    long long fNextFirst = 0;
    // Shared with the consumer thread, under fMutex.
    std::mutex fMutex;
    std::condition_variable fChanged;
    size_t fHanded = 0, fDone = 0; // batches handed over and batches consumed, ever
    bool fClosing = false;
    std::thread fThread;
};

} // namespace quindle

#endif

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
    EventRecord &next() {
        if (_fill == kBatch) hand();
        return _current->events[_fill++];
    }
    // Hands over what is left and returns once every consumer has seen every event.
    void finish();

  private:
    static constexpr size_t kBatch = 512; // about 270 KB
    static constexpr size_t kSlots = 4;   // with threads
    struct Batch {
        EventRecord events[kBatch];
        size_t n = 0;
        long long first = 0;
    };
    void hand();
    void run(size_t consumer);
    size_t least_done() const;

    std::vector<Consumer> _consumers;
    std::vector<std::unique_ptr<Batch>> _slots; // a ring: the reader fills, the consumers empty
    Batch *_current = nullptr;
    size_t _fill = 0;
    long long _next_first = 0;
    // Shared with the consumer threads, under _mutex.
    std::mutex _mutex;
    std::condition_variable _changed;
    size_t _handed = 0;        // batches handed over, ever
    std::vector<size_t> _done; // batches each consumer is done with, ever
    bool _closing = false;
    bool _reader_waiting = false; // for a slot to come free
    size_t _consumers_waiting = 0; // for a batch
    std::vector<std::thread> _threads;
};

} // namespace quindle

#endif

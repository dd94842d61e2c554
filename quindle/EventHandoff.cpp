#include "EventHandoff.h"

#include <algorithm>

namespace quindle {

EventHandoff::EventHandoff(std::vector<Consumer> consumers, bool threaded)
    : _consumers(std::move(consumers)), _done(_consumers.size(), 0) {
    _slots.resize(threaded ? kSlots : 1);
    for (auto &s : _slots)
        s.reset(new Batch);
    _current = _slots[0].get();
    if (threaded)
        for (size_t c = 0; c < _consumers.size(); ++c)
            _threads.emplace_back(&EventHandoff::run, this, c);
}

EventHandoff::~EventHandoff() {
    finish();
}

size_t EventHandoff::least_done() const {
    return _done.empty() ? _handed : *std::min_element(_done.begin(), _done.end());
}

void EventHandoff::hand() {
    _current->n = _fill;
    _current->first = _next_first;
    _next_first += static_cast<long long>(_fill);
    _fill = 0;
    if (_threads.empty()) {
        for (const Consumer &c : _consumers)
            c(_current->events, _current->n, _current->first);
        return;
    }
    std::unique_lock<std::mutex> lock(_mutex);
    ++_handed;
    // Only a consumer waiting for this batch needs waking; a busy one finds it when done.
    if (_consumers_waiting) _changed.notify_all();
    // The next slot is free once every consumer is done with what it held.
    if (_handed - least_done() >= _slots.size()) {
        _reader_waiting = true;
        _changed.wait(lock, [&] { return _handed - least_done() < _slots.size(); });
        _reader_waiting = false;
    }
    _current = _slots[_handed % _slots.size()].get();
}

void EventHandoff::run(size_t consumer) {
    for (size_t next = 0;; ++next) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            if (_handed <= next && !_closing) {
                ++_consumers_waiting;
                _changed.wait(lock, [&] { return _handed > next || _closing; });
                --_consumers_waiting;
            }
            if (_handed <= next) return;
        }
        const Batch &b = *_slots[next % _slots.size()];
        _consumers[consumer](b.events, b.n, b.first);
        std::lock_guard<std::mutex> lock(_mutex);
        ++_done[consumer];
        if (_reader_waiting) _changed.notify_all();
    }
}

void EventHandoff::finish() {
    if (_fill) hand();
    if (_threads.empty()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _closing = true;
        _changed.notify_all();
    }
    for (std::thread &t : _threads)
        t.join();
    _threads.clear();
}

} // namespace quindle

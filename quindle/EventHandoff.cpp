#include "EventHandoff.h"

#include <algorithm>

namespace quindle {

EventHandoff::EventHandoff(std::vector<Consumer> consumers, bool threaded)
    : fConsumers(std::move(consumers)), fDone(fConsumers.size(), 0) {
    fSlots.resize(threaded ? kSlots : 1);
    for (auto &s : fSlots)
        s.reset(new Batch);
    fCurrent = fSlots[0].get();
    if (threaded)
        for (size_t c = 0; c < fConsumers.size(); ++c)
            fThreads.emplace_back(&EventHandoff::Run, this, c);
}

EventHandoff::~EventHandoff() {
    Finish();
}

size_t EventHandoff::LeastDone() const {
    return fDone.empty() ? fHanded : *std::min_element(fDone.begin(), fDone.end());
}

void EventHandoff::Hand() {
    fCurrent->n = fFill;
    fCurrent->first = fNextFirst;
    fNextFirst += static_cast<long long>(fFill);
    fFill = 0;
    if (fThreads.empty()) {
        for (const Consumer &c : fConsumers)
            c(fCurrent->events, fCurrent->n, fCurrent->first);
        return;
    }
    std::unique_lock<std::mutex> lock(fMutex);
    ++fHanded;
    fChanged.notify_all();
    // The next slot is free once every consumer is done with what it held.
    fChanged.wait(lock, [&] { return fHanded - LeastDone() < fSlots.size(); });
    fCurrent = fSlots[fHanded % fSlots.size()].get();
}

void EventHandoff::Run(size_t consumer) {
    for (size_t next = 0;; ++next) {
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fChanged.wait(lock, [&] { return fHanded > next || fClosing; });
            if (fHanded <= next) return;
        }
        const Batch &b = *fSlots[next % fSlots.size()];
        fConsumers[consumer](b.events, b.n, b.first);
        std::lock_guard<std::mutex> lock(fMutex);
        ++fDone[consumer];
        fChanged.notify_all();
    }
}

void EventHandoff::Finish() {
    if (fFill) Hand();
    if (fThreads.empty()) return;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fClosing = true;
        fChanged.notify_all();
    }
    for (std::thread &t : fThreads)
        t.join();
    fThreads.clear();
}

} // namespace quindle

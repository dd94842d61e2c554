#include "EventHandoff.h"

namespace quindle {

EventHandoff::EventHandoff(Consumer consumer, bool threaded) : fConsumer(std::move(consumer)) {
    fSlots.resize(threaded ? kSlots : 1);
    for (auto &s : fSlots)
        s.reset(new Batch);
    fCurrent = fSlots[0].get();
    if (threaded) fThread = std::thread(&EventHandoff::Run, this);
}

EventHandoff::~EventHandoff() {
    Finish();
}

void EventHandoff::Hand() {
    fCurrent->n = fFill;
    fCurrent->first = fNextFirst;
    fNextFirst += static_cast<long long>(fFill);
    fFill = 0;
    if (!fThread.joinable()) {
        if (fCurrent->n) fConsumer(fCurrent->events, fCurrent->n, fCurrent->first);
        return;
    }
    std::unique_lock<std::mutex> lock(fMutex);
    ++fHanded;
    fChanged.notify_all();
    // The next slot is free once the consumer is done with what it held.
    fChanged.wait(lock, [&] { return fHanded - fDone < fSlots.size(); });
    fCurrent = fSlots[fHanded % fSlots.size()].get();
}

void EventHandoff::Run() {
    for (size_t next = 0;; ++next) {
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fChanged.wait(lock, [&] { return fHanded > next || fClosing; });
            if (fHanded <= next) return;
        }
        const Batch &b = *fSlots[next % fSlots.size()];
        if (b.n) fConsumer(b.events, b.n, b.first);
        std::lock_guard<std::mutex> lock(fMutex);
        ++fDone;
        fChanged.notify_all();
    }
}

void EventHandoff::Finish() {
    if (fFill) Hand();
    if (!fThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fClosing = true;
        fChanged.notify_all();
    }
    fThread.join();
}

} // namespace quindle

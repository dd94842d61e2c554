#include "store/RecordQueue.h"

#include "store/Compression.h"

#include <algorithm>

namespace rootlite {

RecordQueue::RecordQueue(int workers, int settings, size_t slots, size_t slotBytes)
    : fSlots(slots), fWakeAt(std::max<uint64_t>(1, std::min<uint64_t>(kWakeBatch, slots / 2))) {
    for (Job &j : fSlots) {
        j.payload.reserve(slotBytes);
        j.zipped.reserve(slotBytes);
    }
    // Made here rather than in the threads, so that all the queue's memory is taken at once.
    for (int i = 0; i < workers; ++i)
        fCompressors.push_back(MakeCompressor(settings));
    for (int i = 0; i < workers; ++i)
        fThreads.emplace_back([this, i] { Work(fCompressors[i].get()); });
}

RecordQueue::~RecordQueue() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    fWork.notify_all();
    for (std::thread &t : fThreads)
        t.join();
}

bool RecordQueue::Full() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSubmitted - fReleased == fSlots.size();
}

bool RecordQueue::Empty() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSubmitted == fReleased;
}

RecordQueue::Job &RecordQueue::Next() {
    // Only the submitting thread moves fSubmitted, so it may be read here without the lock.
    return fSlots[fSubmitted % fSlots.size()];
}

void RecordQueue::Submit() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fSlots[fSubmitted % fSlots.size()].ready = false;
        ++fSubmitted;
        // A busy worker takes the record when it comes back for more; an idle one is woken once
        // a few records wait, so that one wake-up serves several (the committer wakes one too
        // before it waits for a record nobody took).
        if (fIdle == 0 || fSubmitted - fTaken < fWakeAt) return;
    }
    fWork.notify_one();
}

RecordQueue::Job *RecordQueue::Oldest(bool wait) {
    std::unique_lock<std::mutex> lock(fMutex);
    if (fReleased == fSubmitted) return nullptr;
    Job &j = fSlots[fReleased % fSlots.size()];
    if (wait && !j.ready) {
        if (fIdle > 0 && fTaken < fSubmitted) fWork.notify_all();
        fReady.wait(lock, [&] { return j.ready; });
    }
    return j.ready ? &j : nullptr;
}

void RecordQueue::Release() {
    std::lock_guard<std::mutex> lock(fMutex);
    ++fReleased;
}

void RecordQueue::Compress(Job &job, Compressor *c) {
    job.shrank = false;
    const size_t n = job.payload.size();
    const RecordOptions &o = job.opt;
    if (!c || !o.compress || n == 0 || (o.objectRule && n <= 256)) return;
    job.zipped.resize_uninit(n);
    const size_t got = CompressInto(job.payload.data(), n, *c, job.zipped.data(), n);
    job.shrank = got > 0 && got < n;
    job.zipped.resize_uninit(job.shrank ? got : 0);
}

void RecordQueue::Work(Compressor *c) {
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;) {
        if (!fStop && fTaken == fSubmitted) {
            ++fIdle;
            fWork.wait(lock, [&] { return fStop || fTaken < fSubmitted; });
            --fIdle;
        }
        if (fTaken == fSubmitted) return; // stopping with nothing left
        const uint64_t number = fTaken++;
        Job &j = fSlots[number % fSlots.size()];
        lock.unlock();
        Compress(j, c);
        lock.lock();
        j.ready = true;
        // The committer waits for the oldest record only; the others it finds ready later.
        if (number == fReleased) fReady.notify_all();
    }
}

} // namespace rootlite

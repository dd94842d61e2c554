#ifndef ROOTLITE_STORE_RECORDQUEUE_H
#define ROOTLITE_STORE_RECORDQUEUE_H

// Records compressed by worker threads and handed back in submission order, so that the file
// holds the same bytes whatever the number of workers.
//
// A fixed ring of slots bounds the memory: each slot keeps its two buffers from one record to
// the next, and a submitter swaps its payload buffer with the slot's (no copy, no allocation
// once the buffers have grown to the records' size). Only the thread that submits commits.

#include "store/Compression.h"
#include "store/Record.h"
#include "io/ByteBuf.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rootlite {

class RecordQueue {
  public:
    // Called on the submitting thread once the record is on file (ok) or could not be written.
    using Done = void (*)(void *ctx, int64_t tag, const TKey &key, bool ok);

    struct Job {
        KeyHeader key; // class, name, title, cycle and directory; the rest when written
        RecordOptions opt;
        ByteBuf payload;   // uncompressed
        ByteBuf zipped;    // framed compressed blocks, when they shrink the payload
        bool shrank = false;
        Done done = nullptr;
        void *ctx = nullptr;
        int64_t tag = 0;
        bool ready = false; // guarded by the queue's mutex
    };

    // workers >= 1 threads, each with its own compressor for these settings.
    RecordQueue(int workers, int settings, size_t slots, size_t slotBytes);
    ~RecordQueue();
    RecordQueue(const RecordQueue &) = delete;
    RecordQueue &operator=(const RecordQueue &) = delete;

    bool Full() const;
    bool Empty() const;
    // The slot for the next record; only when !Full().
    Job &Next();
    // Hands the slot returned by Next() to the workers.
    void Submit();
    // The oldest record once compressed (waiting for it if wait), or null.
    Job *Oldest(bool wait);
    // Frees the oldest slot.
    void Release();
    int Workers() const { return static_cast<int>(fThreads.size()); }

  private:
    void Work(Compressor *c);
    static void Compress(Job &job, Compressor *c);

    std::vector<Job> fSlots;
    uint64_t fSubmitted = 0, fTaken = 0, fReleased = 0; // guarded by fMutex
    int fIdle = 0;                                       // workers waiting for a record, too
    static constexpr uint64_t kWakeBatch = 4;
    const uint64_t fWakeAt; // records waiting before an idle worker is woken
    bool fStop = false;
    mutable std::mutex fMutex;
    std::condition_variable fWork, fReady;
    std::vector<std::unique_ptr<Compressor>> fCompressors;
    std::vector<std::thread> fThreads;
};

} // namespace rootlite

#endif

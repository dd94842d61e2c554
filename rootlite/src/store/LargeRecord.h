#ifndef ROOTLITE_STORE_LARGERECORD_H
#define ROOTLITE_STORE_LARGERECORD_H

// Payloads of more than one compression block (the conversion's 162 MB TH2D).
//
// Each block is compressed on its own (Compression.h), so blocks can be made on several threads
// and handed to the file in order: the bytes are those of one thread, whatever the number.
// Blocks are read from the payload in place (WBuffer::CopyRange): an all-zero block is never
// copied; it and a mostly empty one (at most one 8-byte word in kMostOfOne not zero) go to
// zlib in small pieces; only a dense block is staged, in one of at most kMaxStaged buffers of one block
// each, for the file's compressor.
//
// An object written again unchanged (a conversion writes its histograms with Write() and
// again with TFile::Write()) is not compressed again. The blocks of the last writes are kept;
// a kept block is reused only after comparing every byte of the new block with the bytes it
// was made from, so a reused block always holds exactly what compressing the new bytes would
// give (compression is a function of the bytes and the settings). Those bytes are kept as
// their non-zero 8-byte words when few (a histogram's block is mostly empty), else they are
// found again by inflating the kept block.

#include "store/Compression.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rootlite {

class WBuffer;

// A block's bytes as its non-zero 8-byte words (the last padded with zeros), in order.
struct BlockWords {
    static constexpr size_t kMostOfOne = 16; // at most one word in 16 is kept
    std::vector<uint32_t> at;
    std::vector<uint64_t> value;
};

class LargeRecords {
  public:
    using Sink = std::function<bool(const uint8_t *, size_t)>;
    // Staged blocks at a time, each 16 MiB while a large object is written. Two let the blocks
    // of a histogram's filled rows compress side by side (bench/hist2d), for 16 MiB more at the
    // peak.
    static constexpr int kMaxStaged = 2;
    // Objects whose blocks are kept.
    static constexpr size_t kKeptObjects = 4;
    // Bytes of non-zero words kept per object.
    static constexpr size_t kKeptWordBytes = 8u << 20;

    explicit LargeRecords(int settings);
    ~LargeRecords();
    LargeRecords(const LargeRecords &) = delete;
    LargeRecords &operator=(const LargeRecords &) = delete;

    int Settings() const { return fSettings; }
    // Compresses payload's blocks on workers threads (none: on this one) and hands the framed
    // blocks to sink in order. False, with sink possibly called already, when a block does not
    // shrink or sink fails. id names the object whose earlier blocks may be reused.
    bool Compress(const std::string &id, const WBuffer &payload, int workers, const Sink &sink);

    // Blocks of the last Compress: compressed, reused from an earlier write, all zero.
    struct Counts {
        size_t compressed = 0, reused = 0, zero = 0;
    };
    Counts LastCounts() const { return fCounts; }

  private:
    struct Block {
        bool zero = false;
        std::shared_ptr<const std::vector<uint8_t>> framed; // header and data; null: no shrink
        std::shared_ptr<const BlockWords> words;            // the bytes it holds, when sparse
        bool reused = false;
    };
    struct Kept {
        std::string id;
        uint64_t length = 0;
        std::vector<Block> blocks;
    };
    class Job;

    std::shared_ptr<const std::vector<uint8_t>> ZeroBlock(size_t n); // made once per size
    const uint8_t *Zeros();       // a block's worth, read only
    const uint8_t *ZerosLocked(); // the same, under fZeroMutex
    const Kept *Find(const std::string &id, uint64_t length) const;
    void Keep(const std::string &id, uint64_t length, const std::vector<Block> &blocks);

    int fSettings;
    std::unique_ptr<Compressor> fCompressor; // for this thread
    uint8_t *fZeros = nullptr;               // one block of zeros, never written to
    std::mutex fZeroMutex;
    std::vector<std::pair<size_t, std::shared_ptr<const std::vector<uint8_t>>>> fZeroBlocks;
    std::vector<Kept> fKept; // oldest first
    Counts fCounts;
};

// Whether the framed zlib block inflates to exactly the n bytes of payload from position from.
bool BlockHolds(const std::vector<uint8_t> &framed, const WBuffer &payload, uint64_t from, size_t n);
// The payload's n bytes from position from as words (null when more than one word in
// kMostOfOne is not zero), and whether those bytes are exactly w.
std::shared_ptr<const BlockWords> WordsIn(const WBuffer &payload, uint64_t from, size_t n);
bool WordsHold(const BlockWords &w, const WBuffer &payload, uint64_t from, size_t n);

} // namespace rootlite

#endif

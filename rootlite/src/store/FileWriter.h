#ifndef ROOTLITE_STORE_FILEWRITER_H
#define ROOTLITE_STORE_FILEWRITER_H

// The disk engine behind a file open for writing: records appended at the file's end through
// a write-behind buffer, baskets compressed by worker threads and committed in the order they
// were submitted, payloads of several blocks through the large-record cache. TFile owns one
// while it writes and keeps the file's own records (header, directories, keys lists) itself.

#include "RtypesCore.h"
#include "io/ByteBuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TKey;

namespace rootlite {

class Compressor;
class LargeRecords;
class RecordQueue;
class WBuffer;
struct RecordOptions;
namespace testing {
struct WriterProbe; // the tests' view of the engine (tests/compression)
}

class FileWriter {
  public:
    // Writes into fd, which stays the caller's; name is for messages. end and writeError are
    // the file's: records go at end, which grows with them, and a failed write sets
    // writeError, after which nothing more is written.
    FileWriter(int fd, const std::string &name, Long64_t &end, bool &writeError, int settings,
               int workers);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // New compression settings (100 * algorithm + level) for the records from now on; the
    // records already submitted are written first.
    void SetCompression(int settings);
    int Workers() const { return fWorkers; }

    // The key length a record with this key would have if allocated now.
    int KeyLength(const TKey &key, const RecordOptions &opt) const;
    // Appends one record: the key, then the payload, compressed where that helps. Fills the
    // key's record fields (seek, sizes, version, date).
    bool WriteRecord(TKey &key, const WBuffer &payload, const RecordOptions &opt);
    // The same for a payload already in one piece.
    bool WriteRecord(TKey &key, const uint8_t *payload, size_t len, const RecordOptions &opt);
    // Appends a record whose key has the 64-bit form (baskets), compressed by a worker thread
    // when there are workers. The payload's bytes are taken (payload gets a buffer of the
    // same kind back, emptied). done runs on this thread once the record is on file, with the
    // key's record fields filled; records reach the file in the order they were submitted.
    using RecordDone = void (*)(void *ctx, int64_t tag, const TKey &key, bool ok);
    bool SubmitRecord(const TKey &key, const RecordOptions &opt, ByteBuf &payload,
                      RecordDone done, void *ctx, int64_t tag);
    // Writes every submitted record; afterwards all their done calls have run.
    void DrainRecords();
    // The same, then the workers stop and the large-record cache goes (a file's closing
    // records are written on this thread).
    void Settle();
    // Appends a whole record as it is stored (key and payload, already compressed) at the
    // file's end once the queue is drained: its key must name that place (records copied from
    // another file, TreeMerge.cpp).
    bool AppendStoredRecord(const uint8_t *record, size_t len);

    // Writes len bytes at offset: appends are gathered in the write-behind buffer, anything
    // else goes to the file at once (after the buffer).
    bool WriteAt(Long64_t offset, const void *data, size_t len);
    // The write-behind buffer onto the file.
    bool Flush();
    // Writes straight to the file, past the buffer.
    bool WriteDirect(Long64_t offset, const void *data, size_t len);

  private:
    friend struct testing::WriterProbe;
    // Room for len bytes to be written at offset, in the write-behind buffer, or null; the
    // bytes placed there are the file's once Appended(n) says how many.
    uint8_t *AppendRoom(Long64_t offset, size_t len);
    void Appended(size_t n) { fOutSize += n; }
    bool WriteKeyAt(const TKey &key, const RecordOptions &opt);
    bool CommitOldest(bool wait);

    int fD;
    std::string fName;
    Long64_t &fEND;
    bool &fWriteError;
    int fSettings;
    int fWorkers;
    static constexpr size_t kWriteBehind = 1 << 20;
    std::unique_ptr<uint8_t[]> fOut; // write-behind buffer for appends, never zero-filled
    size_t fOutSize = 0;
    Long64_t fOutStart = 0;
    std::vector<uint8_t> fZipped; // compressed payload, reused
    std::unique_ptr<Compressor> fCompressor;
    std::unique_ptr<RecordQueue> fQueue; // started by the first submitted record
    std::unique_ptr<LargeRecords> fLarge; // blocks of large objects, kept for rewrites
};

} // namespace rootlite

#endif

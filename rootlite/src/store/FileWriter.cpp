/*
 * Appends records, each a key header with its payload, at fEND and moves fEND past a record once
 * its writes have succeeded. WriteRecord does this within the call, while SubmitRecord can queue
 * payloads for compression and CommitOldest later gives them their offsets, oldest first. Both go
 * through WriteAt, which gathers adjoining small pieces in fOut and sends large ones to
 * WriteDirect. The other appending methods drain the queue first, since fEND is not final while
 * records wait. A failed pwrite sets fWriteError, after which further writes are refused.
 */
#include "store/FileWriter.h"

#include "TDatime.h"
#include "TError.h"
#include "TKey.h"
#include "io/Buffer.h"
#include "io/ClassVersions.h"
#include "store/BigFileThreshold.h"
#include "store/Compression.h"
#include "store/LargeRecord.h"
#include "store/Record.h"
#include "store/RecordQueue.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace rootlite {

// A setting of level 0, such as 100 (100 % 100 = 0), gives a null fCompressor, and records are
// then stored uncompressed.
FileWriter::FileWriter(int fd, const std::string &name, Long64_t &end, bool &writeError,
                       int settings, int workers)
    : fD(fd), fName(name), fEND(end), fWriteError(writeError), fSettings(settings),
      fWorkers(workers), fOut(new uint8_t[kWriteBehind]), fCompressor(MakeCompressor(settings)) {}

// Writes nothing itself: Settle and then Flush must come first, or queued records and the bytes
// still in fOut are lost.
FileWriter::~FileWriter() = default;

void FileWriter::Settle() {
    DrainRecords();
    fQueue.reset();
    fLarge.reset();
}

void FileWriter::SetCompression(int settings) {
    Settle(); // the workers and the cache are for the old setting
    fSettings = settings;
    fCompressor = MakeCompressor(settings);
}

// Leaves the caller's payload empty on every path. done runs inside this call when the record is
// written directly, otherwise from CommitOldest, so true for a queued record means accepted, not
// written. If fWriteError is already set, done is not called.
bool FileWriter::SubmitRecord(const TKey &key, const RecordOptions &opt, ByteBuf &payload,
                              RecordDone done, void *ctx, int64_t tag) {
    if (fWriteError) {
        payload.clear();
        return false;
    }
    // Only alwaysBig records can wait: their key length is fixed in advance, while that of others
    // depends on where fEND stands when they are written.
    if (fWorkers <= 0 || !fCompressor || !opt.alwaysBig) {
        TKey k(key.GetName(), key.GetTitle(), key.GetClassName(), key.GetCycle(),
               key.GetSeekPdir());
        const bool ok = WriteRecord(k, payload.data(), payload.size(), opt);
        payload.clear();
        done(ctx, tag, k, ok);
        return ok;
    }
    if (!fQueue) {
        // Two records in flight per worker keep them busy while the oldest is committed.
        constexpr size_t kSlotBytes = 64 * 1024;
        fQueue.reset(new RecordQueue(fWorkers, fSettings, 2 * static_cast<size_t>(fWorkers) + 2,
                                     kSlotBytes));
    }
    // Commits what is already finished without blocking; only a full queue makes the caller wait.
    while (CommitOldest(false)) {
    }
    while (fQueue->Full())
        CommitOldest(true);
    RecordQueue::Job &j = fQueue->Next();
    j.key = KeyRecord::Header(key);
    j.opt = opt;
    j.payload.swap(payload);
    payload.clear();
    j.done = done;
    j.ctx = ctx;
    j.tag = tag;
    fQueue->Submit();
    return !fWriteError;
}

// Returns whether a record was taken, not whether it was written: a failed one is released and
// reported too, so DrainRecords still ends. With fEND 1000, keylen 80 and 32000 payload bytes
// zipped to 9000, fNbytes is 9080, fObjlen stays 32000 and fEND becomes 10080.
bool FileWriter::CommitOldest(bool wait) {
    RecordQueue::Job *j = fQueue ? fQueue->Oldest(wait) : nullptr;
    if (!j) return false;
    TKey key;
    KeyRecord::Assign(key, j->key);
    const auto keylen = static_cast<Short_t>(KeyHeaderLength(key, j->opt.extra.size(), true));
    const Long64_t seek = fEND;
    KeyRecord::Place(key, static_cast<Version_t>(versions::TKey + 1000), keylen, seek,
                     static_cast<Int_t>(j->payload.size()), TDatime().Get());
    const ByteBuf &stored = j->shrank ? j->zipped : j->payload;
    KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + stored.size()));
    bool ok = !fWriteError && WriteKeyAt(key, j->opt) &&
              WriteAt(seek + keylen, stored.data(), stored.size());
    if (ok) fEND = seek + key.GetNbytes();
    // Copied out first, because the job must not be touched once Release has given its slot back.
    const RecordDone done = j->done;
    void *ctx = j->ctx;
    const int64_t tag = j->tag;
    fQueue->Release();
    done(ctx, tag, key, ok);
    return true;
}

void FileWriter::DrainRecords() {
    while (fQueue && !fQueue->Empty())
        CommitOldest(true);
}

bool FileWriter::AppendStoredRecord(const uint8_t *record, size_t len) {
    DrainRecords();
    if (fWriteError || !WriteAt(fEND, record, len)) return false;
    fEND += static_cast<Long64_t>(len);
    return true;
}

// The 64-bit form is 8 bytes longer (34 fixed bytes against 26), so the answer for a record
// without alwaysBig holds only until fEND passes the threshold.
int FileWriter::KeyLength(const TKey &key, const RecordOptions &opt) const {
    return KeyHeaderLength(key, opt.extra.size(), opt.alwaysBig || fEND > gBigFileThreshold);
}

bool FileWriter::WriteKeyAt(const TKey &key, const RecordOptions &opt) {
    WBuffer header;
    WriteKeyHeader(header, key, opt.extra);
    const auto bytes = header.Flatten();
    return WriteAt(key.GetSeekKey(), bytes.data(), bytes.size());
}

bool FileWriter::Flush() {
    if (fOutSize == 0) return !fWriteError;
    const bool ok = WriteDirect(fOutStart, fOut.get(), fOutSize);
    // Emptied after a failure too; a failed pwrite is remembered in fWriteError, not by keeping
    // the bytes.
    fOutSize = 0;
    return ok;
}

bool FileWriter::WriteDirect(Long64_t offset, const void *data, size_t len) {
    if (fWriteError || fD < 0) return false;
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fD, p + done, len - done, offset + static_cast<Long64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // pwrite may take only part of the data, so the loop goes on from done; a result of 0
        // counts as failure, or the loop might never end.
        if (n <= 0) {
            SysError("TFile::WriteBuffer",
                     "error writing all requested bytes to file %s, wrote %zu of %zu",
                     fName.c_str(), done, len);
            fWriteError = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// True may mean only that the bytes are in fOut; they reach the file at a later Flush. Large
// pieces flush first, so that writes keep their order.
bool FileWriter::WriteAt(Long64_t offset, const void *data, size_t len) {
    if (fWriteError || fD < 0) return false;
    if (len >= kWriteBehind) return Flush() && WriteDirect(offset, data, len);
    uint8_t *room = AppendRoom(offset, len);
    if (!room) return false;
    if (len) std::memcpy(room, data, len);
    Appended(len);
    return true;
}

// Reserves nothing: until Appended counts the bytes, asking again for the same offset gives the
// same place. With fOutStart 1000 and fOutSize 200, only offset 1200 continues the buffer; another
// offset flushes it and starts anew.
uint8_t *FileWriter::AppendRoom(Long64_t offset, size_t len) {
    if (fWriteError || fD < 0 || len > kWriteBehind) return nullptr;
    if (fOutSize > 0 && offset == fOutStart + static_cast<Long64_t>(fOutSize) &&
        fOutSize + len <= kWriteBehind)
        return fOut.get() + fOutSize;
    if (!Flush()) return nullptr;
    fOutStart = offset;
    return fOut.get();
}

bool FileWriter::WriteRecord(TKey &key, const WBuffer &payload, const RecordOptions &opt) {
    if (fWriteError) return false;
    DrainRecords(); // records reach the file in the order they were made
    const uint64_t objlen = payload.Length();
    if (!payload.Ok() || objlen > 0x7FFFFFFF) {
        Error("TFile::WriteRecord", "object %s is too large for one record (%llu bytes)",
              key.GetName(), static_cast<unsigned long long>(objlen));
        return false;
    }
    const bool big = opt.alwaysBig || fEND > gBigFileThreshold;
    const auto keylen = static_cast<Short_t>(KeyHeaderLength(key, opt.extra.size(), big));
    // The payload was built knowing how many key bytes precede it, so a change of seek width since
    // then makes it unusable here.
    if (payload.Displacement() != static_cast<uint32_t>(keylen)) {
        Error("TFile::WriteRecord", "internal: payload of %s was built for another key length",
              key.GetName());
        return false;
    }
    const Long64_t seek = fEND;
    KeyRecord::Place(key, static_cast<Version_t>(versions::TKey + (big ? 1000 : 0)), keylen, seek,
                     static_cast<Int_t>(objlen), TDatime().Get());
    const Long64_t data = seek + keylen;

    bool zipped = false;
    // Under objectRule a payload of 256 bytes is stored as it is, and one of 257 is tried.
    const bool tryZip =
        opt.compress && fCompressor && objlen > 0 && (!opt.objectRule || objlen > 256);
    if (tryZip && objlen <= kMaxBlock) {
        // One block: compress in memory, then write key and data in order.
        const uint8_t *flat = payload.Contiguous();
        std::vector<uint8_t> copy;
        if (!flat) {
            copy = payload.Flatten();
            flat = copy.data();
        }
        // Compressed straight into the write-behind buffer when it has room for key and data.
        uint8_t *room = AppendRoom(seek, static_cast<size_t>(keylen) + objlen);
        if (!room && fZipped.size() < objlen) fZipped.resize(objlen); // grows, never zero-filled again
        uint8_t *into = room ? room + keylen : fZipped.data();
        const size_t got = CompressInto(flat, objlen, *fCompressor, into, objlen);
        // Must be strictly smaller, since DecompressPayload takes a stored size equal to objlen as
        // uncompressed data.
        if (got > 0 && got < objlen) {
            zipped = true;
            KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + got));
            // In the buffer the key lands in the room left in front of the data.
            if (!WriteKeyAt(key, opt)) return false;
            if (room) {
                Appended(got);
            } else if (!WriteAt(data, fZipped.data(), got)) {
                return false;
            }
        }
    } else if (tryZip) {
        // Several blocks: stream them behind the key, which is written last.
        if (!fLarge || fLarge->Settings() != fSettings) fLarge.reset(new LargeRecords(fSettings));
        // Starts keylen bytes past seek, leaving a gap for the key, whose fNbytes is known only
        // after the last block.
        Long64_t pos = data;
        const std::string id = std::string(key.GetClassName()) + '/' + key.GetName();
        const bool shrank = fLarge->Compress(id, payload, fWorkers, [&](const uint8_t *p, size_t n) {
            if (!WriteAt(pos, p, n)) return false;
            pos += static_cast<Long64_t>(n);
            return true;
        });
        // Tells a failed write from data that did not shrink; only the latter goes on to be stored
        // plain.
        if (fWriteError) return false;
        const uint64_t stored = static_cast<uint64_t>(pos - data);
        if (shrank && stored < objlen) {
            zipped = true;
            KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + stored));
            if (!WriteKeyAt(key, opt)) return false;
        }
    }
    // Starts again at seek, over anything a compression attempt left there, as fEND has not moved.
    if (!zipped) {
        KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + objlen));
        if (!WriteKeyAt(key, opt)) return false;
        Long64_t pos = data;
        payload.Emit([&](const uint8_t *p, size_t n) {
            if (!WriteAt(pos, p, n)) return false;
            pos += static_cast<Long64_t>(n);
            return true;
        });
        if (fWriteError) return false;
    }
    fEND = seek + key.GetNbytes();
    return true;
}

bool FileWriter::WriteRecord(TKey &key, const uint8_t *payload, size_t len,
                             const RecordOptions &opt) {
    WBuffer b(static_cast<uint32_t>(KeyLength(key, opt)));
    // Referenced, not copied: the buffer only frames the caller's bytes.
    b.Reference(payload, len);
    return WriteRecord(key, b, opt);
}

} // namespace rootlite

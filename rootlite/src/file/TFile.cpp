// Writing a ROOT file.
//
// The file's own records (header, top directory, StreamerInfo, keys list, free segments) and
// their byte maps are in TFileRecords.cpp.

#include "TFile.h"

#include "TClass.h"
#include "TError.h"
#include "TKey.h"
#include "TROOT.h"
#include "base/ReplacingFile.h"
#include "file/BigFileThreshold.h"
#include "file/Compression.h"
#include "file/FileReader.h"
#include "file/LargeRecord.h"
#include "file/Record.h"
#include "file/RecordQueue.h"
#include "file/Workers.h"
#include "io/ByteBuf.h"
#include "file/StreamerInfo.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"
#include "io/InfoOrder.h"
#include "io/ObjectReader.h"
#include "io/StreamerInfoReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace rootlite {

// Record offsets beyond this value switch keys to the 64-bit form; the test is strict, so an fEND
// equal to it still gets 32-bit seeks. It is a variable, not a constant, so that BigFileThreshold
// can lower it and exercise big-file keys in a small file.
Long64_t gBigFileThreshold = TFile::kStartBigFile;

namespace testing {
// Saves the current threshold and replaces it until the destructor runs, so nested instances
// unwind in reverse order to the value each one found.
BigFileThreshold::BigFileThreshold(Long64_t bytes) : fSaved(gBigFileThreshold) {
    gBigFileThreshold = bytes;
}
BigFileThreshold::~BigFileThreshold() {
    gBigFileThreshold = fSaved;
}
} // namespace testing

} // namespace rootlite

using rootlite::gBigFileThreshold;
using rootlite::KeyRecord;
using rootlite::RecordOptions;

namespace {

// The descriptor OpenOnDescriptor hands to the constructor, -1 otherwise.
int gAdoptedFD = -1;

// Fills all 16 bytes from /dev/urandom, or from std::random_device four bytes at a time when the
// device can't be opened or gives a short read. The version and variant bits are forced
// afterwards, whichever source was used.
void makeUUID(unsigned char out[16]) {
    bool ok = false;
    if (FILE *f = std::fopen("/dev/urandom", "rb")) {
        ok = std::fread(out, 1, 16, f) == 16;
        std::fclose(f);
    }
    if (!ok) {
        std::random_device rd;
        for (int i = 0; i < 16; i += 4) {
            const unsigned v = rd();
            std::memcpy(out + i, &v, 4);
        }
    }
    // Only the high bits change: a random 0xA7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes
    // 0xBF.
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40); // version 4
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80); // variant 1
}

} // namespace

// A constructor can't return failure, so each error path calls MakeZombie and leaves before the
// file is registered or made current; Open turns such an object into a null pointer. An empty
// option means READ, and options are matched without regard to case.
TFile::TFile(const char *fname, Option_t *option, const char *ftitle, Int_t compress)
    : TDirectoryFile(fname ? fname : "", ftitle ? ftitle : "") {
    // The file is its own top directory: the keys of its objects carry fBEGIN as their directory's
    // offset, and code reaching the file through fFile ends up here.
    fFile = this;
    fSeekDir = fBEGIN;
    SetCompressionSettings(compress);
    fWorkers = rootlite::CompressionWorkers();
    std::string opt(option ? option : "");
    std::transform(opt.begin(), opt.end(), opt.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (opt == "NEW") opt = "CREATE";
    if (opt.empty() || opt == "READ" || opt == "UPDATE") {
        if (!OpenForReading(fname, opt == "UPDATE")) {
            MakeZombie();
            return;
        }
        gROOT->GetListOfFiles()->Add(this);
        cd();
        return;
    }
    if (opt != "RECREATE" && opt != "CREATE") {
        Error("TFile::TFile", "file %s: option \"%s\" is not known", GetName(), option ? option : "");
        MakeZombie();
        return;
    }
    if (!fname || !*fname) {
        Error("TFile::TFile", "file name is empty");
        MakeZombie();
        return;
    }
    fRealName = fname;
    // Taking the descriptor resets the global, which tells OpenOnDescriptor that ownership has
    // passed to this object.
    if (gAdoptedFD >= 0) {
        fD = gAdoptedFD;
        gAdoptedFD = -1;
    } else {
        struct stat st;
        // lstat doesn't follow links, so even a dangling symbolic link under the name counts as an
        // existing file.
        if (opt == "CREATE" && ::lstat(fname, &st) == 0) {
            Error("TFile::TFile", "file %s already exists", fname);
            MakeZombie();
            return;
        }
        // Written beside its name and renamed over it by Close: a writer that dies or fails
        // leaves whatever stood under the name as it was.
        fReplacing = std::make_unique<rootlite::ReplacingFile>();
        fCreateOnly = opt == "CREATE";
        std::string why;
        if (fReplacing->Create(fname, why)) fD = fReplacing->Fd();
    }
    if (fD < 0) {
        SysError("TFile::TFile", "file %s can not be opened for writing", fname);
        fReplacing.reset();
        MakeZombie();
        return;
    }
    makeUUID(fUUID);
    if (!fOut) fOut.reset(new uint8_t[kWriteBehind]);
    fDatimeC.Set();
    fDatimeM = fDatimeC;
    fEND = fBEGIN;
    WriteTopDirectory();
    WriteHeader();
    if (fWriteError) {
        // The descriptor comes from fReplacing when there is one, so it is closed directly only
        // when it was adopted. Close makes the same distinction.
        if (fReplacing)
            fReplacing.reset();
        else
            ::close(fD);
        fD = -1;
        MakeZombie();
        return;
    }
    gROOT->GetListOfFiles()->Add(this);
    cd();
}

TFile::~TFile() {
    // Close does nothing on a zombie or an already closed file, which is why the removal from the
    // list of files is repeated below.
    Close();
    // The descriptions an updated file kept were written by Close.
    for (const TClass *cl : fKeptInfos) rootlite::DeleteFileClass(cl);
    fKeptInfos.clear();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
}

// Takes over a valid fd whatever the outcome: the file closes it later, the constructor closes it
// on a failed start, or it is closed here if it was never taken. The descriptor travels to the
// constructor through gAdoptedFD, because Open has no parameter for it.
TFile *TFile::OpenOnDescriptor(int fd, const char *fname, const char *ftitle, Int_t compress) {
    if (fd < 0) return nullptr;
    gAdoptedFD = fd;
    TFile *f = Open(fname, "RECREATE", ftitle, compress);
    // Not taken when the name was refused before the file was opened.
    if (gAdoptedFD >= 0) ::close(gAdoptedFD);
    gAdoptedFD = -1;
    return f;
}

TFile *TFile::Open(const char *name, Option_t *option, const char *ftitle, Int_t compress, Int_t) {
    auto *f = new TFile(name, option, ftitle, compress);
    if (f->IsZombie()) {
        delete f;
        return nullptr;
    }
    return f;
}

// A file being written has a descriptor and one being read has a reader; an updated file has both.
Bool_t TFile::IsOpen() const {
    return (fD >= 0 || fReader) && !fClosed && !IsZombie();
}

Int_t TFile::GetVersion() const {
    return fReader ? fReader->Header().version : rootlite::versions::kFileVersion;
}

// Settings are algorithm * 100 + level. A negative value becomes 1, and an algorithm above 1 falls
// back to zlib at the same level, so 505 becomes 105.
void TFile::SetCompressionSettings(Int_t settings) {
    if (settings < 0) settings = 1;
    const int algorithm = settings / 100;
    if (algorithm > 1) {
        Warning("TFile::SetCompressionSettings",
                "compression algorithm %d is not available, zlib is used instead", algorithm);
        settings = 100 + settings % 100;
    }
    // Queued records are committed before the queue is destroyed, otherwise they would be lost.
    // The queue and the large-record compressor are rebuilt on next use with the new setting.
    DrainRecords();
    fQueue.reset(); // its workers compress for the old setting
    fLarge.reset();
    fCompress = settings;
    fFileCompress = -1;
    fCompressor = rootlite::MakeCompressor(fCompress);
}

void TFile::SetCompressionWorkers(Int_t n) {
    rootlite::SetCompressionWorkers(n);
}

// Hands a record to the compression workers, or writes it at once when they can't be used. The
// payload is left empty on every path. False from the first check means done was not called;
// otherwise done reports the outcome, for a queued record only when CommitOldest reaches it.
bool TFile::SubmitRecord(const TKey &key, const RecordOptions &opt, rootlite::ByteBuf &payload,
                         RecordDone done, void *ctx, int64_t tag) {
    if (!IsOpen() || fWriteError) {
        payload.clear();
        return false;
    }
    // CommitOldest places its keys in the 64-bit form only, so a record without alwaysBig has to
    // take the direct path, where WriteRecord chooses the form.
    if (fWorkers <= 0 || !fCompressor || !opt.alwaysBig) {
        // WriteRecord fills in position and lengths, so it works on a copy of the const key, and
        // done receives that completed copy.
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
        fQueue.reset(new rootlite::RecordQueue(fWorkers, fCompress,
                                               2 * static_cast<size_t>(fWorkers) + 2, kSlotBytes));
    }
    // Records already finished are committed without waiting; only if the queue is still full does
    // the next loop block on the oldest. With 4 workers the queue has 10 slots.
    while (CommitOldest(false)) {
    }
    while (fQueue->Full())
        CommitOldest(true);
    rootlite::RecordQueue::Job &j = fQueue->Next();
    j.className = key.GetClassName();
    j.name = key.GetName();
    j.title = key.GetTitle();
    j.cycle = key.GetCycle();
    j.seekPdir = key.GetSeekPdir();
    j.opt = opt;
    // The swap moves the bytes into the slot without copying, and the caller gets the slot's
    // previous buffer, emptied.
    j.payload.swap(payload);
    payload.clear();
    j.done = done;
    j.ctx = ctx;
    j.tag = tag;
    fQueue->Submit();
    return !fWriteError;
}

// Writes the oldest queued record at the file's end. False means there was none to commit, or,
// without wait, none ready; a failed write still returns true and is reported through done.
bool TFile::CommitOldest(bool wait) {
    rootlite::RecordQueue::Job *j = fQueue ? fQueue->Oldest(wait) : nullptr;
    if (!j) return false;
    TKey key(j->name.c_str(), j->title.c_str(), j->className.c_str(), j->cycle, j->seekPdir);
    const auto keylen = static_cast<Short_t>(rootlite::KeyHeaderLength(key, j->opt.extra.size(), true));
    // The offset is fixed here and not at submission, since stored sizes are unknown until
    // compression ends. Records therefore lie in submission order, however the workers finish.
    const Long64_t seek = fEND;
    KeyRecord::Place(key, static_cast<Version_t>(rootlite::versions::TKey + 1000), keylen, seek,
                     static_cast<Int_t>(j->payload.size()), TDatime().Get());
    const rootlite::ByteBuf &stored = j->shrank ? j->zipped : j->payload;
    // The uncompressed size stays in the key while fNbytes counts what is stored: a key of 80
    // bytes with 32000 bytes shrunk to 9000 gives fNbytes 9080.
    KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + stored.size()));
    bool ok = !fWriteError && WriteKeyAt(key, j->opt) &&
              WriteAt(seek + keylen, stored.data(), stored.size());
    if (ok) fEND = seek + key.GetNbytes();
    // The callback data is copied out first because the job must not be touched after Release.
    // done runs last, when the slot is free again and fEND is up to date.
    const RecordDone done = j->done;
    void *ctx = j->ctx;
    const int64_t tag = j->tag;
    fQueue->Release();
    done(ctx, tag, key, ok);
    return true;
}

// Ends even after a write error, since CommitOldest releases its slot whether or not the bytes
// were written.
void TFile::DrainRecords() {
    while (fQueue && !fQueue->Empty())
        CommitOldest(true);
}

// The bytes go out unchanged, key header included; nothing in them is adjusted to the offset they
// land at. Draining first keeps queued records ahead of this one.
bool TFile::AppendStoredRecord(const uint8_t *record, size_t len) {
    if (!IsOpen() || fWriteError || fReadOnly) return false;
    DrainRecords();
    if (!WriteAt(fEND, record, len)) return false;
    fEND += static_cast<Long64_t>(len);
    return true;
}

// A payload must be built with this length, which WriteRecord works out again and compares.
// Commits of queued records can move fEND past the threshold and add 8 bytes to the key, so drain
// the queue before measuring, as WriteTObject does.
int TFile::KeyLength(const TKey &key, const RecordOptions &opt) const {
    return rootlite::KeyHeaderLength(key, opt.extra.size(),
                                     opt.alwaysBig || fEND > gBigFileThreshold);
}

// The key must already have its place and its final fNbytes, because the header is serialised from
// it as it stands.
bool TFile::WriteKeyAt(const TKey &key, const RecordOptions &opt) {
    rootlite::WBuffer header;
    rootlite::WriteKeyHeader(header, key, opt.extra);
    const auto bytes = header.Flatten();
    return WriteAt(key.GetSeekKey(), bytes.data(), bytes.size());
}

// The buffer is emptied even if the write fails: fWriteError is then set and blocks later writes,
// so the bytes are not tried again.
bool TFile::Flush() {
    if (fOutSize == 0) return !fWriteError;
    const bool ok = WriteDirect(fOutStart, fOut.get(), fOutSize);
    fOutSize = 0;
    return ok;
}

// Writes past the buffer, going on after partial writes: if pwrite takes 60 of 100 bytes at offset
// 1000, the next call writes 40 at 1060. The first failure sets fWriteError, which stays set and
// makes later writes fail at once.
bool TFile::WriteDirect(Long64_t offset, const void *data, size_t len) {
    if (fWriteError || fD < 0) return false;
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fD, p + done, len - done, offset + static_cast<Long64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A return of zero counts as an error too, since retrying it could loop forever.
        if (n <= 0) {
            SysError("TFile::WriteBuffer",
                     "error writing all requested bytes to file %s, wrote %zu of %zu",
                     fRealName.c_str(), done, len);
            fWriteError = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool TFile::WriteAt(Long64_t offset, const void *data, size_t len) {
    // Appends are gathered into one buffer; anything else goes straight to the file.
    if (fWriteError || fD < 0) return false;
    // Buffered bytes go out first; flushed later, they could overwrite this newer data where the
    // ranges overlap.
    if (len >= kWriteBehind) return Flush() && WriteDirect(offset, data, len);
    uint8_t *room = AppendRoom(offset, len);
    if (!room) return false;
    if (len) std::memcpy(room, data, len);
    Appended(len);
    return true;
}

// Returns a place in the write-behind buffer for len bytes at offset, flushing and restarting the
// buffer there unless they continue it and fit. Nothing counts as written until Appended is
// called, so a caller may drop or overwrite what it put there. Null for a length above
// kWriteBehind is no write error, but null after a failed flush is.
uint8_t *TFile::AppendRoom(Long64_t offset, size_t len) {
    if (fWriteError || fD < 0 || len > kWriteBehind) return nullptr;
    if (!fOut) fOut.reset(new uint8_t[kWriteBehind]);
    if (fOutSize > 0 && offset == fOutStart + static_cast<Long64_t>(fOutSize) &&
        fOutSize + len <= kWriteBehind)
        return fOut.get() + fOutSize;
    if (!Flush()) return nullptr;
    fOutStart = offset;
    return fOut.get();
}

// Places the record at fEND and stores the payload in one of three ways: one compressed block,
// several streamed blocks, or raw when compression is off or doesn't pay. The key is completed on
// the way, and fEND moves only after success, so a failed record takes up no space.
bool TFile::WriteRecord(TKey &key, const rootlite::WBuffer &payload, const RecordOptions &opt) {
    if (!IsOpen() || fWriteError) return false;
    DrainRecords(); // records reach the file in the order they were made
    // The key stores the object length as a signed 32-bit number, hence the limit of 0x7FFFFFFF
    // bytes.
    const uint64_t objlen = payload.Length();
    if (!payload.Ok() || objlen > 0x7FFFFFFF) {
        Error("TFile::WriteRecord", "object %s is too large for one record (%llu bytes)",
              key.GetName(), static_cast<unsigned long long>(objlen));
        return false;
    }
    // Evaluated after the drain, because committing queued records moves fEND.
    const bool big = opt.alwaysBig || fEND > gBigFileThreshold;
    const auto keylen = static_cast<Short_t>(rootlite::KeyHeaderLength(key, opt.extra.size(), big));
    if (payload.Displacement() != static_cast<uint32_t>(keylen)) {
        Error("TFile::WriteRecord", "internal: payload of %s was built for another key length",
              key.GetName());
        return false;
    }
    const Long64_t seek = fEND;
    KeyRecord::Place(key, static_cast<Version_t>(rootlite::versions::TKey + (big ? 1000 : 0)),
                     keylen, seek, static_cast<Int_t>(objlen), TDatime().Get());
    const Long64_t data = seek + keylen;

    bool zipped = false;
    // With objectRule a payload of 256 bytes is stored raw and one of 257 is tried; without it any
    // non-empty payload is tried.
    const bool tryZip =
        opt.compress && fCompressor && objlen > 0 && (!opt.objectRule || objlen > 256);
    if (tryZip && objlen <= rootlite::kMaxBlock) {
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
        // The output may take at most objlen bytes, which is the room reserved. If it doesn't
        // shrink, nothing has been marked as appended, and the raw path below writes over it.
        const size_t got = rootlite::CompressInto(flat, objlen, *fCompressor, into, objlen);
        if (got > 0 && got < objlen) {
            zipped = true;
            // The key comes first in the file but needs the compressed size, so it can only be
            // written after compression.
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
        if (!fLarge || fLarge->Settings() != fCompress) fLarge.reset(new rootlite::LargeRecords(fCompress));
        // Data starts behind a gap of keylen bytes, which is filled once the total is known. If
        // the blocks don't end up smaller, the raw path writes again from the same offset,
        // replacing them.
        Long64_t pos = data;
        const std::string id = std::string(key.GetClassName()) + '/' + key.GetName();
        const bool shrank =
            fLarge->Compress(id, payload, fWorkers, [&](const uint8_t *p, size_t n) {
                if (!WriteAt(pos, p, n)) return false;
                pos += static_cast<Long64_t>(n);
                return true;
            });
        if (fWriteError) return false;
        const uint64_t stored = static_cast<uint64_t>(pos - data);
        if (shrank && stored < objlen) {
            zipped = true;
            KeyRecord::SetNbytes(key, static_cast<Int_t>(keylen + stored));
            if (!WriteKeyAt(key, opt)) return false;
        }
    }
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

// The caller's bytes must stay valid and unchanged until this returns. Building the buffer with
// KeyLength is what satisfies the displacement check in the other overload.
bool TFile::WriteRecord(TKey &key, const uint8_t *payload, size_t len, const RecordOptions &opt) {
    rootlite::WBuffer b(static_cast<uint32_t>(KeyLength(key, opt)));
    // Referenced, not copied: the buffer only frames the caller's bytes.
    b.Reference(payload, len);
    return WriteRecord(key, b, opt);
}

// Collects each class once, in order of first appearance. The info order is given every payload,
// even one that brings no new class.
void TFile::AddClasses(const rootlite::WBuffer &payload) {
    for (const TClass *cl : payload.TaggedClasses())
        if (std::find(fClasses.begin(), fClasses.end(), cl) == fClasses.end())
            fClasses.push_back(cl);
    if (!fInfoOrder) fInfoOrder = std::make_unique<rootlite::InfoOrder>();
    fInfoOrder->Apply(payload);
}

void TFile::NoteInfoMade(const TClass *cl) {
    if (!fInfoOrder) fInfoOrder = std::make_unique<rootlite::InfoOrder>();
    fInfoOrder->Made(cl);
}

Int_t TFile::Write(const char *name, Int_t opt, Int_t bufsize) {
    if (!IsWritable()) {
        Warning("TFile::Write", "file %s not opened in write mode", GetName());
        return 0;
    }
    // The base class writes each object in memory under its own name and ignores the name passed
    // here.
    const Int_t nbytes = TDirectoryFile::Write(name, opt, bufsize);
    Flush();
    return nbytes;
}

Int_t TFile::Write(const char *name, Int_t opt, Int_t bufsize) const {
    return const_cast<TFile *>(this)->Write(name, opt, bufsize);
}

// Completes the file in dependency order: subdirectories before the top keys list, because moving
// their records changes its keys; free segments after both, because saving them releases old
// ranges; header and top directory last, because they point to the rest.
void TFile::Close(Option_t *) {
    if (fClosed || IsZombie()) return;
    DrainRecords();
    fQueue.reset();
    fLarge.reset();
    if (fD >= 0) {
        WriteStreamerInfo();
        SaveSubdirectories();
        WriteKeysList();
        WriteFreeSegments();
        fDatimeM.Set();
        if (fReader) {
            CommitUpdate();
        } else {
            WriteTopDirectory();
            WriteHeader();
            Flush();
        }
        if (fReplacing) {
            // An incomplete file does not take the name.
            std::string why;
            if (fWriteError) {
                fReplacing->Discard();
            } else if (!fReplacing->Commit(why, !fCreateOnly)) {
                Error("TFile::Close", "file %s could not be completed (%s); nothing was written under its name",
                      fRealName.c_str(), why.c_str());
                fWriteError = true;
            }
            fReplacing.reset();
        } else if (::close(fD) != 0 && !fWriteError) {
            SysError("TFile::Close", "error closing file %s", fRealName.c_str());
            fWriteError = true;
        }
        fD = -1;
    }
    // Set only now because WriteRecord refuses to work once IsOpen is false. The reader also had
    // to live until here, as CommitUpdate reads the old top record through it.
    fClosed = true;
    fReader.reset();
    // As in ROOT, the objects of a closed file's directory go with it.
    DeleteObjects();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
    // Keeps gDirectory from pointing to a closed file that may soon be deleted.
    if (gDirectory == this) gROOT->cd();
}

// Until the header and the top directory change, an updated file on disk is the old one (its
// new records are all after its old end); they change last, in one write, once everything
// they point to is on the disk. Killed or cut off from power at any moment, the file holds
// its old objects, or its old and new ones. After a write error they stay as they were.
void TFile::CommitUpdate() {
    if (!Flush() || fWriteError) return;
    // This sync is the barrier the update rests on: without it the system could put the new header
    // on the disk before the records it points to.
    if (::fsync(fD) != 0) {
        SysError("TFile::Close", "error flushing file %s; it is left as it was", fRealName.c_str());
        fWriteError = true;
        return;
    }
    // The top record's key, name and title as they were written, then its new directory part.
    std::vector<uint8_t> head = HeaderBytes();
    // Grows the header bytes, zero-filled, to where the directory part begins: with fBEGIN 100 and
    // fNbytesName 60, that is 160 bytes, of which the last 60 are read back from the old record.
    head.resize(static_cast<size_t>(fBEGIN + fNbytesName));
    if (!fReader->ReadAt(fBEGIN, head.data() + fBEGIN, static_cast<size_t>(fNbytesName))) {
        Error("TFile::Close", "file %s: its top directory record cannot be read back; it is left as it was",
              fRealName.c_str());
        fWriteError = true;
        return;
    }
    rootlite::WBuffer part;
    WriteDirectoryPart(part, fUUID);
    const std::vector<uint8_t> bytes = part.Flatten();
    head.insert(head.end(), bytes.begin(), bytes.end());
    // Bypasses the write-behind buffer, so header and top directory leave in a single call
    // starting at offset 0.
    if (!WriteDirect(0, head.data(), head.size())) return;
    if (::fsync(fD) != 0) {
        SysError("TFile::Close", "error flushing file %s", fRealName.c_str());
        fWriteError = true;
    }
}

TClass *TFile::Class() {
    static TClass *c = rootlite::UnstreamedClass("TFile", "ROOT file");
    return c;
}

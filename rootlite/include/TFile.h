#ifndef ROOTLITE_TFile
#define ROOTLITE_TFile

#include "TDirectoryFile.h"
#include "TKey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rootlite {
class ByteBuf;
class Compressor;
class FileReader;
class FileStreamerInfos;
class InfoOrder;
class LargeRecords;
class RecordQueue;
class ReplacingFile;
class WBuffer;
struct RecordOptions;
} // namespace rootlite

// A ROOT file opened for writing ("RECREATE", "CREATE"/"NEW"), for reading ("READ", the
// default) or for adding objects ("UPDATE"). Objects are written as they are Write()n; the
// StreamerInfo record, the keys lists, the free-segments record and the final header are
// written by Close(), which also runs when the program ends. A new file is written under a
// temporary name beside its own (".NAME.XXXXXX.part") and takes its name at Close, once it
// is complete and on the disk; an updated file is never left unreadable (TFile::CommitUpdate).
class TFile : public TDirectoryFile {
  public:
    // Files grow into the 64-bit layout beyond this size, as ROOT's do.
    static constexpr Long64_t kStartBigFile = 2000000000;

    TFile(const char *fname, Option_t *option = "", const char *ftitle = "", Int_t compress = 1);
    ~TFile() override;
    // Returns null (with an error line on standard error) when the file cannot be made.
    static TFile *Open(const char *name, Option_t *option = "", const char *ftitle = "",
                       Int_t compress = 1, Int_t netopt = 0);

    // rootlite's own: a new file written into fd, a descriptor the caller opened for writing
    // on an empty file (a temporary one, say, renamed when complete); fname is the name the
    // file records. The file owns fd from the call on and closes it, also on failure.
    static TFile *OpenOnDescriptor(int fd, const char *fname, const char *ftitle = "",
                                   Int_t compress = 1);

    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
    void Close(Option_t *option = "") override;
    Bool_t IsOpen() const;
    Bool_t IsWritable() const override { return IsOpen() && !fReadOnly; }
    void ls(Option_t *option = "") const override;
    // --- used by rootlite's readers ---
    const rootlite::FileReader *GetReader() const { return fReader.get(); }
    const rootlite::FileStreamerInfos *GetStreamerInfos() const { return fInfos.get(); }
    Long64_t GetEND() const { return fEND; }
    Long64_t GetSize() const { return fEND; }
    Int_t GetCompressionSettings() const { return fCompress; }
    Int_t GetCompressionLevel() const { return fCompress % 100; }
    Int_t GetCompressionAlgorithm() const { return fCompress / 100; }
    void SetCompressionSettings(Int_t settings);
    void SetCompressionLevel(Int_t level) {
        SetCompressionSettings(100 * (fCompress / 100) + level);
    }
    Int_t GetVersion() const;
    Bool_t TestWriteError() const { return fWriteError; }

    // --- used by rootlite's writers ---
    // The key length a record with this key would have if allocated now.
    int KeyLength(const TKey &key, const rootlite::RecordOptions &opt) const;
    // Appends one record: the key, then the payload, compressed where that helps. Fills the
    // key's record fields (seek, sizes, version, date).
    bool WriteRecord(TKey &key, const rootlite::WBuffer &payload,
                     const rootlite::RecordOptions &opt);
    // The same for a payload already in one piece (baskets).
    bool WriteRecord(TKey &key, const uint8_t *payload, size_t len,
                     const rootlite::RecordOptions &opt);
    // Appends a record whose key has the 64-bit form (baskets), compressed by a worker thread
    // when the file has workers. The payload's bytes are taken (payload gets a buffer of the
    // same kind back, emptied). done runs on this thread once the record is on file, with the
    // key's record fields filled; records reach the file in the order they were submitted.
    using RecordDone = void (*)(void *ctx, int64_t tag, const TKey &key, bool ok);
    bool SubmitRecord(const TKey &key, const rootlite::RecordOptions &opt,
                      rootlite::ByteBuf &payload, RecordDone done, void *ctx, int64_t tag);
    // Writes every submitted record; afterwards all their done calls have run.
    void DrainRecords();
    // Appends a whole record as it is stored (key and payload, already compressed), at
    // GetEND() once DrainRecords has run: its key must name that place (records copied from
    // another file, TreeMerge.cpp).
    bool AppendStoredRecord(const uint8_t *record, size_t len);
    // Threads that compress each file's records (rootlite): 0 compresses on the writing thread,
    // -1 (the default) lets ROOTLITE_WORKERS or the CPUs available decide. For files opened
    // from then on.
    static void SetCompressionWorkers(Int_t n);
    Int_t GetCompressionWorkers() const { return fWorkers; }
    // Classes whose objects went into this file; their StreamerInfos are written on Close.
    void AddClasses(const rootlite::WBuffer &payload);
    // How the last payload of several blocks was made (null before the first).
    const rootlite::LargeRecords *LargeRecordWriter() const { return fLarge.get(); }
    // A StreamerInfo made before the objects that need it are written (a collection
    // branch's class is made with the branch); it takes its place in the list from then.
    void NoteInfoMade(const TClass *cl);
    // Marks a record's bytes [first, last] as free.
    void FreeRange(Long64_t first, Long64_t last) { fGaps.emplace_back(first, last); }

  private:
    friend class TDirectoryFile;
    bool WriteAt(Long64_t offset, const void *data, size_t len);
    // Room for len bytes to be written at offset, in the write-behind buffer, or null; the
    // bytes placed there are the file's once Appended(n) says how many.
    uint8_t *AppendRoom(Long64_t offset, size_t len);
    void Appended(size_t n) { fOutSize += n; }
    bool Flush();
    bool WriteDirect(Long64_t offset, const void *data, size_t len);
    void WriteHeader();
    void WriteTopDirectory();
    void WriteStreamerInfo();
    TKey DirectoryRecordKey() const;
    void WriteKeysList();
    void WriteKeysList(const TDirectoryFile &dir, TKey key, Long64_t &seekKeys, Int_t &nbytesKeys);
    void WriteFreeSegments();
    bool WriteKeyAt(const TKey &key, const rootlite::RecordOptions &opt);

    // Reading and updating (TFileRead.cpp).
    bool OpenForReading(const char *fname, bool update);
    bool OpenForUpdate();
    bool RecoverKeys(const char *why);
    // Close of an updated file: its header and top directory rewritten once all they point
    // to is on the disk.
    void CommitUpdate();
    std::vector<uint8_t> HeaderBytes() const;
    std::vector<const TClass *> fKeptInfos; // descriptions a file opened for update held
    Int_t fFileCompress = -1; // an updated file's own compression setting, kept in its header
    static constexpr Int_t kDirectoryPart = 60;
    std::unique_ptr<rootlite::FileReader> fReader;
    std::unique_ptr<rootlite::FileStreamerInfos> fInfos;
    bool fReadOnly = false;

    int fD = -1;
    // "RECREATE" and "CREATE": the file beside the name, renamed over it by Close.
    std::unique_ptr<rootlite::ReplacingFile> fReplacing;
    bool fCreateOnly = false; // "CREATE": a file that took the name meanwhile is kept
    std::string fRealName;
    Int_t fCompress = 1;
    Long64_t fBEGIN = 100;
    Long64_t fEND = 0;
    Long64_t fSeekFree = 0;
    Int_t fNbytesFree = 0;
    Long64_t fSeekInfo = 0;
    Int_t fNbytesInfo = 0;
    Int_t fNbytesBegin = 0; // the top-directory record
    unsigned char fUUID[16] = {};
    bool fWriteError = false;
    bool fClosed = false;
    std::vector<const TClass *> fClasses;
    std::unique_ptr<rootlite::InfoOrder> fInfoOrder; // when ROOT would have made each info
    std::vector<std::pair<Long64_t, Long64_t>> fGaps; // freed ranges [first, last]
    static constexpr size_t kWriteBehind = 1 << 20;
    std::unique_ptr<uint8_t[]> fOut; // write-behind buffer for appends, never zero-filled
    size_t fOutSize = 0;
    Long64_t fOutStart = 0;
    std::vector<uint8_t> fZipped; // compressed payload, reused
    std::unique_ptr<rootlite::Compressor> fCompressor;
    Int_t fWorkers = 0;
    std::unique_ptr<rootlite::RecordQueue> fQueue; // started by the first submitted record
    std::unique_ptr<rootlite::LargeRecords> fLarge; // blocks of large objects, kept for rewrites
    bool CommitOldest(bool wait);

    ROOTLITE_CLASS(TFile)
};

#endif

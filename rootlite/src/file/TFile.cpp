// Writing a ROOT file.
//
// The file's own records (header, top directory, StreamerInfo, keys list, free segments) are
// written in TFileRecords.cpp, their byte maps are in record/; the disk engine is store/FileWriter.

#include "TFile.h"

#include "TClass.h"
#include "TError.h"
#include "TKey.h"
#include "TROOT.h"
#include "base/ReplacingFile.h"
#include "file/FileReader.h"
#include "file/StreamerInfo.h"
#include "store/BigFileThreshold.h"
#include "store/FileWriter.h"
#include "store/Record.h"
#include "store/Workers.h"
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

static_assert(TFile::kStartBigFile == rootlite::kStartBigFile, "one threshold for the 64-bit layout");

namespace {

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
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40); // version 4
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80); // variant 1
}

} // namespace

TFile::TFile(const char *fname, Option_t *option, const char *ftitle, Int_t compress)
    : TFile(fname, option, ftitle, compress, -1) {}

TFile::TFile(const char *fname, Option_t *option, const char *ftitle, Int_t compress, int fd)
    : TDirectoryFile(fname ? fname : "", ftitle ? ftitle : "") {
    fFile = this;
    fSeekDir = fBEGIN;
    SetCompressionSettings(compress);
    // A descriptor handed in is closed when the file is refused before taking it.
    auto refuse = [&] {
        if (fd >= 0) ::close(fd);
        MakeZombie();
    };
    std::string opt(option ? option : "");
    std::transform(opt.begin(), opt.end(), opt.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (opt == "NEW") opt = "CREATE";
    if (fd < 0 && (opt.empty() || opt == "READ" || opt == "UPDATE")) {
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
        refuse();
        return;
    }
    if (!fname || !*fname) {
        Error("TFile::TFile", "file name is empty");
        refuse();
        return;
    }
    fRealName = fname;
    if (fd >= 0) {
        fD = fd;
    } else {
        struct stat st;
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
    StartWriter();
    fDatimeC.Set();
    fDatimeM = fDatimeC;
    fEND = fBEGIN;
    WriteTopDirectory();
    WriteHeader();
    if (fWriteError) {
        fWriter.reset();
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
    Close();
    // The descriptions an updated file kept were written by Close.
    for (const TClass *cl : fKeptInfos) rootlite::DeleteFileClass(cl);
    fKeptInfos.clear();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
}

TFile *TFile::OpenOnDescriptor(int fd, const char *fname, const char *ftitle, Int_t compress) {
    if (fd < 0) return nullptr;
    auto *f = new TFile(fname, "RECREATE", ftitle, compress, fd);
    if (f->IsZombie()) {
        delete f;
        return nullptr;
    }
    return f;
}

void TFile::StartWriter() {
    fWriter = std::make_unique<rootlite::FileWriter>(fD, fRealName, fEND, fWriteError, fCompress,
                                                     rootlite::CompressionWorkers());
}

TFile *TFile::Open(const char *name, Option_t *option, const char *ftitle, Int_t compress, Int_t) {
    auto *f = new TFile(name, option, ftitle, compress);
    if (f->IsZombie()) {
        delete f;
        return nullptr;
    }
    return f;
}

Bool_t TFile::IsOpen() const {
    return (fD >= 0 || fReader) && !fClosed && !IsZombie();
}

Int_t TFile::GetVersion() const {
    return fReader ? fReader->Header().version : rootlite::versions::kFileVersion;
}

void TFile::SetCompressionSettings(Int_t settings) {
    if (settings < 0) settings = 1;
    const int algorithm = settings / 100;
    if (algorithm > 1) {
        Warning("TFile::SetCompressionSettings",
                "compression algorithm %d is not available, zlib is used instead", algorithm);
        settings = 100 + settings % 100;
    }
    if (fWriter) fWriter->SetCompression(settings);
    fCompress = settings;
    fFileCompress = -1;
}

void TFile::SetCompressionWorkers(Int_t n) {
    rootlite::SetCompressionWorkers(n);
}

Int_t TFile::GetCompressionWorkers() const {
    return fWriter ? fWriter->Workers() : 0;
}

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
    const Int_t nbytes = TDirectoryFile::Write(name, opt, bufsize);
    if (fWriter) fWriter->Flush();
    return nbytes;
}

Int_t TFile::Write(const char *name, Int_t opt, Int_t bufsize) const {
    return const_cast<TFile *>(this)->Write(name, opt, bufsize);
}

void TFile::Close(Option_t *) {
    if (fClosed || IsZombie()) return;
    if (fWriter) fWriter->Settle();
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
            fWriter->Flush();
        }
        fWriter.reset();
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
    fClosed = true;
    fReader.reset();
    // As in ROOT, the objects of a closed file's directory go with it.
    DeleteObjects();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
    if (gDirectory == this) gROOT->cd();
}

// Until the header and the top directory change, an updated file on disk is the old one (its
// new records are all after its old end); they change last, in one write, once everything
// they point to is on the disk. Killed or cut off from power at any moment, the file holds
// its old objects, or its old and new ones. After a write error they stay as they were.
void TFile::CommitUpdate() {
    if (!fWriter->Flush() || fWriteError) return;
    if (::fsync(fD) != 0) {
        SysError("TFile::Close", "error flushing file %s; it is left as it was", fRealName.c_str());
        fWriteError = true;
        return;
    }
    // The top record's key, name and title as they were written, then its new directory part.
    std::vector<uint8_t> head = HeaderBytes();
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
    if (!fWriter->WriteDirect(0, head.data(), head.size())) return;
    if (::fsync(fD) != 0) {
        SysError("TFile::Close", "error flushing file %s", fRealName.c_str());
        fWriteError = true;
    }
}

TClass *TFile::Class() {
    static TClass *c = rootlite::UnstreamedClass("TFile", "ROOT file");
    return c;
}

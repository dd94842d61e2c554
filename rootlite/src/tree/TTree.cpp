#include "TTree.h"

#include "TClass.h"
#include "TDirectory.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "store/FileWriter.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

TTree::TTree() : TAttLine(602, 1, 1), TAttFill(0, 1001), TAttMarker(1, 1, 1) {
    fBranches.SetOwner(kTRUE);
    SetBit(kMustCleanup);
}

TTree::TTree(const char *name, const char *title, Int_t, TDirectory *dir)
    : TNamed(name, title), TAttLine(602, 1, 1), TAttFill(0, 1001), TAttMarker(1, 1, 1) {
    fBranches.SetOwner(kTRUE);
    SetBit(kMustCleanup);
    fDirectory = dir ? dir : static_cast<TDirectory *>(gDirectory);
    if (fDirectory) fDirectory->Append(this);
}

TTree::~TTree() {
    if (fDirectory) {
        fDirectory->Remove(this);
        fDirectory = nullptr;
    }
    DeleteBranches();
    // Only a tree read back has cluster ranges (ROOT's, when its cluster size changed).
    delete[] fClusterRangeEnd;
    delete[] fClusterSize;
}

// Each branch and leaf once: a file read back may list one object in several arrays (or this
// tree in its own), and ROOT's ownership (branches own their leaves and sub-branches) would then
// delete it twice.
void TTree::DeleteBranches() {
    std::vector<TObject *> unique;
    std::set<TObject *> seen{this};
    std::vector<TObjArray *> arrays{&fBranches, &fLeaves};
    for (size_t a = 0; a < arrays.size(); ++a) {
        for (TObject *o : *arrays[a]) {
            if (!o || !seen.insert(o).second) continue;
            unique.push_back(o);
            if (auto *b = dynamic_cast<TBranch *>(o)) {
                arrays.push_back(b->GetListOfBranches());
                arrays.push_back(b->GetListOfLeaves());
            }
        }
    }
    for (TObjArray *a : arrays) {
        a->SetOwner(kFALSE);
        a->Clear();
    }
    for (TObject *o : unique) delete o;
}

TFile *TTree::GetCurrentFile() const {
    return fDirectory ? fDirectory->GetFile() : nullptr;
}

void TTree::SetDirectory(TDirectory *dir) {
    if (fDirectory == dir) return;
    if (fDirectory) fDirectory->Remove(this);
    fDirectory = dir;
    if (fDirectory) fDirectory->Append(this);
}

void TTree::RecursiveRemove(TObject *obj) {
    if (obj && obj == fDirectory) fDirectory = nullptr;
}

TBranch *TTree::AddBranch(TBranch *b) {
    fBranches.Add(b);
    if (TObject *leaf = b->GetListOfLeaves()->At(0)) fLeaves.Add(leaf);
    return b;
}

TBranch *TTree::Branch(const char *name, Int_t *address, Int_t bufsize, Int_t) {
    auto *b =
        new TBranch(this, name, Form("%s/I", name), address, rootlite::EntryKind::Int, bufsize, 0);
    b->GetListOfLeaves()->Add(new TLeafI(b, name, "I"));
    return AddBranch(b);
}

TBranch *TTree::Branch(const char *name, Double_t *address, Int_t bufsize, Int_t) {
    auto *b = new TBranch(this, name, Form("%s/D", name), address, rootlite::EntryKind::Double,
                          bufsize, 0);
    b->GetListOfLeaves()->Add(new TLeafD(b, name, "D"));
    return AddBranch(b);
}

TBranch *TTree::Branch(const char *name, std::string *address, Int_t bufsize, Int_t splitlevel) {
    return AddBranch(
        new TBranchElement(this, name, address, rootlite::EntryKind::String, bufsize, splitlevel));
}

TBranch *TTree::Branch(const char *name, std::vector<double> *address, Int_t bufsize,
                       Int_t splitlevel) {
    return AddBranch(new TBranchElement(this, name, address, rootlite::EntryKind::VectorDouble,
                                        bufsize, splitlevel));
}

TBranch *TTree::Branch(const char *name, std::vector<unsigned short> *address, Int_t bufsize,
                       Int_t splitlevel) {
    return AddBranch(new TBranchElement(this, name, address, rootlite::EntryKind::VectorUShort,
                                        bufsize, splitlevel));
}

TBranch *TTree::GetBranch(const char *name) const {
    if (!name) return nullptr;
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i) {
        TBranch *b = static_cast<TBranch *>(fBranches.UncheckedAt(i));
        if (b && std::strcmp(b->GetName(), name) == 0) return b;
    }
    return nullptr;
}

Int_t TTree::Fill() {
    if (fReadMode && !fAppending && !StartAppending()) return -1;
    // Every branch takes the entry, or none does.
    std::string why;
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i) {
        const TBranch *b = static_cast<const TBranch *>(fBranches.UncheckedAt(i));
        if (fReadMode && b->GetEntries() != fEntries)
            why = "holds " + std::to_string(b->GetEntries()) + " entries, the tree " +
                  std::to_string(fEntries);
        else if (b->CanFill(why))
            continue;
        Error("TTree::Fill", "tree %s: branch %s %s; the entry is not filled", GetName(),
              b->GetName(), why.c_str());
        return -1;
    }
    Int_t nbytes = 0;
    bool failed = false;
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i) {
        const Int_t n = static_cast<TBranch *>(fBranches.UncheckedAt(i))->Fill();
        if (n < 0)
            failed = true;
        else
            nbytes += n;
    }
    ++fEntries;
    return failed ? -1 : nbytes;
}

Int_t TTree::FlushBaskets() const {
    Int_t nbytes = 0;
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i)
        nbytes += static_cast<TBranch *>(fBranches.UncheckedAt(i))->FlushBaskets();
    return nbytes;
}

Int_t TTree::Write(const char *name, Int_t option, Int_t bufsize) {
    return const_cast<const TTree *>(this)->Write(name, option, bufsize);
}

Int_t TTree::Write(const char *name, Int_t option, Int_t bufsize) const {
    FlushBaskets();
    return TObject::Write(name, option, bufsize);
}

namespace {
// Baskets still being compressed count once they are on file.
void drainFile(const TTree &t) {
    if (TFile *f = t.GetCurrentFile())
        if (rootlite::FileWriter *w = f->GetWriter()) w->DrainRecords();
}
} // namespace

Long64_t TTree::GetTotBytes() const {
    drainFile(*this);
    return fTotBytes;
}

Long64_t TTree::GetZipBytes() const {
    drainFile(*this);
    return fZipBytes;
}

void TTree::Print(Option_t *option) const {
    drainFile(*this); // the figures count baskets on file
    Long64_t s = 0, skey = 0;
    if (const TDirectoryFile *dir = dynamic_cast<const TDirectoryFile *>(fDirectory))
        if (const TKey *key = dir->FindKey(GetName())) {
            skey = key->GetKeylen();
            s = key->GetNbytes();
        }
    // ROOT's figures: what the tree's own record holds (pending baskets included) plus what
    // its baskets hold before and after compression.
    rootlite::WBuffer b;
    rootlite::StreamObject(b, *TTree::Class(), this);
    Long64_t total = skey + (fZipBytes > 0 ? fTotBytes : 0) + static_cast<Long64_t>(b.Length());
    const Long64_t file = fZipBytes + s;
    const double cx = fZipBytes ? (fTotBytes + 0.00001) / fZipBytes : 1;
    std::printf("******************************************************************************\n");
    std::printf("*Tree    :%-10s: %-54s *\n", GetName(), GetTitle());
    std::printf("*Entries : %8lld : Total = %15lld bytes  File  Size = %10lld *\n",
                static_cast<long long>(fEntries), static_cast<long long>(total),
                static_cast<long long>(file));
    std::printf("*        :          : Tree compression factor = %6.2f                       *\n",
                static_cast<float>(cx));
    std::printf("******************************************************************************\n");
    std::fflush(stdout);
    TBranch::ResetCount();
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i)
        static_cast<TBranch *>(fBranches.UncheckedAt(i))->Print(option);
}

// Leaves and branches as they are made and filled, their baskets written; branch elements.
// Reading them back: TTreeRead.cpp.

#include "TBranch.h"

#include "TBranchElement.h"
#include "TClass.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TTree.h"
#include "store/FileWriter.h"
#include "store/Record.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"
#include "record/CollectionEntry.h"
#include "tree/Basket.h"
#include "tree/BranchBaskets.h"
#include "tree/Collections.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

Int_t TBranch::fgCount = 0;
void TBranch::ResetCount() {
    fgCount = 0;
}

// --- leaves -----------------------------------------------------------------------------------

TLeaf::TLeaf(TBranch *parent, const char *name, const char *)
    : TNamed(name, name), fBranch(parent) {}

TLeafI::TLeafI(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 4;
    fIsUnsigned = type && *type == 'i';
}

TLeafD::TLeafD(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 8;
}

TLeafElement::TLeafElement(TBranch *parent, const char *name, Int_t id, Int_t type)
    : TLeaf(parent, name, ""), fID(id), fType(type) {
    fLenType = 4; // what ROOT 6.08 wrote for these leaves; readers do not use it
}

const char *TLeafElement::GetTypeName() const {
    const TBranchElement *b = dynamic_cast<const TBranchElement *>(fBranch);
    return b ? b->GetClassName() : "";
}

// --- branches ---------------------------------------------------------------------------------

// A branch read from a file owns its leaves and sub-branches as a new one does (~TBranch).
TBranch::TBranch() : fPending(new rootlite::BranchBaskets) {}

TBranch::TBranch(TTree *tree, const char *name, const char *title, void *address,
                 rootlite::EntryKind kind, Int_t basketsize, Int_t splitlevel)
    : TNamed(name, title), TAttFill(0, 1001), fBasketSize(basketsize), fSplitLevel(splitlevel),
      fTree(tree), fAddress(address), fKind(kind), fPending(new rootlite::BranchBaskets) {
    // BIT(22) as ROOT's branches carry it in files.
    SetBit(BIT(22));
    fBasketEntry.push_back(0);
    if (TFile *f = tree ? tree->GetCurrentFile() : nullptr) fCompress = f->GetCompressionSettings();
    const bool variable = kind != rootlite::EntryKind::Int && kind != rootlite::EntryKind::Double &&
                          kind != rootlite::EntryKind::LeafList;
    if (variable) fEntryOffsetLen = 1000; // the tree's default entry-offset length
    // Room for a full basket, one more entry and the offset table, so that filling never grows it.
    fPending->basket->data.reserve(2 * static_cast<size_t>(basketsize > 0 ? basketsize : 32000) + 1024);
    fPending->basket->nevbufsize = fEntryOffsetLen;
}

TBranch::~TBranch() {
    DrainFile();
    // Owned without the arrays' owner bit, which ROOT's files do not carry.
    fLeaves.Delete();
    fBranches.Delete();
}

void TBranch::DrainFile() const {
    if (fPending->inFlight == 0) return;
    if (TFile *f = fTree ? fTree->GetCurrentFile() : nullptr)
        if (rootlite::FileWriter *w = f->GetWriter()) w->DrainRecords();
}

void TBranch::SetName(const char *name) {
    TNamed::SetName(name);
    fPending->keylen = 0;
}

int rootlite::BranchBaskets::WorkOutKeyLength(const TBranch &br) {
    const TKey k(br.GetName(), br.fTree ? br.fTree->GetName() : "", "TBasket", 0, 0);
    br.fPending->keylen = KeyHeaderLength(k, BasketHeader::kLength, true);
    return br.fPending->keylen;
}

namespace {

// A collection in an entry (record/CollectionEntry.h).
template <class T> void storeVector(rootlite::ByteBuf &out, const std::vector<T> &v) {
    using rootlite::CollectionEntry;
    const size_t n = v.size();
    uint8_t *p = out.grow(CollectionEntry::kHeadLength + sizeof(T) * n);
    rootlite::StoreArray(CollectionEntry::WriteHead(p, n, sizeof(T) * n), v.data(), n, sizeof(T));
}

} // namespace

void TBranch::SerialiseEntry() {
    rootlite::ByteBuf &out = fPending->basket->data;
    switch (fKind) {
    case rootlite::EntryKind::Int: {
        const Int_t v = *static_cast<const Int_t *>(FillAddress());
        rootlite::Store32(out.grow(4), static_cast<uint32_t>(v));
        // A counter of another branch's arrays keeps the largest count, which ROOT reads them by.
        TLeaf *leaf = static_cast<TLeaf *>(fLeaves.UncheckedAt(0));
        if (leaf->IsRange()) leaf->UpdateMaximum(v);
        break;
    }
    case rootlite::EntryKind::Double:
        rootlite::StoreF64(out.grow(8), *static_cast<const Double_t *>(FillAddress()));
        break;
    case rootlite::EntryKind::String: {
        const std::string &s = *static_cast<const std::string *>(fAddress);
        rootlite::StoreString(out.grow(rootlite::StringBytes(s.size())), s.data(), s.size());
        break;
    }
    case rootlite::EntryKind::VectorDouble:
        storeVector(out, *static_cast<const std::vector<double> *>(fAddress));
        break;
    case rootlite::EntryKind::VectorUShort:
        storeVector(out, *static_cast<const std::vector<unsigned short> *>(fAddress));
        break;
    case rootlite::EntryKind::LeafList:
        SerialiseLeaves();
        break;
    case rootlite::EntryKind::Vector:
        SerialiseVector();
        break;
    }
}

Int_t TBranch::Fill() {
    std::string why;
    if (!CanFill(why)) {
        Error("TBranch::Fill", "branch %s %s; the entry is not filled", GetName(), why.c_str());
        return -1;
    }
    rootlite::PendingBasket &b = *fPending->basket;
    fPending->hadBasket = true;
    const int keylen = rootlite::BranchBaskets::KeyLength(*this);
    const size_t before = b.data.size();
    if (fEntryOffsetLen) {
        // The offset table always keeps room for one more than the entries it holds.
        if (b.nevbuf + 1 >= b.nevbufsize) b.nevbufsize = std::max(10, 2 * b.nevbufsize);
        b.offsets.push_back(static_cast<int32_t>(keylen + before));
    }
    SerialiseEntry();
    ++b.nevbuf;
    ++fEntries;
    ++fEntryNumber;
    const Long64_t nbytes = static_cast<Long64_t>(b.data.size() - before);
    if (!fEntryOffsetLen && b.nevbufsize == 0) b.nevbufsize = static_cast<Int_t>(nbytes);

    // A new basket when this one cannot take another entry of the same size.
    const Long64_t lnew = keylen + static_cast<Long64_t>(b.data.size());
    const Long64_t nsize = fEntryOffsetLen ? 4LL * b.nevbuf : 0;
    if (lnew + 2 * nsize + nbytes >= fBasketSize && !WriteBasket()) return -1;
    return static_cast<Int_t>(nbytes);
}

// fBasketBytes[number] and fBasketSeek[number] are set once the basket is on file.
bool rootlite::BranchBaskets::Submit(TBranch &br, PendingBasket &b, Int_t number, TFile *file) {
    const TDirectoryFile *dir = dynamic_cast<const TDirectoryFile *>(br.fTree->GetDirectory());
    TKey key(br.GetName(), br.fTree->GetName(), "TBasket", static_cast<Short_t>(number),
             dir ? dir->GetSeekDir() : 100);
    RecordOptions opt;
    opt.alwaysBig = true;
    opt.objectRule = false;
    const int keylen = KeyLength(br);
    const Int_t nevbuf = b.nevbuf;
    WBuffer header;
    BasketHeader{br.fBasketSize, b.nevbufsize, nevbuf, static_cast<Int_t>(keylen + b.data.size()),
                 kBasketOnFile}
        .Write(header);
    opt.extra = header.Flatten();
    if (br.fEntryOffsetLen) {
        uint8_t *p = b.data.grow(4 * (static_cast<size_t>(nevbuf) + 2));
        rootlite::Store32(p, static_cast<uint32_t>(nevbuf + 1));
        rootlite::StoreArray(p + 4, b.offsets.data(), static_cast<size_t>(nevbuf), 4);
        rootlite::Store32(p + 4 + 4 * nevbuf, 0);
    }
    ++br.fPending->inFlight;
    FileWriter *writer = file->GetWriter();
    const bool ok = writer && writer->SubmitRecord(key, opt, b.data, &Written, &br, number);
    b.clear();
    return ok;
}

void rootlite::BranchBaskets::Written(void *branch, int64_t number, const TKey &key, bool ok) {
    TBranch *self = static_cast<TBranch *>(branch);
    --self->fPending->inFlight;
    if (!ok) return;
    self->fBasketBytes[static_cast<size_t>(number)] = key.GetNbytes();
    self->fBasketSeek[static_cast<size_t>(number)] = key.GetSeekKey();
    const Long64_t addbytes = static_cast<Long64_t>(key.GetObjlen()) + key.GetKeylen();
    self->fTotBytes += addbytes;
    self->fZipBytes += key.GetNbytes();
    self->fTree->AddTotBytes(addbytes);
    self->fTree->AddZipBytes(key.GetNbytes());
}

bool TBranch::WriteBasket() {
    rootlite::PendingBasket &b = *fPending->basket;
    if (b.nevbuf == 0) return true;
    TFile *file = fTree ? fTree->GetCurrentFile() : nullptr;
    const Int_t nevbuf = b.nevbuf;
    if (!file || !file->IsWritable()) {
        // No file to write to: the basket stays in memory, as in ROOT, until there is one.
        fPending->kept.push_back(std::move(fPending->basket));
        fPending->basket.reset(new rootlite::PendingBasket);
        fPending->basket->data.reserve(2 * static_cast<size_t>(fBasketSize) + 1024);
        fBasketBytes.push_back(0);
        fBasketSeek.push_back(0);
    } else {
        fBasketBytes.push_back(0);
        fBasketSeek.push_back(0);
        if (!rootlite::BranchBaskets::Submit(*this, b, fWriteBasket, file)) return false;
    }
    // Keep the offset table no larger than the baskets need, as ROOT does.
    if (fEntryOffsetLen > 10 && 4 * nevbuf < fEntryOffsetLen)
        fEntryOffsetLen = nevbuf < 3 ? 10 : 4 * nevbuf;
    else if (fEntryOffsetLen && nevbuf > fEntryOffsetLen)
        fEntryOffsetLen = 2 * nevbuf;
    fPending->basket->nevbufsize = fEntryOffsetLen;
    ++fWriteBasket;
    fBasketEntry.push_back(fEntryNumber);
    return true;
}

Int_t TBranch::FlushBaskets() {
    TFile *file = fTree ? fTree->GetCurrentFile() : nullptr;
    if (!file || !file->IsWritable()) return 0;
    DrainFile(); // then only the kept baskets have no bytes on file
    const Long64_t before = fZipBytes;
    // Baskets kept in memory while the tree had no file go out first, under their numbers.
    size_t next = 0;
    std::vector<std::unique_ptr<rootlite::PendingBasket>> &kept = fPending->kept;
    for (Int_t i = 0; i < fWriteBasket && next < kept.size(); ++i) {
        if (fBasketBytes[i] != 0) continue;
        if (!rootlite::BranchBaskets::Submit(*this, *kept[next++], i, file)) break;
    }
    kept.clear();
    WriteBasket();
    DrainFile();
    return static_cast<Int_t>(fZipBytes - before);
}

Long64_t TBranch::GetTotalSize(Option_t *) const {
    rootlite::WBuffer b;
    rootlite::StreamObject(b, *TBranch::Class(), static_cast<const TBranch *>(this));
    return (fZipBytes > 0 ? fTotBytes : 0) + static_cast<Long64_t>(b.Length());
}

void TBranch::Print(Option_t *) const {
    DrainFile();
    constexpr int kLineEnd = 77;
    std::string title = GetTitle();
    if (title == GetName()) title.clear();
    if (fLeaves.GetEntries() == 1) {
        const bool typed = title.size() >= 2 && title[title.size() - 2] == '/' &&
                           std::isalpha(static_cast<unsigned char>(title.back()));
        if (!typed) {
            const TLeaf *leaf = static_cast<const TLeaf *>(fLeaves.At(0));
            if (!title.empty()) title = " " + title;
            title = std::string(leaf->GetTypeName()) + title;
        }
    }
    // ROOT's layout: lines of 78 characters; a title that does not fit wraps at ':' onto
    // continuation lines that start with "*         | ".
    char head[600];
    std::snprintf(head, sizeof head, "*Br%5d :%-9s : ", fgCount, GetName());
    std::string line = head;
    size_t npos = line.size();
    const size_t len = title.size();
    for (size_t beg = 0; beg < len;) {
        size_t end = beg + 1;
        while (end + 1 < len && title[end] != ':')
            ++end;
        end = std::min(end, len - 1);
        if (npos + end - beg + 1 >= 78) {
            if (npos < kLineEnd) line.append(kLineEnd - npos, ' ');
            line += "*\n*         | ";
            npos = 12;
        }
        line.append(title, beg, end - beg + 1);
        npos += end - beg + 1;
        beg = end + 1;
    }
    if (npos < kLineEnd) line.append(kLineEnd - npos, ' ');
    line += '*';
    std::printf("%s\n", line.c_str());

    const Long64_t total = GetTotalSize();
    const double cx = fZipBytes ? (fTotBytes + 0.00001) / fZipBytes : 1;
    if (fTotBytes > 2000000000)
        std::printf("*Entries :%lld : Total  Size=%11lld bytes  File Size  = %lld *\n",
                    static_cast<long long>(fEntries), static_cast<long long>(total),
                    static_cast<long long>(fZipBytes));
    else if (fZipBytes > 0)
        std::printf("*Entries :%9lld : Total  Size=%11lld bytes  File Size  = %10lld *\n",
                    static_cast<long long>(fEntries), static_cast<long long>(total),
                    static_cast<long long>(fZipBytes));
    else if (fWriteBasket > 0)
        std::printf("*Entries :%9lld : Total  Size=%11lld bytes  All baskets in memory   *\n",
                    static_cast<long long>(fEntries), static_cast<long long>(total));
    else
        std::printf("*Entries :%9lld : Total  Size=%11lld bytes  One basket in memory    *\n",
                    static_cast<long long>(fEntries), static_cast<long long>(total));
    std::printf("*Baskets :%9d : Basket Size=%11d bytes  Compression= %6.2f     *\n", fWriteBasket,
                fBasketSize, static_cast<float>(cx));
    std::printf("*............................................................................*\n");
    std::fflush(stdout);
    ++fgCount;
}

// --- branch elements --------------------------------------------------------------------------

TBranchElement::TBranchElement(TTree *tree, const char *name, void *address,
                               rootlite::EntryKind kind, Int_t basketsize, Int_t splitlevel,
                               Int_t vectorType)
    : TBranch(tree, name, name, address, kind, basketsize, splitlevel) {
    fVectorType = vectorType;
    switch (kind) {
    case rootlite::EntryKind::String:
        fClassName = "string";
        // ROOT's checksum of std::string depends on the release and the standard library;
        // this is ROOT 6.20's. Readers do not use it (strings have their own streamer).
        fCheckSum = 0xCE81D3E7;
        fClassVersion = 2;
        fType = -1;
        fSplitLevel = 0; // ROOT does not split a string
        break;
    case rootlite::EntryKind::VectorDouble:
    case rootlite::EntryKind::VectorUShort:
    case rootlite::EntryKind::Vector: {
        const TClass *cl = kind == rootlite::EntryKind::VectorDouble   ? rootlite::VectorDoubleClass()
                           : kind == rootlite::EntryKind::VectorUShort ? rootlite::VectorUShortClass()
                                                                       : rootlite::VectorClass(vectorType);
        fClassName = cl->GetName();
        fCheckSum = cl->GetCheckSum();
        fClassVersion = cl->GetClassVersion();
        fType = 0;
        // ROOT makes the collection's StreamerInfo with the branch, before any object is
        // written, and lists it in that place.
        if (TFile *f = tree ? tree->GetCurrentFile() : nullptr) f->NoteInfoMade(cl);
        break;
    }
    default:
        break;
    }
    fLeaves.Add(new TLeafElement(this, name, -1, -1));
}

// Trees concatenated by copying their baskets' records as they are stored (TreeMerger.h).
//
// A basket record copied keeps every byte but two fields of its key (byte map in
// file/Record.h): fSeekKey, its new place, and fSeekPdir, the merged tree's directory. Its
// key length stays, so the entry offsets inside the payload, which count from the start of
// the key, still hold. The merged branch's tables take the basket on: fBasketBytes (the
// record's fNbytes), fBasketSeek, fBasketEntry (first entry, shifted by the entries merged
// before), fWriteBasket; fEntries and the byte sums grow as a written basket makes them grow.

#include "TreeMerger.h"

#include "TBranch.h"
#include "TBranchElement.h"
#include "TClass.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "file/FileReader.h"
#include "io/Buffer.h"
#include "store/FileWriter.h"
#include "tree/Basket.h"
#include "tree/BasketRead.h"
#include "tree/BranchBaskets.h"

#include <cstring>
#include <string>

namespace rootlite {

namespace {

// Every branch, sub-branches after their parent, as the tables are kept.
void flatten(TObjArray &branches, std::vector<TBranch *> &out) {
    // Walks depth first and gives the same order for the same nesting. CanCopy and Copy rely on
    // this: they pair the branches of two trees by index alone, so a change of order here must
    // hold for both trees.
    for (TObject *o : branches) {
        auto *b = static_cast<TBranch *>(o);
        out.push_back(b);
        flatten(*b->GetListOfBranches(), out);
    }
}

std::vector<TBranch *> branchesOf(TTree &t) {
    std::vector<TBranch *> out;
    flatten(*t.GetListOfBranches(), out);
    return out;
}

// A null name or title counts as an empty one, so strcmp never sees a null pointer.
bool sameText(const char *a, const char *b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Whether branch b is laid out as branch a: same kind, names, leaves, classes and entry
// offsets, so that a's readers read b's baskets.
bool sameLayout(TBranch &a, TBranch &b, std::string &why) {
    // Stops at the first difference and leaves its text in why. Sub-branches are only counted
    // here, not entered: CanCopy calls this for each pair of the flattened lists, so they get
    // their own turn.
    const std::string name = a.GetName();
    if (std::strcmp(a.IsA()->GetName(), b.IsA()->GetName()) != 0 || !sameText(a.GetName(), b.GetName()) ||
        !sameText(a.GetTitle(), b.GetTitle())) {
        why = "branch " + name + " is a " + a.IsA()->GetName() + " \"" + a.GetTitle() + "\" in the " +
              "merged tree, there branch " + b.GetName() + ", a " + b.IsA()->GetName() + " \"" +
              b.GetTitle() + "\"";
        return false;
    }
    // Only the presence of offsets is compared, not the length. Lengths 1000 and 500 pass, because
    // both baskets carry an offset table; 1000 and 0 fail, because a reader would look for a table
    // that one of them does not have.
    if ((a.GetEntryOffsetLen() > 0) != (b.GetEntryOffsetLen() > 0)) {
        why = "branch " + name + " keeps entry offsets in one tree and not in the other";
        return false;
    }
    const auto *ea = dynamic_cast<const TBranchElement *>(&a);
    const auto *eb = dynamic_cast<const TBranchElement *>(&b);
    if (ea && eb &&
        (!sameText(ea->GetClassName(), eb->GetClassName()) || ea->GetID() != eb->GetID() ||
         ea->GetType() != eb->GetType() || ea->GetClassVersion() != eb->GetClassVersion() ||
         ea->GetCheckSum() != eb->GetCheckSum())) {
        why = "branch " + name + " holds a " + ea->GetClassName() + " (version " +
              std::to_string(ea->GetClassVersion()) + ") in the merged tree, there a " +
              eb->GetClassName() + " (version " + std::to_string(eb->GetClassVersion()) + ")";
        return false;
    }
    TObjArray &la = *a.GetListOfLeaves(), &lb = *b.GetListOfLeaves();
    // Equal leaf counts let the loop below use UncheckedAt on both lists with one index. Equal
    // sub-branch counts at every position of the flattened lists mean that the two trees nest
    // alike, not just that they have as many branches in total.
    if (la.GetEntriesFast() != lb.GetEntriesFast() ||
        a.GetListOfBranches()->GetEntriesFast() != b.GetListOfBranches()->GetEntriesFast()) {
        why = "branch " + name + " has other leaves or sub-branches";
        return false;
    }
    for (Int_t i = 0; i < la.GetEntriesFast(); ++i) {
        const auto *x = static_cast<const TLeaf *>(la.UncheckedAt(i));
        const auto *y = static_cast<const TLeaf *>(lb.UncheckedAt(i));
        const TLeaf *cx = x->GetLeafCount(), *cy = y->GetLeafCount();
        // The test !cx != !cy must come before the names of the counters are compared: once it has
        // passed, a non-null cx implies a non-null cy, which the last clause dereferences.
        if (std::strcmp(x->ClassName(), y->ClassName()) != 0 || !sameText(x->GetName(), y->GetName()) ||
            !sameText(x->GetTitle(), y->GetTitle()) || x->GetLenStatic() != y->GetLenStatic() ||
            x->GetLenType() != y->GetLenType() || x->GetDataType() != y->GetDataType() ||
            x->GetAddressOffset() != y->GetAddressOffset() || !cx != !cy ||
            (cx && !sameText(cx->GetName(), cy->GetName()))) {
            why = "leaf " + std::string(x->GetName()) + " of branch " + name + " is a " +
                  x->ClassName() + " \"" + x->GetTitle() + "\" in the merged tree, there leaf " +
                  y->GetName() + ", a " + y->ClassName() + " \"" + y->GetTitle() + "\"";
            return false;
        }
    }
    return true;
}

// Patches a copied key: its place and its directory, in the form its version says.
void placeKey(uint8_t *key, Short_t version, Long64_t seek, Long64_t pdir) {
    // A version above 1000 marks the key form with 8-byte file positions, at bytes 18 and 26;
    // otherwise they take 4 bytes each, at 18 and 22. Writing in the form the key already has
    // keeps its length unchanged.
    if (version > 1000) {
        Store64(key + 18, static_cast<uint64_t>(seek));
        Store64(key + 26, static_cast<uint64_t>(pdir));
    } else {
        // The cast cannot cut seek short, since Copy refuses a place above 0x7FFFFFFF for a key of
        // this form before it calls here.
        Store32(key + 18, static_cast<uint32_t>(seek));
        Store32(key + 22, static_cast<uint32_t>(pdir));
    }
}

} // namespace

// Takes over a tree that was read and keeps its branches and leaves but none of its entries:
// tables, counts and byte sums start at zero, and only what Copy adds is counted. The destructor
// deletes the tree, so the caller must not.
TreeMerger::TreeMerger(TTree *layout, TDirectory *dir) : fTree(layout) {
    fTree->SetDirectory(dir);
    fTree->fReadMode = false;
    fTree->fAppending = false;
    fTree->fEntries = 0;
    fTree->fTotBytes = fTree->fZipBytes = 0;
    fTree->fSavedBytes = fTree->fFlushedBytes = 0;
    for (TBranch *b : branchesOf(*fTree)) {
        b->fBasketBytes.clear();
        b->fBasketSeek.clear();
        // fBasketEntry is one longer than the other tables: its last element closes the last
        // basket. With no basket yet that is a single 0, and Copy appends each basket's end after
        // it.
        b->fBasketEntry.assign(1, 0);
        b->fWriteBasket = 0;
        b->fEntries = b->fEntryNumber = b->fFirstEntry = 0;
        b->fTotBytes = b->fZipBytes = 0;
        b->fPending->kept.clear();
        b->fPending->hadBasket = false;
        b->fReadMode = false;
        b->fAddress = nullptr;
        // What was loaded from the layout's old file is dropped, as its entry numbers mean nothing
        // in the merged tree.
        b->fReadFirst = b->fReadEnd = -1;
        b->fReadBasket.clear();
    }
}

TreeMerger::~TreeMerger() {
    delete fTree;
}

Long64_t TreeMerger::GetEntries() const {
    return fTree->fEntries;
}

// Checks the whole tree, down to the header of each basket, and changes nothing in the merged
// tree. Copy runs it first, so that a mismatch is found before any record is written.
bool TreeMerger::CanCopy(TTree &tree, std::string &why) const {
    const std::string name = tree.GetName();
    if (tree.fAutoFlush > 0 || tree.fNClusterRange > 0 || fTree->fAutoFlush > 0 ||
        fTree->fNClusterRange > 0) {
        why = "tree " + name + " is cut into clusters, whose boundaries would not hold in the "
              "merged tree";
        return false;
    }
    // The reader stays null when the tree has no file, and the test below then refuses the tree.
    TFile *file = tree.GetCurrentFile();
    const FileReader *reader = file ? file->GetReader() : nullptr;
    if (!tree.fReadMode || !reader) {
        why = "tree " + name + " was not read from a file";
        return false;
    }
    const std::vector<TBranch *> mine = branchesOf(*fTree), theirs = branchesOf(tree);
    if (mine.size() != theirs.size()) {
        why = "tree " + name + " has " + std::to_string(theirs.size()) + " branches, the merged tree " +
              std::to_string(mine.size());
        return false;
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        if (!sameLayout(*mine[i], *theirs[i], why)) return false;
        const TBranch &b = *theirs[i];
        const std::string bn = b.GetName();
        if (const auto *be = dynamic_cast<const TBranchElement *>(&b)) {
            // Readers need the class's description, which the merged file would lack for any
            // class but those rootlite writes.
            const std::string cls = be->GetClassName();
            // Classes that pass are string, by name, and those of kind Vector except with
            // fVectorType 18, the same exception TBranch::CanAppend makes. Plain branches do not
            // come here, as they are no TBranchElement.
            if (cls != "string" && (b.fKind != EntryKind::Vector || b.fVectorType == 18)) {
                why = "branch " + bn + " holds a " + cls + ", whose class description rootlite " +
                      "cannot carry into the merged file";
                return false;
            }
        }
        if (b.fFileName.Length() > 0) {
            why = "branch " + bn + " keeps its baskets in another file (" + b.fFileName.Data() + ")";
            return false;
        }
        // A negative fWriteBasket is taken as 0, since the cast would turn it into a huge size.
        // The tables may be longer than n but not shorter, and the size tests come before the
        // elements 0 and n are read. The element at n equal to fEntries shows that the baskets
        // account for the branch's entries up to the last.
        const size_t n = b.fWriteBasket < 0 ? 0 : static_cast<size_t>(b.fWriteBasket);
        if (b.fWriteBasket < 0 || b.fBasketBytes.size() < n || b.fBasketSeek.size() < n ||
            b.fBasketEntry.size() < n + 1 || b.fBasketEntry[0] != 0 || b.fBasketEntry[n] != b.fEntries ||
            b.fEntries != tree.fEntries) {
            why = "branch " + bn + " holds entries that are in no basket on file (a basket kept in "
                  "the tree's own record, or tables that disagree with its " +
                  std::to_string(b.fEntries) + " entries)";
            return false;
        }
        for (size_t k = 0; k < n; ++k) {
            KeyHeader key;
            BasketHeader h;
            std::string error;
            // The entry count of a basket is the distance between neighbouring starts: with
            // fBasketEntry {0, 100, 250}, basket 1 must hold 150 entries, and its header has to
            // say so too.
            const Long64_t entries = b.fBasketEntry[k + 1] - b.fBasketEntry[k];
            if (b.fBasketSeek[k] <= 0 || !ReadBasketHeader(*reader, b.fBasketSeek[k], key, h, error)) {
                why = "basket " + std::to_string(k) + " of branch " + bn + " cannot be read" +
                      (error.empty() ? "" : ": " + error);
                return false;
            }
            // The record must agree with the branch's tables on name, size and entries, and must
            // end within the file, because Copy takes key.nbytes bytes from key.at and enters that
            // size in the merged tables.
            if (key.className != "TBasket" || key.name != bn || key.nbytes != b.fBasketBytes[k] ||
                h.nevbuf != entries || key.nbytes < key.keylen ||
                key.at + key.nbytes > reader->Size()) {
                why = "basket " + std::to_string(k) + " of branch " + bn + " is damaged (its record " +
                      "says " + std::to_string(h.nevbuf) + " entries, " + std::to_string(key.nbytes) +
                      " bytes; the branch " + std::to_string(entries) + " entries, " +
                      std::to_string(b.fBasketBytes[k]) + " bytes)";
                return false;
            }
        }
    }
    return true;
}

// Appends the tree's baskets branch by branch, each record as stored, without unpacking it.
// Several trees are merged by calling this once for each, in the order their entries are to
// follow.
bool TreeMerger::Copy(TTree &tree, std::string &why) {
    if (!CanCopy(tree, why)) return false;
    TFile *out = fTree->GetCurrentFile();
    // GetSeekDir, needed for the directory field of each key, is asked of a TDirectoryFile, so any
    // other kind of directory is refused.
    const auto *dir = dynamic_cast<const TDirectoryFile *>(fTree->GetDirectory());
    if (!out || !out->IsWritable() || !dir) {
        why = "the merged tree has no file to be written to";
        return false;
    }
    const FileReader &reader = *tree.GetCurrentFile()->GetReader();
    const std::vector<TBranch *> mine = branchesOf(*fTree), theirs = branchesOf(tree);
    // Entries merged so far, by which this tree's entry numbers are shifted. It stays fixed for
    // the whole call, as fTree->fEntries changes only at the end.
    const Long64_t offset = fTree->fEntries;
    // Each branch's tables as they were, to be put back if a record cannot be copied.
    std::vector<size_t> before(mine.size());
    for (size_t i = 0; i < mine.size(); ++i) before[i] = mine[i]->fBasketBytes.size();
    const Long64_t totBefore = fTree->fTotBytes, zipBefore = fTree->fZipBytes;
    // Cuts the tables back to their former length and returns false, so that a failure can end
    // with "return undo()". Records already appended stay in the output file, but no table names
    // them.
    auto undo = [&]() {
        for (size_t i = 0; i < mine.size(); ++i) {
            TBranch &m = *mine[i];
            // The three tables shrink in step. With before[i] at 1, fBasketEntry {0, 250, 350}
            // loses 350 and closes at 250 again, which is the offset.
            while (m.fBasketBytes.size() > before[i]) {
                m.fBasketBytes.pop_back();
                m.fBasketSeek.pop_back();
                m.fBasketEntry.pop_back();
                --m.fWriteBasket;
            }
            m.fEntries = m.fEntryNumber = offset;
        }
        fTree->fTotBytes = totBefore;
        fTree->fZipBytes = zipBefore;
        fTree->fEntries = offset;
        return false;
    };
    for (size_t i = 0; i < mine.size(); ++i) {
        TBranch &m = *mine[i];
        const TBranch &b = *theirs[i];
        for (Int_t k = 0; k < b.fWriteBasket; ++k) {
            KeyHeader key;
            std::string error;
            if (!reader.ReadKey(b.fBasketSeek[static_cast<size_t>(k)], key, error)) {
                why = "basket " + std::to_string(k) + " of branch " + b.GetName() + ": " + error;
                return undo();
            }
            fRecord.resize(static_cast<size_t>(key.nbytes));
            // The key and fBasketSeek must both name the place where the record lands. The end of
            // the file is therefore read after the writer has drained its records, and nothing
            // else may be written before AppendStoredRecord below.
            out->GetWriter()->DrainRecords();
            const Long64_t seek = out->GetEND();
            // Place 2147483647 still passes, 2147483648 does not. Rewriting the key in the wide
            // form would lengthen it and shift the payload's entry offsets.
            if (key.version <= 1000 && seek > 0x7FFFFFFFLL) {
                why = "basket " + std::to_string(k) + " of branch " + b.GetName() + " has a key of "
                      "the 32-bit form, which cannot name its place beyond 2 GB in the merged file";
                return undo();
            }
            if (!reader.ReadAt(key.at, fRecord.data(), fRecord.size())) {
                why = "basket " + std::to_string(k) + " of branch " + b.GetName() + " lies beyond "
                      "the end of its file";
                return undo();
            }
            // Only the copy in memory is patched, before it is appended; the source file is not
            // touched.
            placeKey(fRecord.data(), key.version, seek, dir->GetSeekDir());
            if (!out->GetWriter()->AppendStoredRecord(fRecord.data(), fRecord.size())) {
                why = "the merged file could not be written";
                return undo();
            }
            // The tables grow only once the record is written, so they never list a basket that
            // failed to get to the file.
            m.fBasketBytes.push_back(key.nbytes);
            m.fBasketSeek.push_back(seek);
            // The basket's start is already there as the last element, so only its end is added.
            // With 250 entries merged before, a first basket of 100 entries adds 350.
            m.fBasketEntry.push_back(offset + b.fBasketEntry[static_cast<size_t>(k) + 1]);
            ++m.fWriteBasket;
            m.fPending->hadBasket = true;
            // fTotBytes counts the unpacked object plus its key, fZipBytes the record as stored.
            // An objlen of 32000 with a keylen of 70 and an nbytes of 9070 adds 32070 to the first
            // and 9070 to the second.
            const Long64_t tot = static_cast<Long64_t>(key.objlen) + key.keylen;
            m.fTotBytes += tot;
            m.fZipBytes += key.nbytes;
            fTree->fTotBytes += tot;
            fTree->fZipBytes += key.nbytes;
        }
        m.fEntries = m.fEntryNumber = offset + b.fEntries;
        // A counter keeps the largest count of all the trees: ROOT sizes the arrays it
        // counts by it.
        TObjArray &lm = *m.GetListOfLeaves();
        // Leaves are paired by index without a check, which holds because sameLayout found equal
        // leaf counts and matching leaves.
        for (Int_t l = 0; l < lm.GetEntriesFast(); ++l)
            static_cast<TLeaf *>(lm.UncheckedAt(l))
                ->UpdateMaximum(static_cast<const TLeaf *>(b.fLeaves.UncheckedAt(l))->GetMaximum());
    }
    // Set last, once every branch has reached the same new count.
    fTree->fEntries = offset + tree.fEntries;
    return true;
}

// Copy puts only basket records into the file. The tree's own record, which lists them, is written
// here, so this call belongs after the last Copy.
Int_t TreeMerger::Write() {
    return fTree->Write();
}

} // namespace rootlite

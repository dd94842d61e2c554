// Entries added to a tree read from a file, as ROOT adds them: new baskets follow the old ones,
// which stay where they are on file. Each branch's tables (fBasketBytes, fBasketEntry,
// fBasketSeek) are cut to the baskets on file and grow from there; fWriteBasket, fEntries and
// the byte sums of branch and tree grow with each basket written. The tree is then written as
// a new cycle (or over its newest one with kOverwrite) that lists old and new baskets.
//
// What rootlite cannot extend is refused at the first Fill, before any branch takes an entry:
// a branch kind rootlite does not write, baskets kept elsewhere than the file or inside the
// tree's record, basket tables that do not end at the branch's entry count, and trees cut into
// clusters (rootlite cuts baskets per branch and could not keep the cluster boundaries true).

#include "TBranch.h"
#include "TBranchElement.h"
#include "TError.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "tree/Basket.h"
#include "tree/BranchBaskets.h"
#include "tree/Collections.h"

#include <algorithm>
#include <string>

namespace {

// Leaves whose values a leaf list writes (TLeafC and TLeafElement are not among them).
bool writableLeaf(const TLeaf &leaf) {
    if (dynamic_cast<const TLeafC *>(&leaf) || dynamic_cast<const TLeafElement *>(&leaf)) return false;
    const Int_t type = leaf.GetDataType();
    return type != 0 && leaf.GetLenType() == rootlite::BasicWidth(type) && leaf.GetLenStatic() >= 1;
}

} // namespace

bool TBranch::CanAppend(std::string &why) const {
    if (fFileName.Length() > 0) {
        why = "keeps its baskets in another file (" + std::string(fFileName.Data()) + ")";
        return false;
    }
    if (fBranches.GetEntriesFast() > 0) {
        why = "has sub-branches (a split object), which rootlite does not write";
        return false;
    }
    if (const auto *be = dynamic_cast<const TBranchElement *>(this)) {
        const bool known = fKind == rootlite::EntryKind::String ||
                           (fKind == rootlite::EntryKind::Vector && fVectorType != 18);
        if (!known || be->GetID() != -1) {
            why = std::string("holds a ") + be->GetClassName() + ", which rootlite does not write";
            return false;
        }
        if (fLeaves.GetEntriesFast() != 1 || !dynamic_cast<const TLeafElement *>(fLeaves.At(0)) ||
            fEntryOffsetLen <= 0) {
            why = "is not laid out as ROOT lays out a branch of that class";
            return false;
        }
    } else {
        if (IsA() != TBranch::Class() || fLeaves.GetEntriesFast() == 0) {
            why = "is of a kind rootlite does not write";
            return false;
        }
        for (const TObject *o : fLeaves) {
            const TLeaf &leaf = *static_cast<const TLeaf *>(o);
            if (!writableLeaf(leaf)) {
                why = std::string("has leaf ") + leaf.GetName() + " of type " + leaf.GetTypeName() +
                      ", which rootlite does not write";
                return false;
            }
            if (leaf.GetLeafCount() && fEntryOffsetLen <= 0) {
                why = std::string("has the variable-length leaf ") + leaf.GetName() +
                      " but no entry offsets in its baskets";
                return false;
            }
        }
    }
    const Long64_t treeEntries = fTree ? fTree->GetEntries() : fEntries;
    if (fEntries != treeEntries) {
        why = "holds " + std::to_string(fEntries) + " entries, the tree " + std::to_string(treeEntries);
        return false;
    }
    if (fWriteBasket < 0 || fBasketBytes.size() < static_cast<size_t>(fWriteBasket) ||
        fBasketSeek.size() < static_cast<size_t>(fWriteBasket) ||
        fBasketEntry.size() < static_cast<size_t>(fWriteBasket) + 1) {
        why = "has basket tables shorter than its baskets";
        return false;
    }
    if (fFirstEntry != 0 || fEntryNumber != fEntries ||
        fBasketEntry[static_cast<size_t>(fWriteBasket)] != fEntries) {
        why = "holds entries that are in no basket on file (a basket kept inside the tree's "
              "record, or counts that disagree)";
        return false;
    }
    for (Int_t i = 0; i < fWriteBasket; ++i)
        if (fBasketSeek[static_cast<size_t>(i)] <= 0 || fBasketBytes[static_cast<size_t>(i)] <= 0 ||
            (i > 0 && fBasketEntry[static_cast<size_t>(i)] < fBasketEntry[static_cast<size_t>(i) - 1])) {
            why = "has basket " + std::to_string(i) + " in no place on file";
            return false;
        }
    return true;
}

void TBranch::StartAppending() {
    // The tables as read hold fMaxBaskets slots; new baskets take the slots after the last one
    // on file, and fBasketEntry keeps its closing fEntries.
    fBasketBytes.resize(static_cast<size_t>(fWriteBasket));
    fBasketSeek.resize(static_cast<size_t>(fWriteBasket));
    fBasketEntry.resize(static_cast<size_t>(fWriteBasket) + 1);
    fPending->kept.clear();
    fPending->basket.reset(new rootlite::PendingBasket);
    fPending->basket->data.reserve(2 * static_cast<size_t>(fBasketSize > 0 ? fBasketSize : 32000) + 1024);
    fPending->basket->nevbufsize = fEntryOffsetLen;
    if (fWriteBasket > 0) fPending->hadBasket = true;
    fAppendFrom = fEntries;
}

bool TBranch::CanFill(std::string &why) const {
    if (fReadMode && fAppendFrom < 0) {
        why = "was read from a file: TTree::Fill adds entries to it";
        return false;
    }
    const bool object = fKind == rootlite::EntryKind::String ||
                        fKind == rootlite::EntryKind::VectorDouble ||
                        fKind == rootlite::EntryKind::VectorUShort ||
                        fKind == rootlite::EntryKind::Vector;
    if (object && !fAddress) {
        // ROOT refuses these too ("attempt to fill branch while address is not set").
        why = "has no address: give SetBranchAddress one before Fill";
        return false;
    }
    if (fKind == rootlite::EntryKind::Vector && !fVectorAccess.get) {
        why = std::string("holds a ") + static_cast<const TBranchElement *>(this)->GetClassName() +
              ": give SetBranchAddress the address of a pointer to one";
        return false;
    }
    if (fKind == rootlite::EntryKind::LeafList && !fAddress)
        for (const TObject *o : fLeaves) {
            const TLeaf *count = static_cast<const TLeaf *>(o)->GetLeafCount();
            const TBranch *owner = count ? count->GetBranch() : nullptr;
            // Zeros would give the counted array values that were never filled.
            if (owner && owner != this && owner->GetAddress()) {
                why = std::string("has no address, while the counter ") + count->GetName() +
                      " of its leaf " + o->GetName() + " has one";
                return false;
            }
        }
    return true;
}

const void *TBranch::FillAddress() {
    if (fAddress) return fAddress;
    // Zeros for every fixed value; a counted array takes its counter's value, 0 here too.
    size_t need = 8;
    for (const TObject *o : fLeaves) {
        const TLeaf &leaf = *static_cast<const TLeaf *>(o);
        if (!leaf.GetLeafCount())
            need = std::max(need, static_cast<size_t>(leaf.GetAddressOffset()) +
                                      static_cast<size_t>(leaf.GetLenType()) * leaf.GetLenStatic());
    }
    if (fZeroes.size() < need) fZeroes.assign(need, 0);
    return fZeroes.data();
}

bool TTree::StartAppending() {
    TFile *file = GetCurrentFile();
    if (!file || !file->IsWritable()) {
        Error("TTree::Fill", "tree %s was read from a file not open for writing: open it with "
              "\"UPDATE\" to add entries; nothing is filled", GetName());
        return false;
    }
    if (fAutoFlush > 0 || fNClusterRange > 0) {
        Error("TTree::Fill", "cannot add entries to tree %s: its entries are cut into clusters "
              "(fAutoFlush %lld), which rootlite cannot extend; nothing is filled", GetName(),
              static_cast<long long>(fAutoFlush));
        return false;
    }
    std::string why;
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i) {
        const TBranch *b = static_cast<const TBranch *>(fBranches.UncheckedAt(i));
        if (!b->CanAppend(why)) {
            Error("TTree::Fill", "cannot add entries to tree %s: branch %s %s; nothing is filled",
                  GetName(), b->GetName(), why.c_str());
            return false;
        }
    }
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i)
        static_cast<TBranch *>(fBranches.UncheckedAt(i))->StartAppending();
    fAppending = true;
    return true;
}

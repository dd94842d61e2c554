#ifndef ROOTLITE_TreeMerger
#define ROOTLITE_TreeMerger

#include "RtypesCore.h"

#include <string>
#include <vector>

class TDirectory;
class TTree;

namespace rootlite {

// Trees of one layout concatenated into a new tree, entries in the order the trees are
// copied. Their baskets are copied as they are stored (neither decompressed nor compressed
// again), the way ROOT's fast merge copies them: the records keep their keys, only the key's
// place and directory change, and the merged tree's basket tables list them all.
//
// What cannot be copied so is refused, with the reason: another layout (branches, leaves,
// classes, entry offsets), baskets kept outside the file's records (inside the tree's own
// record, or in another file), tables that disagree with the baskets, trees cut into
// clusters (their boundaries would not hold in the merged tree), a basket of the 32-bit key
// form that would land beyond 2 GB.
class TreeMerger {
  public:
    // The merged tree takes layout's branches, leaves and settings; layout is a tree read
    // from a file, owned from now on, and moved into dir, where Write puts it.
    TreeMerger(TTree *layout, TDirectory *dir);
    ~TreeMerger();
    TreeMerger(const TreeMerger &) = delete;
    TreeMerger &operator=(const TreeMerger &) = delete;

    // Whether tree (read from a file) can be copied: its layout is the merged tree's and
    // every basket's header says what its branch's tables say. Reads the basket headers, not
    // their data; why says what stands in the way.
    bool CanCopy(TTree &tree, std::string &why) const;
    // Appends tree's entries by copying its baskets; CanCopy's checks are made again. A
    // failure leaves the merged tree's tables as they were.
    bool Copy(TTree &tree, std::string &why);

    TTree *GetTree() const { return fTree; }
    Long64_t GetEntries() const;
    // Writes the merged tree into its directory; the number of bytes written, 0 on failure.
    Int_t Write();

  private:
    TTree *fTree;
    std::vector<uint8_t> fRecord; // one basket's record, reused
};

} // namespace rootlite

#endif

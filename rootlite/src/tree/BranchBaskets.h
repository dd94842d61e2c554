#ifndef ROOTLITE_TREE_BRANCHBASKETS_H
#define ROOTLITE_TREE_BRANCHBASKETS_H

// A branch's baskets on their way to its tree's file: the one being filled, full ones kept
// while the tree has no file, and how many were handed to the file's writer and are not on
// the file yet (their sizes and seeks reach the branch's tables once they are).

#include "TBranch.h"
#include "tree/Basket.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFile;
class TKey;

namespace rootlite {

struct BranchBaskets {
    std::unique_ptr<PendingBasket> basket{new PendingBasket}; // entries not yet written
    std::vector<std::unique_ptr<PendingBasket>> kept; // full baskets of a tree without a file
    bool hadBasket = false; // a basket was ever started
    int inFlight = 0;       // baskets handed to the file, not yet on it
    int keylen = 0;         // key length of the branch's baskets, 0 until worked out

    // Asked at every fill: worked out once.
    static int KeyLength(const TBranch &br) {
        const int n = br.fPending->keylen;
        return n > 0 ? n : WorkOutKeyLength(br);
    }
    static int WorkOutKeyLength(const TBranch &br);
    // Hands basket number of br to the file's writer.
    static bool Submit(TBranch &br, PendingBasket &b, Int_t number, TFile *file);
    // The writer's call once the basket is on file (ok) or could not be written.
    static void Written(void *branch, int64_t number, const TKey &key, bool ok);
};

} // namespace rootlite

#endif

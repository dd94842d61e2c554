#ifndef QUINDLE_MERGE_H
#define QUINDLE_MERGE_H

// Merging ROOT files as hadd merges them: histograms added with their statistics, profiles
// as profiles, trees concatenated by copying their baskets, directories recursively, other
// objects kept from the first file that has them. Used by quindle-merge and the campaign.

#include <ostream>
#include <string>
#include <vector>

namespace quindle {

struct MergeOptions {
    bool force = false;     // -f: the target is replaced when it exists
    bool skipBad = false;   // -k: a missing or damaged source is left out, not an error
    bool skipTrees = false; // -T: trees are left out
    int jobs = 1;           // -j: processes merging parts of the sources at once
    int maxOpen = 0;        // -n: files open at once (0: no limit; one source is open at a time)
    int verbosity = 99;     // -v: 0 errors only, 1 the sources, 2 and more each object
    // -fN: the target's compression (algorithm * 100 + level); -1: the first source's (-ff,
    // -fk). Baskets are copied as they are stored whatever this says.
    int compression = 101;
};

// What a merge did; figures for the caller's report.
struct MergeResult {
    bool ok = false;
    int sources = 0, skipped = 0;
    int histograms = 0, trees = 0, kept = 0, leftOut = 0;
    long long entries = 0; // of all trees
};

// Merges sources, in order, into target, written beside it and renamed when complete. Errors
// and notes go to log; result.ok false when nothing (or, with objects left out, not all) was
// merged.
MergeResult MergeFiles(const std::string &target, const std::vector<std::string> &sources,
                       const MergeOptions &options, std::ostream &log);

} // namespace quindle

#endif

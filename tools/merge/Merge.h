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

// Sources named in a list file, one path a line ("#" starts a comment), as "@FILE" names
// them on the command line; false with the reason when it cannot be read.
bool ReadSourceList(const std::string &file, std::vector<std::string> &sources, std::string &error);

// A campaign's outputs merged in groups: each target from its sources (per campaign: one
// group of every run's output; per chosen groups of runs: one group each).
struct MergeGroup {
    std::string target;
    std::vector<std::string> sources;
};
// Consecutive runs' outputs, perGroup at a time (0: all in one), into targets made from
// pattern: "%d" replaced by the group's number from 0 ("merged_%d.root"), or the pattern as
// it is for a single group.
std::vector<MergeGroup> GroupOutputs(const std::vector<std::string> &outputs, const std::string &pattern,
                                     size_t perGroup);
// Merges each group in turn; one result per group.
std::vector<MergeResult> MergeGroups(const std::vector<MergeGroup> &groups, const MergeOptions &options,
                                     std::ostream &log);

} // namespace quindle

#endif

// quindle-merge: ROOT files merged as hadd merges them (Merge.h), with hadd's flags.

#include "Merge.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Goes to standard output for -h and, after the error line, to standard error from wrong().
const char kUsage[] =
    "Usage: quindle-merge [-f] [-fk] [-ff] [-f0..-f9] [-k] [-T] [-j N] [-n N] [-v N] TARGET SOURCES...\n"
    "       quindle-merge -h | --help | --version\n"
    "\n"
    "Merges the ROOT files SOURCES (\"@FILE\" stands for the files FILE lists, one a line), in\n"
    "the order given, into the new ROOT file TARGET, as ROOT's hadd does: histograms (TH1, TH2,\n"
    "their F/D/I kinds) are added with their errors, entries and statistics, profiles (TProfile,\n"
    "TProfile2D) merged as profiles, trees concatenated (entries in the order of the sources) by\n"
    "copying their baskets as they are stored, directories merged recursively; other objects\n"
    "cannot be merged and are kept from the first source that has them, with a message. Of\n"
    "several cycles of a name the highest is taken. Histograms of different bins, and trees of\n"
    "different layouts, are refused. TARGET is written under a hidden temporary name beside it\n"
    "and takes its name only when complete.\n"
    "\n"
    "  -f            replace TARGET when it exists (never a source)\n"
    "  -fN, -fNNN    TARGET's compression: level N (0-9) of zlib, or algorithm*100+level (only\n"
    "                algorithm 1, zlib, is available); default 101. Baskets keep theirs.\n"
    "  -fk, -ff      TARGET's compression that of the first source (baskets always keep theirs)\n"
    "  -k            skip sources that are missing or damaged instead of failing\n"
    "  -T            leave trees out\n"
    "  -j N          merge with N processes: parts of the sources at once, then the parts\n"
    "  -n N          files open at once (0: no limit); one source is open at a time in any case\n"
    "  -v N          verbosity: 0 errors only, 1 the sources and kept objects (default 99)\n"
    "\n"
    "Exit status: 0 merged (sources skipped by -k are listed); 1 not merged, or objects that\n"
    "rootlite cannot read were left out; 2 a wrong command line.\n";

// Reads a whole decimal number from 0 to 1000000. Text left over makes it fail ("12x"), and a
// value too large for long comes back from strtol as LONG_MAX, which the upper limit refuses. The
// limit also makes the cast to int exact. On failure out keeps its value.
bool number(const char *s, int &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (*end || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the exit status for a bad command line, so that main can report and leave in one
// statement.
int wrong(const std::string &what) {
    std::cerr << "quindle-merge: " << what << "\n" << kUsage;
    return 2;
}

} // namespace

// Options come first, then the target, then the sources. Nothing is merged until the whole command
// line has been accepted.
int main(int argc, char **argv) {
    quindle::MergeOptions opt;
    // Each long option returns the letter of its short form, so one switch serves both. 'V' is
    // missing from the short option string and can come only from --version.
    static const option kLong[] = {{"force", optional_argument, nullptr, 'f'},
                                   {"skip-errors", no_argument, nullptr, 'k'},
                                   {"no-trees", no_argument, nullptr, 'T'},
                                   {"jobs", required_argument, nullptr, 'j'},
                                   {"max-open", required_argument, nullptr, 'n'},
                                   {"verbose", required_argument, nullptr, 'v'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
    int c;
    // Keeps getopt from printing its own messages; the default case below reports the error
    // instead.
    opterr = 0;
    // The leading '+' ends the options at the first other word, so anything after TARGET is taken
    // as a source. The two colons after f make its value optional and attached: "-f5" sets a
    // level, while in "-f 5" the 5 becomes the target.
    while ((c = getopt_long(argc, argv, "+f::kTj:n:v:h", kLong, nullptr)) != -1) {
        switch (c) {
        case 'f': {
            // Each form of -f turns replacement on, -f5 and -fk included.
            opt.force = true;
            const char *a = optarg;
            if (!a) break;
            if (*a == 'k' || *a == 'f') {
                // -fk206: the setting after k applies to everything but the baskets.
                int v = -1;
                if (a[1] && !number(a + 1, v)) return wrong(std::string("bad option -f") + a);
                // -1 is passed on when no number follows the letter; -fk206 and -ff206 both give
                // 206.
                opt.compression = a[1] ? v : -1;
                break;
            }
            int v = 0;
            if (!number(a, v)) return wrong(std::string("bad option -f") + a);
            // A single digit is a zlib level, so 5 becomes 105 and 0 becomes 100. From 10 upwards
            // the number is taken as the complete setting, so 206 stays 206.
            opt.compression = v < 10 ? 100 + v : v;
            break;
        }
        case 'k': opt.skipBad = true; break;
        case 'T': opt.skipTrees = true; break;
        case 'j':
            if (!number(optarg, opt.jobs) || opt.jobs < 1) return wrong("-j takes a number of processes");
            break;
        case 'n':
            // Unlike -j, this accepts 0, which means no limit.
            if (!number(optarg, opt.maxOpen)) return wrong("-n takes a number of files");
            break;
        case 'v':
            if (!number(optarg, opt.verbosity)) return wrong("-v takes a number");
            break;
        case 'h': std::cout << kUsage; return 0;
        case 'V': std::cout << "quindle-merge " << QUINDLE_VERSION << "\n"; return 0;
        default:
            // optopt holds the letter of a refused short option. It is 0 for an unknown long
            // option, and the word getopt has just passed is shown instead.
            return wrong(std::string("unknown option ") + (optopt ? std::string("-") + char(optopt) : argv[optind - 1]));
        }
    }
    if (argc - optind < 2) return wrong("a target and at least one source are needed");
    const std::string target = argv[optind];
    std::vector<std::string> sources;
    for (int i = optind + 1; i < argc; ++i) {
        std::string error;
        // A lone "@" is an ordinary file name. A list that cannot be read counts as a wrong
        // command line and ends with status 2.
        if (argv[i][0] == '@' && argv[i][1]) {
            if (!quindle::ReadSourceList(argv[i] + 1, sources, error)) return wrong(error);
        } else {
            sources.push_back(argv[i]);
        }
    }
    // Messages go to standard error, which leaves standard output to the help and version texts.
    const quindle::MergeResult r = quindle::MergeFiles(target, sources, opt, std::cerr);
    if (opt.verbosity >= 1 && r.ok)
        std::cerr << "quindle-merge: wrote " << target << " from " << r.sources << " sources"
                  << (r.skipped ? " (" + std::to_string(r.skipped) + " skipped)" : std::string()) << ": "
                  << r.histograms << " histograms, " << r.trees << " trees (" << r.entries
                  << " entries), " << r.kept << " objects kept\n";
    return r.ok ? 0 : 1;
}

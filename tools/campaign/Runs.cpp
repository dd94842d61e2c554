// Finding the runs of a campaign and deciding, before anything is started, what each needs.
#include "Campaign.h"
#include "OutputCheck.h"
#include "Slurm.h"
#include "TempFiles.h"

#include "AsciiRoot.h"
#include "OutputName.h"
#include "base/ReplacingFile.h"
#include "detail/Format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace campaign {

namespace {

// The header with a 4-byte run time, the shorter of the two: anything shorter is no run.
constexpr long long kMinRunBytes = orvella::detail::kHeaderShortTime.length;

// The size test comes first because the subtraction would wrap around for a string shorter than
// the tail.
bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Collects the .orv files of one folder into found, in the order readdir gives them; add_argument
// sorts the whole list afterwards. A folder that cannot be opened adds nothing and reports
// nothing.
void scan(const std::string &dir, bool recursive, std::vector<std::string> &found) {
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> sub;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = (ends_with(dir, "/") ? dir : dir + "/") + name;
        struct stat st;
        // stat follows symbolic links, so a link to a run counts as a run. An entry that cannot be
        // examined, such as a dangling link, is passed over.
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) sub.push_back(path);
        } else if (ends_with(name, ".orv")) {
            found.push_back(path);
        }
    }
    // Closed before going down, so a deep tree holds one open folder at a time.
    closedir(d);
    std::sort(sub.begin(), sub.end());
    for (const std::string &s : sub)
        scan(s, recursive, found);
}

// Compares down to the nanosecond. Equal times are not newer, so an output stamped the same as its
// run is converted again.
bool newer(const struct stat &a, const struct stat &b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Why the path is no run at all, or an empty text.
std::string not_a_run(const std::string &path, struct stat &st) {
    // Fills st for the caller too: plan compares its time with the output's, which is valid once
    // the returned text is empty.
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "not found" : std::string("cannot read: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (access(path.c_str(), R_OK) != 0) return std::string("cannot read: ") + std::strerror(errno);
    if (st.st_size == 0) return "empty file";
    // Tested before the length, so that a short text file is reported as text and not as a cut-off
    // run.
    if (is_text(path.c_str())) return "text file, not a run";
    if (st.st_size < kMinRunBytes) return "shorter than a run header";
    return std::string();
}

} // namespace

const char *status_name(Status s) {
    switch (s) {
    case Status::Converted:
        return "converted";
    case Status::Skipped:
        return "skipped";
    case Status::Failed:
        return "failed";
    default:
        return "pending";
    }
}

bool add_argument(const std::string &arg, bool recursive, std::vector<Run> &runs) {
    struct stat st;
    if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::vector<std::string> found;
        scan(arg, recursive, found);
        std::sort(found.begin(), found.end());
        for (const std::string &p : found)
            runs.push_back(new_run(p));
        return !found.empty();
    }
    runs.push_back(new_run(arg));
    return true;
}

bool add_list(const std::string &list, std::vector<Run> &runs, std::string &err) {
    std::ifstream in(list);
    if (!in) {
        err = "cannot read the list " + list + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find_first_not_of(" \t\r");
        if (a == std::string::npos || line[a] == '#') continue;
        const size_t b = line.find_last_not_of(" \t\r");
        runs.push_back(new_run(line.substr(a, b - a + 1)));
    }
    return true;
}

std::string output_path(const std::string &run, const std::string &extpath) {
    return quindle::output_paths(run, extpath.empty() ? nullptr : extpath.c_str()).rootfile;
}

std::string temp_beside(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "." and "-XXXXXX" add 8 bytes: a long name gives up its last 8, cut where no UTF-8
    // character is split.
    if (name.size() > 56) {
        size_t cut = name.size() - 8;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return dir + "." + name + "-XXXXXX";
}

void remove_temp_leftovers(const std::vector<std::string> &paths, bool dry_run) {
    // Each folder read once: its temporary names up to their random part.
    std::map<std::string, std::set<std::string>> stems;
    for (const std::string &path : paths) {
        const std::string tmpl = temp_beside(path);
        const size_t slash = tmpl.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : tmpl.substr(0, slash + 1);
        stems[dir].insert(tmpl.substr(dir.size(), tmpl.size() - dir.size() - 6));
    }
    for (const auto &folder : stems) {
        auto matches = [&](const std::string &name) {
            // six of mkstemp's letters and digits after the stem
            return name.size() > 7 &&
                   std::all_of(name.end() - 6, name.end(),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }) &&
                   folder.second.count(name.substr(0, name.size() - 6)) != 0;
        };
        for (const std::string &name : quindle::remove_unheld(folder.first, matches, dry_run))
            std::cerr << "quindle-campaign: " << (dry_run ? "would remove " : "removed ")
                      << printable(folder.first + name) << ", left by a campaign that was killed" << std::endl;
    }
}

namespace {

bool same_bytes(const std::string &a, const std::string &b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount()) return false;
        if (fa.gcount() == 0) return fa.eof() && fb.eof();
        if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    }
}

// Earlier versions set a good file aside as .NAME.root.campaign-old while converting it
// again; a campaign killed outright left it there in place of the file. It goes back when the
// final name is free; it is dropped only when the file there is complete and the leftover is
// the same bytes or older; otherwise both stay and the user is told.
void settle_leftover(const std::string &output, const Options &opt) {
    const size_t slash = output.rfind('/');
    const std::string old = output.substr(0, slash + 1) + "." + output.substr(slash + 1) + ".campaign-old";
    struct stat ls, os;
    if (lstat(old.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) return;
    const std::string shown = printable(old);
    if (lstat(output.c_str(), &os) != 0 && errno != ENOENT) {
        std::cerr << "quindle-campaign: kept the leftover " << shown << ": cannot look at "
                  << printable(output) << ": " << std::strerror(errno) << std::endl;
        return;
    }
    if (lstat(output.c_str(), &os) != 0) {
        if (opt.dry_run) {
            std::cerr << "quindle-campaign: would put back " << shown << " as " << printable(output)
                      << std::endl;
            return;
        }
        if (rootlite::RenameInto(old, output, false) == 0) {
            if (!opt.quiet)
                std::cerr << "quindle-campaign: put back " << printable(output)
                          << " from the leftover of an interrupted campaign" << std::endl;
            return;
        }
        if (errno != EEXIST || lstat(output.c_str(), &os) != 0) {
            std::cerr << "quindle-campaign: cannot put back " << shown << " as " << printable(output)
                      << ": " << std::strerror(errno) << std::endl;
            return;
        }
    }
    std::string why;
    const bool older = ls.st_mtim.tv_sec < os.st_mtim.tv_sec ||
                       (ls.st_mtim.tv_sec == os.st_mtim.tv_sec && ls.st_mtim.tv_nsec < os.st_mtim.tv_nsec);
    const bool complete = S_ISREG(os.st_mode) && root_complete(output, why);
    // A newer file of fewer events (one of none, for a run that could not be opened) does
    // not make up for the leftover.
    std::string ignored;
    const bool fewer = complete && older && root_nevents(output, ignored) < root_nevents(old, ignored);
    if (complete && ((older && !fewer) || same_bytes(old, output))) {
        if (opt.dry_run) {
            std::cerr << "quindle-campaign: would remove the leftover " << shown << std::endl;
        } else if (unlink(old.c_str()) == 0 && !opt.quiet) {
            std::cerr << "quindle-campaign: removed the leftover " << shown << ": "
                      << printable(output) << " is complete and " << (older ? "newer" : "the same")
                      << std::endl;
        }
        return;
    }
    std::cerr << "quindle-campaign: kept the leftover " << shown << " of an interrupted campaign: "
              << printable(output) << " is there too, but "
              << (!complete ? "not complete" : fewer ? "of fewer events" : "not newer")
              << "; compare the two and remove one" << std::endl;
}

// A run that holds at least one event: its first one can be read. The reader's own lines
// would go into the table.
bool holds_events(const std::string &run) {
    std::ostringstream quiet;
    std::streambuf *const out = std::cout.rdbuf(quiet.rdbuf());
    AsciiRoot a;
    a.set_verbose(false);
    a.open(run.c_str());
    const bool some = a.is_open() && a.read_event() == 0;
    a.close();
    std::cout.rdbuf(out);
    return some;
}

} // namespace

void plan(std::vector<Run> &runs, const Options &opt) {
    std::map<std::string, size_t> seenRun, seenOut;
    std::vector<Run> kept;
    std::vector<std::string> results; // whose temporary files a killed task may have left
    for (Run &r : runs) {
        // A bare name would make Quindle look for a folder inside the run itself.
        if (r.path.find('/') == std::string::npos) r.path = "./" + r.path;
        const std::string real = absolute(r.path);
        if (seenRun.count(real)) continue; // listed twice
        seenRun[real] = kept.size();
        r.output = output_path(r.path, opt.extpath);
        struct stat st;
        r.reason = not_a_run(r.path, st);
        if (!r.reason.empty()) {
            r.status = Status::Failed;
        } else if (seenOut.count(absolute(r.output))) {
            r.status = Status::Failed;
            r.reason = "same output as " + kept[seenOut[absolute(r.output)]].path;
        } else {
            seenOut[absolute(r.output)] = kept.size();
            settle_leftover(r.output, opt);
            results.push_back(result_path(r.output));
            struct stat ost;
            std::string why;
            if (!opt.force && stat(r.output.c_str(), &ost) == 0 && newer(ost, st) &&
                root_complete(r.output, why)) {
                const long long events = root_nevents(r.output, why);
                // The file Quindle leaves for a run it could not open has no events; once the
                // run can be read it is converted.
                if (events != 0 || !holds_events(r.path)) {
                    r.status = Status::Skipped;
                    r.bytes = ost.st_size;
                    r.events = events;
                } else {
                    r.note = "its ROOT file holds no events, the run does";
                }
            }
        }
        kept.push_back(r);
    }
    runs.swap(kept);
    remove_temp_leftovers(results, opt.dry_run);
}

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may use, which can be fewer than the machine
    // has. The count of online cores is the fallback, and 1 the last resort.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string self_dir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// The folder made absolute, not the file: a run may be a symbolic link that is to stay one.
std::string absolute(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char buf[PATH_MAX];
    // When the folder cannot be resolved, for instance because it does not exist yet, the path
    // comes back unchanged.
    if (!realpath(dir.empty() ? "/" : dir.c_str(), buf)) return path;
    std::string d = buf;
    return (d == "/" ? d : d + "/") + base;
}

} // namespace campaign

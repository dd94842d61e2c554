// quindle-merge's work (Merge.h). Each source is read whole before any of it is merged: its
// histograms and trees are read, and every basket header checked, so that a damaged source
// is found before it changes the sums (and, with -k, is left out cleanly). Then its
// histograms are added to the sums (TH1::Merge, one source at a time, so that memory does not
// grow with the number of sources), its trees' baskets copied into the target (TreeMerger),
// and it is closed. The sums, trees and kept objects are written at the end, each directory's
// in the order the sources first listed them.

#include "Merge.h"

#include "SafeOutput.h"

#include "TDirectoryFile.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "TreeMerger.h"
#include "file/FileReader.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

namespace quindle {

namespace {

struct Node;

// One name in a directory of the target.
struct Entry {
    // Read gives a new entry Dir or Tree from the key's class name alone. A histogram starts as
    // Other and turns into Hist once its object has been read and proves to be a TH1.
    enum Kind { Hist, Tree, Dir, Other } kind = Other;
    std::string name, cls, title;
    // Owned by the entry, as are kept, next and nextTree.
    TH1 *sum = nullptr;                          // Hist: the sum so far
    std::unique_ptr<rootlite::TreeMerger> tree;  // Tree
    std::unique_ptr<Node> dir;                   // Dir
    TObject *kept = nullptr;                     // Other: the first source's object
    std::string keptFrom;
    // The current source's part, read and not yet merged.
    TObject *next = nullptr;
    // Reads its baskets from the current source, so it has to be deleted before that source is
    // closed.
    TTree *nextTree = nullptr;
    ~Entry();
};

// One directory of the target, and of the sources as far as they have it. Entries are only
// appended while sources are read, which keeps the order of first listing and lets Drop undo a
// source by cutting the vector back to its earlier length.
struct Node {
    Node *parent = nullptr;
    std::string name, title;
    // Null until OutDir first needs it; for the top node it is the target file itself, set by Run.
    TDirectory *out = nullptr;
    std::vector<std::unique_ptr<Entry>> entries;
    // Plain pointers into entries: a name has to leave this map whenever its entry is destroyed.
    std::map<std::string, Entry *> byName;
};

// Defined here and not in the struct because deleting dir needs the complete Node. Commit sets
// next and nextTree to null when it hands them on or deletes them, so nothing is deleted twice.
Entry::~Entry() {
    delete sum;
    delete kept;
    delete next;
    delete nextTree;
}

// Exact names only. A tree of another class gets past this test and is recognised in Read by its
// type, after it has been read.
bool isTreeClass(const std::string &cls) {
    return cls == "TTree" || cls == "TNtuple" || cls == "TNtupleD";
}

bool isDirClass(const std::string &cls) {
    return cls == "TDirectory" || cls == "TDirectoryFile";
}

// Classes rootlite reads: a record of one that cannot be read is damaged.
bool knownClass(const std::string &cls) {
    // A prefix is enough: "TH1D" matches "TH1" and "TProfile2D" matches "TProfile", while "TH3D"
    // matches none and so counts as unknown.
    for (const char *p : {"TH1", "TH2", "TProfile", "TTree", "TNtuple", "TGraph", "TF1", "TNamed",
                          "TObjString", "TParameter", "TList", "TCanvas"})
        if (cls.compare(0, std::strlen(p), p) == 0) return true;
    return false;
}

// Holds the state of one merge. For each source Run calls Read, then either Commit, which empties
// the next slots into the sums, or Drop, which empties them and removes the entries just made.
// WriteAll comes once, after the last source.
class Merger {
  public:
    Merger(const MergeOptions &o, std::ostream &log, MergeResult &r) : fOpt(o), fLog(log), fRes(r) {}
    ~Merger() {
        // The trees leave the target's directories before it closes (and is discarded).
        fTop.entries.clear();
        // Null after a successful Run, which closes the file itself; this serves the runs that
        // ended early.
        if (fOut) fOut->Close();
        delete fOut;
    }

    bool Run(const std::string &target, const std::vector<std::string> &sources);

  private:
    // Reads a source's objects into the entries' next slots; false when it is damaged.
    bool Read(TDirectory &src, Node &node, const std::string &path, std::string &why);
    // Merges what Read read; false on a failure that spoils the target.
    bool Commit(Node &node, const std::string &source, std::string &why);
    // Drops what Read read (and the entries it made).
    void Drop(Node &node);
    TDirectory *OutDir(Node &node);
    bool WriteAll(Node &node, std::string &why);

    const MergeOptions &fOpt;
    std::ostream &fLog;
    MergeResult &fRes;
    TFile *fOut = nullptr;
    Node fTop;
    // Entries made while reading the current source, per node: undone when it is dropped.
    std::map<Node *, size_t> fSizes;
};

// Fills only the next slots, and adds entries where a name is new; sums, kept objects and the
// target stay as they were, so that Drop can undo it. On false the slots may be partly filled and
// the caller has to call Drop.
bool Merger::Read(TDirectory &src, Node &node, const std::string &path, std::string &why) {
    TList *keys = src.GetListOfKeys();
    if (!keys) return true;
    // The highest cycle of each name, as hadd takes it.
    std::map<std::string, TKey *> newest;
    // The map sorts by name, so the order in which the keys were listed is held separately.
    std::vector<std::string> order;
    for (TObject *o : *keys) {
        auto *k = static_cast<TKey *>(o);
        auto it = newest.find(k->GetName());
        if (it == newest.end()) {
            newest[k->GetName()] = k;
            order.push_back(k->GetName());
        } else if (k->GetCycle() > it->second->GetCycle()) {
            // Only the key is replaced and the name keeps its place: with "h;1" and "h;2" listed,
            // cycle 2 is read at the position where h first appeared.
            it->second = k;
        }
    }
    // Taken before any entry is added. With 5 entries here and 2 new names in this source, Drop
    // cuts the node back to 5.
    if (!fSizes.count(&node)) fSizes[&node] = node.entries.size();
    for (const std::string &name : order) {
        TKey *k = newest[name];
        const std::string cls = k->GetClassName();
        const std::string where = path + name;
        // Tested before an entry is made, so that a tree left out leaves no entry behind.
        if (fOpt.skipTrees && isTreeClass(cls)) continue;
        Entry *e = node.byName.count(name) ? node.byName[name] : nullptr;
        if (!e) {
            node.entries.push_back(std::make_unique<Entry>());
            e = node.entries.back().get();
            node.byName[name] = e;
            e->name = name;
            e->cls = cls;
            e->title = k->GetTitle();
            // The kind comes from the first source that has the name; later sources are checked
            // against it below.
            e->kind = isDirClass(cls) ? Entry::Dir : isTreeClass(cls) ? Entry::Tree : Entry::Other;
            if (e->kind == Entry::Dir) {
                e->dir = std::make_unique<Node>();
                e->dir->parent = &node;
                e->dir->name = name;
                e->dir->title = k->GetTitle();
            }
        }
        // Entered when either side is a directory, so that a directory meeting anything else ends
        // in an error and is never merged with it.
        if (e->kind == Entry::Dir || isDirClass(cls)) {
            auto *sub = dynamic_cast<TDirectory *>(k->ReadObj());
            if (e->kind != Entry::Dir || !sub) {
                if (!sub) {
                    why = "directory " + where + " cannot be read";
                    return false;
                }
                why = where + " is a directory here, a " + e->cls + " in the sources before";
                return false;
            }
            if (!Read(*sub, *e->dir, where + "/", why)) return false;
            continue;
        }
        TObject *obj = k->ReadObj();
        if (!obj) {
            if (knownClass(cls)) {
                why = where + " (" + cls + ") cannot be read (damaged)";
                return false;
            }
            // Unlike a damaged record this does not reject the source: the rest is merged, and the
            // count makes mergeInOrder report the result as not ok. The entry stays without an
            // object, and WriteAll passes over it.
            fLog << "quindle-merge: error: " << where << " (" << cls << ") cannot be read by "
                 << "rootlite; left out of the target\n";
            ++fRes.leftOut;
            continue;
        }
        if (auto *t = dynamic_cast<TTree *>(obj)) {
            // For trees whose class name isTreeClass does not list, which the test on the key let
            // through.
            if (fOpt.skipTrees) {
                delete t;
                continue;
            }
            if (e->kind != Entry::Tree) {
                delete t;
                why = where + " is a tree here, a " + e->cls + " in the sources before";
                return false;
            }
            // Stored before the checks that follow, so that Drop frees the tree when one of them
            // fails.
            e->nextTree = t;
            if (!e->tree) {
                // The merged tree's layout: the same tree read once more.
                auto *layout = dynamic_cast<TTree *>(k->ReadObj());
                if (!layout) {
                    why = "tree " + where + " cannot be read";
                    return false;
                }
                // Made without a directory: Commit attaches the tree to the target, so a source
                // that is dropped has put nothing there.
                e->tree = std::make_unique<rootlite::TreeMerger>(layout, nullptr);
            }
            std::string because;
            // Asked for every source while refusing it still costs nothing; once Copy has begun,
            // the target could not be put back.
            if (!e->tree->CanCopy(*t, because)) {
                why = "tree " + where + " cannot be merged: " + because;
                return false;
            }
            continue;
        }
        src.Remove(obj); // owned here, not by the source's directory
        if (auto *h = dynamic_cast<TH1 *>(obj)) {
            h->SetDirectory(nullptr);
            // The first readable histogram settles the kind. If an object that is no histogram was
            // already kept under this name, the kind stays Other and the source is refused just
            // below.
            if (e->kind == Entry::Other && !e->kept) e->kind = Entry::Hist;
            if (e->kind != Entry::Hist) {
                delete obj;
                why = where + " is a " + cls + " here, a " + e->cls + " in the sources before";
                return false;
            }
        } else if (e->kind == Entry::Hist || e->kind == Entry::Tree) {
            // Two objects of kind Other are not compared by class, since only the first is kept
            // anyway.
            delete obj;
            why = where + " is a " + cls + " here, a " + e->cls + " in the sources before";
            return false;
        }
        e->next = obj;
    }
    return true;
}

TDirectory *Merger::OutDir(Node &node) {
    // Directories are made on first use, parents first: for a/b/c, a is made, then b, then c. The
    // recursion ends at the top node, whose out is the target file. Each result is stored, so
    // mkdir runs once per directory.
    if (node.out) return node.out;
    TDirectory *parent = node.parent ? OutDir(*node.parent) : fOut;
    if (parent) node.out = parent->mkdir(node.name.c_str(), node.title.c_str());
    return node.out;
}

// Moves what Read left in the slots into the target's trees and the sums. It changes them in place
// and cannot be undone, so a failure here ends the whole merge even with -k.
bool Merger::Commit(Node &node, const std::string &source, std::string &why) {
    for (auto &up : node.entries) {
        Entry &e = *up;
        if (e.dir) {
            if (!Commit(*e.dir, source, why)) return false;
            continue;
        }
        if (e.nextTree) {
            TTree *tree = e.tree->GetTree();
            if (!tree->GetDirectory()) tree->SetDirectory(OutDir(node));
            std::string because;
            const bool ok = e.tree->Copy(*e.nextTree, because);
            // Deleted whether or not the copy succeeded, while the source is still open.
            delete e.nextTree;
            e.nextTree = nullptr;
            if (!ok) {
                why = "tree " + e.name + " of " + source + " could not be copied: " + because;
                return false;
            }
            continue;
        }
        // Empty when this source does not have the name, or when its object was left out.
        if (!e.next) continue;
        if (e.kind == Entry::Hist) {
            auto *h = static_cast<TH1 *>(e.next);
            // Cleared before the histogram is passed on, since it either becomes the sum or is
            // deleted below; Drop must not find it again.
            e.next = nullptr;
            if (!e.sum) {
                // A TH2D sum keeps only the cells filled (the runs' 20 million cells are mostly
                // empty); not a profile, which reaches its cells itself.
                if (h->IsA() == TH2D::Class()) static_cast<TH2D *>(h)->KeepSparse();
                // The first source's histogram becomes the sum itself, so no empty histogram has
                // to be booked with matching axes.
                e.sum = h;
                continue;
            }
            TList list;
            list.Add(h);
            const Long64_t n = e.sum->Merge(&list);
            // Unlinks the histogram without deleting it, so that the list holds no pointer to it
            // when it is deleted on the next line.
            list.Clear("nodelete");
            delete h;
            if (n < 0) {
                why = "histogram " + e.name + " of " + source + " cannot be added to the sum";
                return false;
            }
        } else if (!e.kept) {
            // Ownership moves from the slot to kept; later sources' objects of this name are
            // deleted in the branch below.
            e.kept = e.next;
            e.keptFrom = source;
            e.next = nullptr;
        } else {
            delete e.next;
            e.next = nullptr;
        }
    }
    return true;
}

// Works after a Read that stopped half way, after a failed Commit, and for a source that never
// opened, where it finds nothing to do. Subdirectories go first, so that those which existed
// before this source are cut back too.
void Merger::Drop(Node &node) {
    for (auto &up : node.entries) {
        Entry &e = *up;
        if (e.dir) Drop(*e.dir);
        delete e.next;
        e.next = nullptr;
        delete e.nextTree;
        e.nextTree = nullptr;
    }
    auto it = fSizes.find(&node);
    if (it == fSizes.end()) return;
    while (node.entries.size() > it->second) {
        // The name is stored in the entry, so it is erased from the map before the entry is
        // destroyed.
        node.byName.erase(node.entries.back()->name);
        node.entries.pop_back();
    }
}

bool Merger::WriteAll(Node &node, std::string &why) {
    // Made even when the node has no entries, so empty directories of the sources appear in the
    // target.
    TDirectory *out = OutDir(node);
    if (!out) {
        why = "directory " + node.name + " cannot be made in the target";
        return false;
    }
    for (auto &up : node.entries) {
        Entry &e = *up;
        bool ok = true;
        if (e.dir) {
            ok = WriteAll(*e.dir, why);
            if (!ok) return false;
            continue;
        }
        if (e.kind == Entry::Hist && e.sum) {
            // WriteTObject returns the number of bytes written, and 0 means failure.
            ok = out->WriteTObject(e.sum, e.name.c_str()) > 0;
            ++fRes.histograms;
        } else if (e.kind == Entry::Tree && e.tree) {
            TTree *t = e.tree->GetTree();
            if (!t->GetDirectory()) t->SetDirectory(out);
            ok = out->WriteTObject(t, e.name.c_str()) > 0;
            ++fRes.trees;
            fRes.entries += e.tree->GetEntries();
        } else if (e.kept) {
            ok = out->WriteTObject(e.kept, e.name.c_str()) > 0;
            ++fRes.kept;
        }
        if (!ok) {
            why = e.name + " could not be written";
            return false;
        }
    }
    return true;
}

// Notes the objects that are kept from the first source that has them.
void noteKept(const Node &node, const std::string &path, std::ostream &log, int verbosity) {
    // Called once after the last source, so each kept object is noted once and not for every
    // source that repeats it.
    for (const auto &up : node.entries) {
        const Entry &e = *up;
        if (e.dir) noteKept(*e.dir, path + e.name + "/", log, verbosity);
        else if (e.kept && verbosity >= 1)
            log << "quindle-merge: " << path << e.name << " (" << e.kept->ClassName()
                << ") cannot be merged: kept from " << e.keptFrom << "\n";
    }
}

// The output is committed only in the last step, after the target has been written and closed
// without error; each earlier return leaves it uncommitted.
bool Merger::Run(const std::string &target, const std::vector<std::string> &sources) {
    SafeOutput output;
    std::string error;
    if (!output.create(target, error)) {
        fLog << "quindle-merge: error: " << target << ": " << error << "\n";
        return false;
    }
    const int fd = output.fd();
    int compression = fOpt.compression;
    for (const std::string &source : sources) {
        // Skipped sources count too, so the number is the place in the list: after 3 merged and 1
        // skipped this prints 5.
        if (fOpt.verbosity >= 1)
            fLog << "quindle-merge: source file " << fRes.sources + fRes.skipped + 1 << ": " << source << "\n";
        // Empty means no fault found so far. Otherwise it is worded to follow the source's name,
        // as in "source x.root was not closed when it was written".
        std::string why;
        std::unique_ptr<TFile> in;
        struct stat st;
        // Tried first because it leaves the system's reason in errno, such as a missing file or a
        // lack of permission.
        if (::stat(source.c_str(), &st) != 0) {
            why = std::string("cannot be opened: ") + std::strerror(errno);
        } else {
            in.reset(TFile::Open(source.c_str(), "READ"));
            if (!in || !in->IsOpen()) why = "is not a ROOT file that can be read";
            else if (!in->GetReader() || !in->GetReader()->WasClosed())
                why = "was not closed when it was written (its end is missing)";
        }
        // The target is opened only once a source has been opened, since its compression may have
        // to come from that source.
        if (why.empty() && !fOut) {
            // The target takes its compression from the first source with -ff and -fk.
            if (compression < 0) compression = in->GetCompressionSettings();
            fOut = TFile::OpenOnDescriptor(fd, target.c_str(), "", compression);
            fTop.out = fOut;
            if (!fOut || !fOut->IsOpen()) {
                fLog << "quindle-merge: error: the target " << target << " cannot be written\n";
                return false;
            }
        }
        // The keys are addresses of nodes, some of which Drop may have freed, so nothing may carry
        // over from one source to the next.
        fSizes.clear();
        if (why.empty() && !Read(*in, fTop, "", why)) why = "cannot be merged: " + why;
        if (!why.empty()) {
            // Has to come before the source is closed, because the trees in the slots still belong
            // to the open file.
            Drop(fTop);
            in.reset();
            if (fOpt.skipBad) {
                fLog << "quindle-merge: skipping " << source << ": it " << why << "\n";
                ++fRes.skipped;
                continue;
            }
            fLog << "quindle-merge: error: source " << source << " " << why
                 << " (-k skips such sources); no target written\n";
            return false;
        }
        if (!Commit(fTop, source, why)) {
            Drop(fTop);
            fLog << "quindle-merge: error: " << why << "; no target written\n";
            return false;
        }
        // Its baskets are copied and its histograms are detached from it, so nothing needs the
        // file any more; one source is open at a time.
        in.reset();
        ++fRes.sources;
    }
    if (!fOut) {
        fLog << "quindle-merge: error: no source could be read; no target written\n";
        if (fd >= 0) ::close(fd);
        return false;
    }
    noteKept(fTop, "", fLog, fOpt.verbosity);
    std::string why;
    if (!WriteAll(fTop, why)) {
        fLog << "quindle-merge: error: " << why << "; no target written\n";
        return false;
    }
    fTop.entries.clear(); // the trees leave the target's directories before it closes
    // Its pointers lead to the entries just destroyed.
    fTop.byName.clear();
    fOut->Close();
    // Asked after Close, which itself still writes to the file, and before the object is deleted.
    const bool failed = fOut->TestWriteError();
    delete fOut;
    fOut = nullptr;
    if (failed) {
        fLog << "quindle-merge: error: the target " << target << " could not be written; none left\n";
        return false;
    }
    if (!output.commit(true, error)) {
        fLog << "quindle-merge: error: " << target << ": " << error << "\n";
        return false;
    }
    return true;
}

// Compares device and inode, so the same file is recognised through links or a differently spelled
// path. False when either cannot be examined.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

MergeResult mergeInOrder(const std::string &target, const std::vector<std::string> &sources,
                         const MergeOptions &options, std::ostream &log) {
    MergeResult r;
    const bool add = TH1::AddDirectoryStatus();
    // A global setting of the library: histograms are not to attach themselves to a directory that
    // would delete them on closing. The caller's value is put back below.
    TH1::AddDirectory(kFALSE);
    {
        // The inner block destroys the Merger, which still holds a reference to r and may have a
        // file to close, before the setting is restored.
        Merger m(options, log, r);
        r.ok = m.Run(target, sources);
    }
    TH1::AddDirectory(add);
    // The target has been written in this case, but it lacks objects the sources had.
    if (r.leftOut > 0) r.ok = false;
    return r;
}

} // namespace

MergeResult MergeFiles(const std::string &target, const std::vector<std::string> &sources,
                       const MergeOptions &options, std::ostream &log) {
    MergeResult r;
    if (sources.empty()) {
        log << "quindle-merge: error: no source files\n";
        return r;
    }
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (!options.force) {
            log << "quindle-merge: error: the target " << target << " exists (-f replaces it)\n";
            return r;
        }
        // Needed only for a target that exists, since one that does not cannot be among the
        // sources.
        for (const std::string &s : sources)
            if (sameFile(s, target)) {
                log << "quindle-merge: error: the target " << target << " is also a source\n";
                return r;
            }
    }
    // The hundreds are the algorithm: 101 gives 1 and passes, 207 gives 2 and is refused. A
    // negative value is taken from a source later and is not tested here.
    if (options.compression >= 0 && options.compression / 100 > 1) {
        log << "quindle-merge: error: compression algorithm " << options.compression / 100
            << " is not available (rootlite writes zlib, algorithm 1)\n";
        return r;
    }
    const size_t jobs = options.jobs > 1 ? static_cast<size_t>(options.jobs) : 1;
    // Each process should have at least two sources: with 4 jobs, 7 sources are merged in order
    // here and 8 are split.
    if (jobs == 1 || sources.size() < 2 * jobs) return mergeInOrder(target, sources, options, log);

    // Slices of the sources merged at once by child processes into files beside the target,
    // then those merged in order.
    std::vector<std::string> parts;
    std::vector<pid_t> children;
    MergeOptions part = options;
    part.jobs = 1;
    part.force = true;
    // At verbosity 1 the slices report errors only; their notes appear from 2 on.
    part.verbosity = options.verbosity >= 2 ? options.verbosity : 0;
    bool ok = true;
    for (size_t j = 0; j < jobs && ok; ++j) {
        // Slices follow one another without gap or overlap: 10 sources and 4 jobs give 0-2, 2-5,
        // 5-7 and 7-10, the end excluded. Merging the parts in this order keeps the sources'
        // order, on which the order of tree entries and the choice of kept objects depend.
        const size_t from = sources.size() * j / jobs, to = sources.size() * (j + 1) / jobs;
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        // Built before the fork, so parent and child agree on it and the process number is the
        // parent's. For out/all.root the first is out/.all.root.job0.PID.root; being beside the
        // target, it needs room in the same folder.
        const std::string name = folder + "." + base + ".job" + std::to_string(j) + "." +
                                 std::to_string(::getpid()) + ".root";
        log.flush();
        const pid_t pid = ::fork();
        if (pid < 0) {
            // Children already started are still waited for and their parts removed below.
            ok = false;
            break;
        }
        if (pid == 0) {
            std::vector<std::string> mine(sources.begin() + static_cast<long>(from),
                                          sources.begin() + static_cast<long>(to));
            // Collected and printed when the slice is done, so that its messages stay together and
            // do not mix line by line with the other children's.
            std::ostringstream text;
            const MergeResult pr = mergeInOrder(name, mine, part, text);
            std::fputs(text.str().c_str(), stderr);
            // A slice with sources left out by -k says how many with its status: 1 + their number.
            ::_exit(pr.ok ? (pr.skipped ? 1 + std::min(pr.skipped, 250) : 0) : 1);
        }
        parts.push_back(name);
        children.push_back(pid);
    }
    int skipped = 0;
    // Every child is waited for, even after a failure, because the parts are deleted below and
    // none may still be writing one.
    for (pid_t pid : children) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit status and counts as failed.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        // Undoes the child's coding: 0 is a full success, 1 a failure, and 4 means merged with 3
        // sources skipped.
        if (code > 1) skipped += code - 1;
        else if (code != 0) ok = false;
    }
    if (ok) {
        MergeOptions last = options;
        last.jobs = 1;
        r = mergeInOrder(target, parts, last, log);
        // The last merge counted the parts as its sources, so both figures are replaced by those
        // of the original list.
        r.skipped = skipped;
        r.sources = static_cast<int>(sources.size()) - skipped;
    } else {
        log << "quindle-merge: error: a part of the sources could not be merged; no target written\n";
    }
    // Done after success and failure alike; a part that was never written makes unlink fail, which
    // does no harm.
    for (const std::string &p : parts) ::unlink(p.c_str());
    return r;
}

// Appends to sources and does not clear it, so several lists and single paths can be gathered in
// one vector.
bool ReadSourceList(const std::string &file, std::vector<std::string> &sources, std::string &error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the list " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // A "#" cuts the line wherever it stands, so a path containing one cannot be listed.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Trimming "\r" lets lists with Windows line ends work. "  a.root # first" gives "a.root";
        // spaces inside a path stay, and a line with nothing left is passed over.
        const size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
        if (a != std::string::npos) sources.push_back(line.substr(a, b - a + 1));
    }
    return true;
}

std::vector<MergeGroup> GroupOutputs(const std::vector<std::string> &outputs, const std::string &pattern,
                                     size_t perGroup) {
    std::vector<MergeGroup> groups;
    // Never 0, so the loop always advances. With 7 outputs and perGroup 3 the groups hold 3, 3 and
    // 1; no outputs give no groups.
    const size_t step = perGroup == 0 ? std::max<size_t>(outputs.size(), 1) : perGroup;
    for (size_t from = 0; from < outputs.size(); from += step) {
        MergeGroup g;
        g.target = pattern;
        const size_t at = pattern.find("%d");
        // Only the first "%d" is replaced. groups.size() is this group's number, as the group is
        // added afterwards. Without "%d" all groups get the same target, so such a pattern suits a
        // single group.
        if (at != std::string::npos) g.target.replace(at, 2, std::to_string(groups.size()));
        g.sources.assign(outputs.begin() + static_cast<long>(from),
                         outputs.begin() + static_cast<long>(std::min(outputs.size(), from + step)));
        groups.push_back(std::move(g));
    }
    return groups;
}

std::vector<MergeResult> MergeGroups(const std::vector<MergeGroup> &groups, const MergeOptions &options,
                                     std::ostream &log) {
    std::vector<MergeResult> results;
    // A failed group does not stop those after it, and the results stand in the order of the
    // groups.
    for (const MergeGroup &g : groups) results.push_back(MergeFiles(g.target, g.sources, options, log));
    return results;
}

} // namespace quindle

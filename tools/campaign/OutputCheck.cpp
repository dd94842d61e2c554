#include "OutputCheck.h"

#include "TFile.h"
#include "TTree.h"
#include "file/FileReader.h"

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace campaign {

namespace {

constexpr long long kHeaderBytes = 100;

// rootlite's reader on the records that make a file complete, quietly: TFile::Open would
// recover an unclosed file with warnings, and a campaign asks this of every output it plans.
bool closed_and_whole(const std::string &path, long long size, std::string &why) {
    rootlite::FileReader reader;
    std::string error;
    if (!reader.Open(path.c_str(), error)) {
        if (error == "not a ROOT file") return why = error, false;
        // A header, but not the top directory record written right after it: cut short.
        return why = "cut short or damaged: " + error, false;
    }
    const rootlite::FileHeader &h = reader.Header();
    if (h.end != size)
        return why = "fEND " + std::to_string(h.end) + " differs from the file size " +
                     std::to_string(size) + " (not closed)",
               false;
    if (h.seekInfo <= h.begin || h.nbytesInfo <= 0 || h.seekInfo + h.nbytesInfo > size)
        return why = "no StreamerInfo record inside the file", false;
    if (h.seekFree <= h.begin || h.nbytesFree <= 0 || h.seekFree + h.nbytesFree > size)
        return why = "free list outside the file", false;
    const rootlite::DirectoryHeader &top = reader.Top();
    if (top.seekKeys <= h.begin || top.nbytesKeys <= 0 || top.seekKeys + top.nbytesKeys > size)
        return why = "no keys list inside the file", false;
    std::vector<rootlite::KeyHeader> keys;
    rootlite::KeyHeader list;
    if (!reader.ReadKey(top.seekKeys, list, error) || list.nbytes != top.nbytesKeys ||
        list.seekKey != top.seekKeys || !reader.ReadKeys(top, keys, error))
        return why = "keys list record damaged" + (error.empty() ? "" : ": " + error), false;
    rootlite::KeyHeader info;
    std::vector<uint8_t> payload;
    if (!reader.ReadKey(h.seekInfo, info, error) || info.nbytes != h.nbytesInfo ||
        info.seekKey != h.seekInfo || info.className != "TList" || info.name != "StreamerInfo" ||
        !reader.ReadObject(info, payload, error))
        return why = "StreamerInfo record damaged", false;
    return true;
}

} // namespace

bool root_complete(const std::string &path, std::string &why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return why = "no such file", false;
    if (!S_ISREG(st.st_mode)) return why = "not a regular file", false;
    if (st.st_size < kHeaderBytes) return why = "shorter than a ROOT header", false;
    // The records TFile::Open reads first, read as it reads them; opening the whole file (its
    // StreamerInfo parsed, its keys made) is left to root_nevents, which a plan asks less often.
    return closed_and_whole(path, st.st_size, why);
}

long long root_nevents(const std::string &path, std::string &why) {
    if (!root_complete(path, why)) return -1;
    std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "READ"));
    if (!f || !f->IsOpen()) return why = "rootlite cannot open it", -1;
    if (!f->GetStreamerInfos()) return why = "StreamerInfo record damaged", -1;
    TTree *header = nullptr; // the file's own
    f->GetObject("Header", header);
    if (!header) return why = "no Header tree", -1;
    if (header->GetEntries() < 1) return why = "the Header tree has no entry", -1;
    int events = -1;
    if (header->SetBranchAddress("NEvents", &events) < 0)
        return why = "no NEvents branch in the Header tree", -1;
    if (header->GetEntry(0) <= 0) return why = "the Header tree's entry cannot be read", -1;
    return events;
}

} // namespace campaign

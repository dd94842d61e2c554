// Files written by real ROOT, read back through rootlite's reading floor: header, directories,
// keys, every record's payload (each compression algorithm) and the StreamerInfo record.
#include "file/FileReader.h"
#include "io/StreamerInfoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace rootlite;

namespace {

// Checks FileReader and FileStreamerInfos against tables of expected keys and classes, then feeds
// them altered bytes. Data takes two paths from an opened file: from the top directory to key
// headers, payloads and subdirectories, and from the header's seekInfo through ReadKey and
// ReadObject to Parse, which yields the class descriptions. Open has to succeed before either
// path, and a payload can be read only with a key header that an earlier call filled.
std::string Ref(const std::string &name) {
    return std::string(QUINDLE_SOURCE_DIR) + "/tests/rootlite/reference/" + name;
}

// "dir/name;cycle class" for every key below a directory, depth first.
void Walk(const FileReader &f, const DirectoryHeader &d, const std::string &prefix,
          std::vector<std::string> &out) {
    std::vector<KeyHeader> keys;
    std::string error;
    // A failed ASSERT leaves only this call of Walk, so the result goes through out and the
    // function returns void; the caller carries on with what was collected.
    ASSERT_TRUE(f.ReadKeys(d, keys, error)) << error;
    for (const KeyHeader &k : keys) {
        std::vector<uint8_t> payload;
        // EXPECT rather than ASSERT, so that one unreadable payload doesn't hide the keys after
        // it.
        EXPECT_TRUE(f.ReadObject(k, payload, error)) << k.name << ": " << error;
        // objlen is the length after decompression, so this holds for compressed and uncompressed
        // records alike.
        EXPECT_EQ(payload.size(), static_cast<size_t>(k.objlen)) << k.name;
        // Added before the descent, so a directory precedes its contents: "dir1;1 TDirectory",
        // then "dir1/dir11;1 TDirectory", then "dir1/dir11/h1;1 TH1F".
        out.push_back(prefix + k.name + ";" + std::to_string(k.cycle) + " " + k.className);
        if (k.className == "TDirectory") {
            DirectoryHeader sub;
            ASSERT_TRUE(f.ReadDirectory(k, sub, error)) << error;
            // The directory's own note of where it lies must agree with the key that led to it.
            EXPECT_EQ(sub.seekDir, k.seekKey);
            Walk(f, sub, prefix + k.name + "/", out);
        }
    }
}

// What one file must yield. The version is packed as in 61400 for 6.14.00; keys must match
// completely and in order, while classes need only be present.
struct StructureCase {
    const char *file;
    int version;
    std::vector<std::string> keys;
    std::vector<std::string> classes; // some of the StreamerInfo's classes
};

// Key lists and classes as the collection's descriptions give them (tests/rootlite/reference).
const StructureCase kFiles[] = {
    {"gauss-h1.root", 60806,
     {"h1d;1 TH1D", "h1f;1 TH1F", "h1d-var;1 TH1F", "h1f-var;1 TH1F"},
     {"TH1D", "TH1F", "TH1", "TAxis"}},
    {"gauss-h2.root", 60806,
     {"h2f;1 TH2F", "h2d;1 TH2D", "h2f-var;1 TH2F", "h2d-var;1 TH2D"},
     {"TH2F", "TH2D", "TH2"}},
    {"tprofile.root", 62406, {"p1d;1 TProfile", "p2d;1 TProfile2D"}, {"TProfile", "TProfile2D"}},
    {"uproot-histograms.root", 60804, {"one;1 TH1F", "two;1 TH1F", "three;1 TH1F"}, {"TH1F"}},
    {"dirs-6.14.00.root", 61400,
     {"dir1;1 TDirectory", "dir1/dir11;1 TDirectory", "dir1/dir11/h1;1 TH1F", "dir2;1 TDirectory",
      "dir3;1 TDirectory"},
     {"TH1F", "TH1"}},
    {"string-example.root", 63002, {"FileSummaryRecord;1 string", "Refs;1 TTree"}, {"TTree", "TLeafC"}},
    {"uproot-sample-5.30.00-zlib.root", 53000, {"sample;1 TTree"}, {"TTree", "TBranch", "TLeafO"}},
    {"uproot-sample-6.20.04-zlib.root", 62004, {"sample;1 TTree"}, {"TTree", "ROOT::TIOFeatures"}},
    {"embedded-std-vector.root", 61404, {"modules;1 TTree"}, {"vector<float>", "TBranchElement"}},
    {"uproot-stl_containers.root", 62004, {"tree;1 TTree"}, {"vector<int>", "map<string,string>"}},
};

TEST(ReadStructure, ReferenceFiles) {
    for (const StructureCase &c : kFiles) {
        SCOPED_TRACE(c.file);
        FileReader f;
        std::string error;
        ASSERT_TRUE(f.Open(Ref(c.file).c_str(), error)) << error;
        EXPECT_EQ(f.Header().version, c.version);
        EXPECT_TRUE(f.WasClosed());
        std::vector<std::string> keys;
        Walk(f, f.Top(), "", keys);
        EXPECT_EQ(keys, c.keys);

        KeyHeader info;
        std::vector<uint8_t> payload;
        // The StreamerInfo record is not among the keys Walk lists, so it is reached by its
        // position in the file header.
        ASSERT_TRUE(f.ReadKey(f.Header().seekInfo, info, error)) << error;
        EXPECT_EQ(info.name, "StreamerInfo");
        ASSERT_TRUE(f.ReadObject(info, payload, error)) << error;
        FileStreamerInfos infos;
        // The payload starts after the key, but ROOT counts references inside a buffer from the
        // start of the key, hence keylen.
        ASSERT_TRUE(infos.Parse(payload.data(), payload.size(), info.keylen, error)) << error;
        for (const std::string &cl : c.classes) {
            auto it = std::find_if(infos.All().begin(), infos.All().end(),
                                   [&](const FileClassInfo &i) { return i.name == cl; });
            EXPECT_NE(it, infos.All().end()) << cl;
        }
    }
}

TEST(ReadStructure, StreamerInfoElementsOfTH1F) {
    // TH1F v2 in ROOT 6.08: the bases TH1 and TArrayF; TH1 v7 has 25 elements.
    FileReader f;
    std::string error;
    ASSERT_TRUE(f.Open(Ref("gauss-h1.root").c_str(), error)) << error;
    KeyHeader info;
    std::vector<uint8_t> payload;
    // ReadObject depends on the info that ReadKey fills, so the order within the && matters.
    ASSERT_TRUE(f.ReadKey(f.Header().seekInfo, info, error) && f.ReadObject(info, payload, error));
    FileStreamerInfos infos;
    ASSERT_TRUE(infos.Parse(payload.data(), payload.size(), info.keylen, error)) << error;
    const FileClassInfo *th1f = infos.Find("TH1F", 2);
    ASSERT_NE(th1f, nullptr);
    // ASSERT, because the indexing below needs both elements to exist.
    ASSERT_EQ(th1f->elements.size(), 2u);
    EXPECT_EQ(th1f->elements[0].name, "TH1");
    EXPECT_EQ(th1f->elements[0].baseVersion, 7);
    EXPECT_EQ(th1f->elements[1].name, "TArrayF");
    const FileClassInfo *th1 = infos.Find("TH1", 7);
    ASSERT_NE(th1, nullptr);
    ASSERT_EQ(th1->elements.size(), 25u);
    const FileElement &buffer = th1->elements[23];
    EXPECT_EQ(buffer.name, "fBuffer");
    EXPECT_EQ(buffer.elementClass, "TStreamerBasicPointer");
    // A pointer member has no length of its own; countName names the member that holds it.
    EXPECT_EQ(buffer.countName, "fBufferSize");
    EXPECT_EQ(buffer.type, 48);
}

// Damaged copies of a small file: every byte region flipped or the file cut short. The reader
// may refuse or read garbage values, but never crash, hang or read outside its buffers.
TEST(ReadStructure, DamagedFilesNeverCrash) {
    std::ifstream in(Ref("gauss-h1.root"), std::ios::binary);
    const std::vector<char> original((std::istreambuf_iterator<char>(in)), {});
    // An unreadable reference file would give an empty vector, and the loops below would then pass
    // without trying anything.
    ASSERT_GT(original.size(), 1000u);
    const std::string path = std::string(QUINDLE_BINARY_DIR) + "/tests/rootusers/damaged.root";
    // Results are deliberately not checked: returning at all is the test. The temporary stream
    // closes at the end of its statement, so the bytes are written out before Open, and trunc
    // removes what a longer earlier copy left.
    auto tryRead = [&](const std::vector<char> &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
        FileReader f;
        std::string error;
        if (!f.Open(path.c_str(), error)) return;
        std::vector<std::string> keys;
        std::vector<KeyHeader> list;
        if (f.ReadKeys(f.Top(), list, error))
            for (const KeyHeader &k : list) {
                std::vector<uint8_t> p;
                f.ReadObject(k, p, error);
            }
        KeyHeader info;
        std::vector<uint8_t> p;
        // Tried even when ReadKeys failed, since this path depends only on the header.
        if (f.ReadKey(f.Header().seekInfo, info, error) && f.ReadObject(info, p, error)) {
            FileStreamerInfos infos;
            infos.Parse(p.data(), p.size(), info.keylen, error);
        }
    };
    // Cuts at 0, 97, 194 and so on, beginning with an empty file.
    for (size_t cut = 0; cut < original.size(); cut += 97)
        tryRead(std::vector<char>(original.begin(), original.begin() + cut));
    for (size_t at = 0; at < original.size(); at += 7) {
        // A fresh copy each round, so damage doesn't add up: at 0 flips bytes 0 to 3, at 7 flips
        // bytes 7 to 10. The min stops the last window at the end of the file.
        std::vector<char> bytes = original;
        for (size_t i = at; i < std::min(at + 4, bytes.size()); ++i) bytes[i] = char(~bytes[i]);
        tryRead(bytes);
    }
    FileReader f;
    std::string error;
    // A file that doesn't exist must be refused with a reason, not just a false.
    EXPECT_FALSE(f.Open((path + ".missing").c_str(), error));
    EXPECT_FALSE(error.empty());
}

} // namespace

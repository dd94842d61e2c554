// File structure: header, top directory, keys and cycles, compression rules, the 64-bit
// layout, and what happens when a file cannot be made or written.

#include "RootFileReader.h"
#include "TempDir.h"

#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TNamed.h"
#include "TROOT.h"
#include "store/BigFileThreshold.h"
#include "store/Record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <memory>
#include <string>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>


namespace {

// Reads the file back and fails the test on any structural problem.
void expectSound(rootread::File &r, const std::string &path, long long threshold = 2000000000) {
    // ASSERT_TRUE returns from this helper alone, so after a failed Open the check below is
    // skipped while the calling test carries on.
    ASSERT_TRUE(r.Open(path)) << r.Error();
    // The threshold handed over must be the one the file was written with: the default suits
    // ordinary files, and SixtyFourBitLayoutPastTheThreshold passes 3000. Problems are added as
    // non-fatal failures, so one run reports the whole list.
    for (const std::string &p : rootread::Check(r, threshold))
        ADD_FAILURE() << path << ": " << p;
}

// Copies the 9-byte header of a compression block. The payload starts at seekKey + keylen, and
// `at` counts from there: 0 gives the first block, and 9 plus the first block's compressed size
// gives the second. No bounds are checked here, so the caller must first know that the record is
// compressed and has a block at that offset.
std::vector<uint8_t> blockHeader(const rootread::File &r, const rootread::Key &k, size_t at = 0) {
    const uint8_t *p = r.Data() + k.seekKey + k.keylen + at;
    return std::vector<uint8_t>(p, p + 9);
}

// Joins three bytes, lowest first, into one number: 0x10 0x27 0x00 gives 0x2710, which is 10000.
// In a block header, offset 3 holds the compressed size and offset 6 the uncompressed size;
// neither counts the 9 header bytes.
size_t le24(const std::vector<uint8_t> &h, int at) {
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16;
}

} // namespace

TEST(File, HeaderDirectoryAndKeysAreConsistent) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("cycles.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "a title", 1);
    ASSERT_NE(f, nullptr);
    // Opening a file makes it the current directory. The histograms created below attach
    // themselves to it, which is why f->Write() finds them without being told.
    EXPECT_EQ(gDirectory, f);
    auto *a = new TH1D("a", "first", 100, 0, 1);
    // This explicit write makes cycle 1 of "a". The f->Write() further down stores the same object
    // again under the next cycle number instead of replacing the record.
    a->Write();
    auto *b = new TH1F("b", "second", 10, 0, 1);
    b->Fill(0.5);
    f->Write(); // a again (cycle 2), b once
    f->Close();
    delete f;
    // Once the file is closed and deleted, the current directory must fall back to gROOT, or
    // gDirectory would point at a destroyed object.
    EXPECT_EQ(gDirectory, gROOT);

    rootread::File r;
    expectSound(r, path);
    const rootread::Header &h = r.GetHeader();
    EXPECT_EQ(h.version, 60806);
    EXPECT_EQ(h.compress, 1);
    EXPECT_EQ(h.units, 4);
    // One free segment, running from the end of the file to the 32-bit limit, means that the file
    // has no gaps between its records.
    EXPECT_EQ(h.nfree, 1);
    ASSERT_EQ(r.FreeSegments().size(), 1u);
    EXPECT_EQ(r.FreeSegments()[0].first, h.end);
    EXPECT_EQ(r.FreeSegments()[0].last, 2000000000);
    EXPECT_EQ(r.TopKey().className, "TFile");
    // The top key carries the whole path given to Open, not just the last part of it.
    EXPECT_EQ(r.TopKey().name, path);
    EXPECT_EQ(r.TopKey().title, "a title");
    EXPECT_EQ(r.TopDir().version, 5);

    ASSERT_EQ(r.Keys().size(), 3u);
    // Keys are expected grouped by name with the newest cycle in front, so "a" appears as 2 then
    // 1, although cycle 1 was written first.
    const char *names[] = {"a", "a", "b"};
    const int cycles[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.Keys()[i].name, names[i]);
        EXPECT_EQ(r.Keys()[i].cycle, cycles[i]);
        // Version 4 marks a key with 32-bit seeks; the 64-bit form adds 1000 to it. The parent
        // seek of 100 is where the top directory's record starts, right after the space kept for
        // the header.
        EXPECT_EQ(r.Keys()[i].version, 4);
        EXPECT_EQ(r.Keys()[i].seekPdir, 100);
    }
    EXPECT_EQ(r.Keys()[0].className, "TH1D");
    EXPECT_EQ(r.Keys()[0].title, "first");
    EXPECT_EQ(r.Keys()[2].className, "TH1F");
    // The second cycle is a later record than the first.
    EXPECT_GT(r.Keys()[0].seekKey, r.Keys()[1].seekKey);
}

TEST(File, KeyLengthsAsRootWritesThem) {
    struct Case {
        const char *cls, *name, *title;
        int keylen; // as found in ROOT-written files
    };
    const Case cases[] = {
        {"TH1F", "one", "numero uno", 46}, // uproot-histograms.root
        {"TH1D", "h1d", "h1d", 39},        // gauss-h1.root
        {"TList", "StreamerInfo", "Doubly linked list", 64},
        {"TFile", "stl_containers.root", "", 53}, // uproot-stl_containers.root
        {"TTree", "tree", "", 38},
    };
    // The length is 26 fixed bytes plus, for class, name and title, one length byte and the
    // characters. For the first case that is 26 + (1 + 4) + (1 + 3) + (1 + 10) = 46.
    for (const Case &c : cases) {
        const TKey k(c.name, c.title, c.cls, 1, 100);
        EXPECT_EQ(rootlite::KeyHeaderLength(k, 0, false), c.keylen) << c.name;
        // The key holds two seeks, its own and its parent directory's. Each grows from 4 to 8
        // bytes in the 64-bit form, hence 8 more.
        EXPECT_EQ(rootlite::KeyHeaderLength(k, 0, true), c.keylen + 8) << c.name;
    }
    // A string of 255 characters or more no longer fits the single length byte: a marker byte and
    // a 4-byte length take its place, 5 bytes in all. The sum is 26 + 1 + 1 + 5 + 300 = 333, the
    // two ones being the empty class and name.
    const TKey longTitle("", std::string(300, 't').c_str(), "", 1, 100);
    EXPECT_EQ(rootlite::KeyHeaderLength(longTitle, 0, false), 26 + 1 + 1 + 5 + 300);
}

TEST(File, CompressionFollowsRootRules) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("zip.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
    ASSERT_NE(f, nullptr);
    TNamed small("small", "a few bytes");
    small.Write();
    new TH1D("zeros", "", 1000, 0, 1);
    // Random bytes do not compress: the whole object must then be stored as it is.
    std::mt19937_64 rng(7);
    std::string random(100000, ' ');
    for (char &c : random)
        c = static_cast<char>(rng());
    TNamed noise("noise", random.c_str());
    noise.Write();
    auto *big = new TH1D("big", "", 2200000, 0, 1); // 17.6 MB: two blocks
    big->SetBinContent(5, 1);
    f->Write();
    f->Close();
    delete f;

    rootread::File r;
    expectSound(r, path);
    // The pointer from FindKey is dereferenced straight away, so ask only for names that were
    // written above. The key is returned as a copy.
    auto key = [&](const char *n) { return *r.FindKey(n); };
    EXPECT_FALSE(key("small").compressed()) << "objects of 256 bytes or less stay raw";
    EXPECT_LE(key("small").objlen, 256);
    EXPECT_FALSE(key("noise").compressed()) << "a payload that does not shrink stays raw";
    // For a raw record the bytes on disk are exactly the key header plus the object, with no block
    // header in between.
    EXPECT_EQ(key("noise").nbytes, key("noise").keylen + key("noise").objlen);

    const rootread::Key z = key("zeros");
    ASSERT_TRUE(z.compressed());
    const auto zh = blockHeader(r, z);
    EXPECT_EQ(std::string(zh.begin(), zh.begin() + 2), "ZL");
    EXPECT_EQ(zh[2], 8);
    // The compressed size leaves out the block's own 9 bytes, so they are added before comparing
    // with the payload length, nbytes - keylen. With a single block, its uncompressed size must
    // equal the whole objlen.
    EXPECT_EQ(le24(zh, 3) + 9, static_cast<size_t>(z.nbytes - z.keylen));
    EXPECT_EQ(le24(zh, 6), static_cast<size_t>(z.objlen));
    EXPECT_EQ(r.Data()[z.seekKey + z.keylen + 9], 0x78) << "a zlib stream, with its header";

    const rootread::Key g = key("big");
    ASSERT_TRUE(g.compressed());
    const auto g1 = blockHeader(r, g);
    // The 24-bit size field limits a block to 0xFFFFFF = 16777215 uncompressed bytes. The bin
    // array alone takes 2200002 * 8 = 17600016 bytes, so the first block must be full and the
    // second takes the rest.
    EXPECT_EQ(le24(g1, 6), 0xFFFFFFu);
    // The second header follows directly on the first block: 9 header bytes, then the compressed
    // data. The two checks below make sure that the blocks add up to the object and fill the
    // payload without a gap.
    const auto g2 = blockHeader(r, g, 9 + le24(g1, 3));
    EXPECT_EQ(le24(g1, 6) + le24(g2, 6), static_cast<size_t>(g.objlen));
    EXPECT_EQ(9 + le24(g1, 3) + 9 + le24(g2, 3), static_cast<size_t>(g.nbytes - g.keylen));
}

TEST(File, LevelZeroStoresEverythingRaw) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("raw.root");
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 0);
    ASSERT_NE(f, nullptr);
    // A thousand empty bins would shrink very well, so finding this record raw shows that level 0
    // was obeyed and not that compression failed to pay.
    new TH1D("h", "", 1000, 0, 1);
    f->Write();
    f->Close();
    delete f;
    rootread::File r;
    expectSound(r, path);
    EXPECT_EQ(r.GetHeader().compress, 0);
    std::vector<rootread::Key> records;
    std::string err;
    // Records returns false with the reason in err when the list cannot be made; without this
    // assertion an empty list would let the loop below pass unnoticed.
    ASSERT_TRUE(r.Records(records, err)) << err;
    for (const rootread::Key &k : records)
        EXPECT_FALSE(k.compressed()) << k.name;
}

TEST(File, SixtyFourBitLayoutPastTheThreshold) {
    // ROOT switches header, keys, directory and free segments to 64-bit seeks past 2 GB; the
    // same switch, at a lower threshold, on a small file.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("big.root");
    // Held by pointer so that it can be ended by hand. It has to live until Close has finished,
    // because the directory, keys list and free segments are written late and must follow the same
    // threshold.
    auto lowThreshold = std::make_unique<rootlite::testing::BigFileThreshold>(3000);
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 0);
    ASSERT_NE(f, nullptr);
    // Level 0 keeps the sizes predictable: each histogram has 202 cells of 8 bytes, at least 1616
    // bytes, so six come to more than 9696. The file therefore crosses 3000 part of the way
    // through, which gives keys on both sides.
    for (int i = 0; i < 6; ++i)
        new TH1D(Form("h%d", i), "", 200, 0, 1);
    f->Write();
    f->Close();
    delete f;
    lowThreshold.reset();

    rootread::File r;
    expectSound(r, path, 3000);
    EXPECT_TRUE(r.GetHeader().big);
    // The 64-bit header adds 1000000 to the version, 60806 becoming 1060806, and the directory
    // adds 1000, 5 becoming 1005. Units is the width of a seek in bytes.
    EXPECT_EQ(r.GetHeader().version, 1060806);
    EXPECT_EQ(r.GetHeader().units, 8);
    EXPECT_EQ(r.TopDir().version, 1005);
    // The layout is chosen key by key and not for the file as a whole, so both kinds must occur:
    // version 4 for early records, 1004 for those past the threshold.
    int small = 0, large = 0;
    for (const rootread::Key &k : r.Keys())
        (k.version > 1000 ? large : small)++;
    EXPECT_GT(small, 0);
    EXPECT_GT(large, 0);
    EXPECT_GT(r.FreeSegments().back().last, 3000);
}

TEST(File, OpenFailuresReturnNullWithRootStyleMessage) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // These one-byte files play two parts: "plain" stands where a directory is needed, and
    // "exists.root" is a file that is present but has no ROOT header.
    ASSERT_TRUE(write_file(dir.file("plain"), {'x'}));
    ASSERT_TRUE(write_file(dir.file("exists.root"), {'x'}));
    struct Case {
        std::string path, option, message;
    };
    const Case cases[] = {
        {dir.file("missing/x.root"), "RECREATE",
         "SysError in <TFile::TFile>: file " + dir.file("missing/x.root") +
             " can not be opened for writing (No such file or directory)\n"},
        {dir.file("plain/x.root"), "RECREATE",
         "SysError in <TFile::TFile>: file " + dir.file("plain/x.root") +
             " can not be opened for writing (Not a directory)\n"},
        {dir.file("exists.root"), "CREATE",
         "Error in <TFile::TFile>: file " + dir.file("exists.root") + " already exists\n"},
        {dir.file("r.root"), "READ",
         "Error in <TFile::TFile>: file " + dir.file("r.root") + " does not exist\n"},
        {dir.file("exists.root"), "READ",
         "Error in <TFile::Init>: " + dir.file("exists.root") + " not a ROOT file\n"},
        {dir.file("exists.root"), "UPDATE",
         "Error in <TFile::Init>: " + dir.file("exists.root") + " not a ROOT file\n"},
        {dir.file("x.root"), "APPEND",
         "Error in <TFile::TFile>: file " + dir.file("x.root") + ": option \"APPEND\" is not known\n"},
    };
    for (const Case &c : cases) {
        // A refused open must leave the current directory as it was; otherwise later objects would
        // attach to a file that was never made.
        TDirectory *before = gDirectory;
        testing::internal::CaptureStderr();
        TFile *f = TFile::Open(c.path.c_str(), c.option.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f, nullptr) << c.path;
        // The whole of standard error is compared, so an additional line fails the test as surely
        // as a wrong one.
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(gDirectory, before);
    }
    EXPECT_EQ(read_file(dir.file("exists.root")).size(), 1u)
        << "CREATE leaves an existing file alone";
}

// OpenOnDescriptor's file owns the descriptor from the call on: closed by Close when the file
// is made, at once when it is refused, and never left open.
TEST(File, DescriptorHandedOverIsTheFilesFromTheCallOn) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // An empty message marks the case that should succeed, and the body branches on it.
    const struct {
        const char *label, *name, *message;
    } cases[] = {{"a file made", "named.root", ""},
                 {"an empty name refused", "", "Error in <TFile::TFile>: file name is empty\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The descriptor leads to `into`, while the file is given a different name. Keeping the
        // two paths apart lets the test see that the data go through the descriptor and that the
        // name is just a label.
        const std::string into = dir.file(std::string("fd-") + c.label);
        const int fd = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // An empty name must stay empty: joined to the directory it would no longer test the
        // refusal.
        const std::string name = *c.name ? dir.file(c.name) : "";
        TDirectory *before = gDirectory;
        testing::internal::CaptureStderr();
        TFile *f = TFile::OpenOnDescriptor(fd, name.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.message);
        if (*c.message) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(gDirectory, before);
        } else {
            ASSERT_NE(f, nullptr);
            // F_GETFD fails with -1 on a closed descriptor, so this one comparison shows both that
            // it is open and that the close-on-exec flag from open() is still set.
            EXPECT_EQ(::fcntl(fd, F_GETFD), 0 | FD_CLOEXEC) << "open while the file is";
            auto *h = new TH1D("h", "handed over", 10, 0, 1);
            h->Fill(0.5);
            h->Write();
            f->Close();
            delete f;
            rootread::File r;
            expectSound(r, into);
            EXPECT_NE(r.FindKey("h"), nullptr);
            struct stat st;
            EXPECT_NE(::lstat(name.c_str(), &st), 0) << "nothing is written under the name itself";
        }
        // Cleared so that the EBADF checked below can come only from this fcntl call.
        errno = 0;
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is left open";
        EXPECT_EQ(errno, EBADF);
    }
    EXPECT_EQ(TFile::OpenOnDescriptor(-1, dir.file("none.root").c_str()), nullptr);
}

TEST(File, WriteFailuresAreReported) {
    // A full device: the file cannot even be begun.
    testing::internal::CaptureStderr();
    // /dev/full can be opened, but writes to it fail with ENOSPC. Open therefore gets as far as
    // its first write, which explains why the message comes from WriteBuffer and not from the
    // opening.
    TFile *full = TFile::Open("/dev/full", "RECREATE");
    const std::string err1 = testing::internal::GetCapturedStderr();
    EXPECT_EQ(full, nullptr);
    EXPECT_NE(err1.find("SysError in <TFile::WriteBuffer>: error writing all requested bytes to "
                        "file /dev/full"),
              std::string::npos)
        << err1;

    // A file that stops growing half-way (a size limit here): reported once, remembered.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which is the error the file has to handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The soft limit alone is lowered, so the old value can be put back. The histogram needs
    // 100002 * 8 = 800016 bytes, and at level 0 it cannot shrink to fit into 65536.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TFile *f = TFile::Open(dir.file("limited.root").c_str(), "RECREATE", "", 0);
    // The result is kept instead of asserted here, because a failed ASSERT would leave the test
    // with the size limit and the ignored signal still in force for the tests that follow.
    bool opened = f != nullptr;
    std::string err2;
    if (f) {
        new TH1D("h", "", 100000, 0, 1);
        testing::internal::CaptureStderr();
        f->Write();
        f->Close();
        err2 = testing::internal::GetCapturedStderr();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(opened);
    // The error must still be remembered after Close, since callers can ask about it only then for
    // the file as a whole.
    EXPECT_TRUE(f->TestWriteError());
    EXPECT_NE(
        err2.find("SysError in <TFile::WriteBuffer>: error writing all requested bytes to file "),
        std::string::npos)
        << err2;
    EXPECT_EQ(std::count(err2.begin(), err2.end(), '\n'), 1)
        << "one line, not one per record: " << err2;
    delete f;
}

// "RECREATE" and "CREATE" never harm what stands under the name: the new file is written
// beside it and takes the name at Close only when complete. The earlier file is a ROOT file
// written here; what is left is compared with its bytes.
TEST(File, NewFilesTakeTheirNameOnlyWhenComplete) {
    // What must stand under the name at the end: the earlier bytes, the newly written file, or the
    // file that somebody else put there.
    enum Left { Earlier, NewFile, Other };
    struct Case {
        const char *fault;
        const char *option;
        bool earlier;       // a ROOT file stands under the name before
        const char *message; // on standard error ("" none)
        bool writeError;    // TestWriteError after Close
        Left left;
    };
    const Case cases[] = {
        {"disk full while writing (file-size limit, EFBIG)", "RECREATE", true,
         "SysError in <TFile::WriteBuffer>: error writing all requested bytes", true, Earlier},
        {"another file takes the name before Close", "CREATE", false,
         "could not be completed (File exists); nothing was written under its name", true, Other},
        {"none: replaces the earlier file, keeping its mode", "RECREATE", true, "", false, NewFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        const std::string path = dir.file("out.root");
        if (c.earlier) {
            TFile e(path.c_str(), "RECREATE");
            TNamed n("earlier", "the file replaced");
            n.Write();
            e.Close();
            // A mode unlike the usual 0644 makes it visible whether the new file takes over the
            // old one's permissions.
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        }
        const std::vector<unsigned char> before = read_file(path);
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStderr();
        TFile *f = TFile::Open(path.c_str(), c.option, "", 0);
        if (f) {
            TH1D *h = new TH1D("h", "", 100000, 0, 1);
            h->Fill(0.5);
            // The limit is set after Open, so the new file is begun normally and fails in the
            // middle of being written.
            if (c.left == Earlier) {
                struct rlimit small = old;
                small.rlim_cur = 64 * 1024;
                setrlimit(RLIMIT_FSIZE, &small);
            }
            // The name is free when Open checks it and taken by the time Close wants it, so CREATE
            // has to refuse at the second point as well.
            if (c.left == Other) write_file(path, {'x'});
            f->Write();
            f->Close();
            // Limit, captured output and signal handler are all put back before the first ASSERT,
            // which could otherwise leave them changed.
            setrlimit(RLIMIT_FSIZE, &old);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        std::signal(SIGXFSZ, oldHandler);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->TestWriteError(), c.writeError);
        delete f;
        if (*c.message) EXPECT_NE(err.find(c.message), std::string::npos) << err;
        else EXPECT_EQ(err, "");
        const std::vector<unsigned char> now = read_file(path);
        if (c.left == Earlier) EXPECT_TRUE(now == before) << "the earlier file was harmed";
        if (c.left == Other) EXPECT_EQ(now, std::vector<unsigned char>{'x'});
        if (c.left == NewFile) {
            std::unique_ptr<TFile> r(TFile::Open(path.c_str()));
            ASSERT_TRUE(r && r->IsOpen());
            EXPECT_NE(r->GetKey("h"), nullptr);
            // The earlier object must be gone: the file is replaced as a whole and not added to.
            EXPECT_EQ(r->GetKey("earlier"), nullptr);
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
        // Counts the visible names, and hidden ones only if they contain ".part", which leaves out
        // "." and "..". In each case above one file stands under the name, so a second entry would
        // be a leftover.
        int entries = 0;
        if (DIR *d = opendir(dir.path().c_str())) {
            while (dirent *e = readdir(d)) entries += e->d_name[0] != '.' || std::strstr(e->d_name, ".part");
            closedir(d);
        }
        EXPECT_EQ(entries, c.earlier || c.left == Other ? 1 : 0) << "a temporary file was left";
    }
}

TEST(File, WritingIntoAClosedFileDoesNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TFile *f = TFile::Open(dir.file("c.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    f->Close();
    TNamed n("n", "t");
    testing::internal::CaptureStderr();
    // Both calls must return 0 bytes and say something on standard error; the wording is left
    // open.
    EXPECT_EQ(f->WriteTObject(&n), 0);
    EXPECT_EQ(f->Write(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty());
    delete f;
    rootread::File r;
    // The closed file on disk must be untouched by the two calls: still well formed, with no keys.
    expectSound(r, dir.file("c.root"));
    EXPECT_TRUE(r.Keys().empty());
}

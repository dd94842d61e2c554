// Files as users meet them: listed with ls, left unclosed by a crashed writer or cut short by
// a copy, holding records in an unknown compression or of an unknown class.
#include "RootFileReader.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1F.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "TempDir.h"
#include "AllocProbe.h"
#include "file/FileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// h: 4 bins, bin b filled b times; g: 3 points (i, 2i).
void FillKnown(TH1F &h) {
    for (int b = 1; b <= 4; ++b)
        for (int k = 0; k < b; ++k) h.Fill(b - 0.5);
}

void ExpectKnown(TFile &f, const char *what) {
    SCOPED_TRACE(what);
    TH1F *h = nullptr;
    f.GetObject("h", h);
    ASSERT_NE(h, nullptr);
    for (int b = 1; b <= 4; ++b) EXPECT_EQ(h->GetBinContent(b), b);
    EXPECT_EQ(h->GetEntries(), 10);
}

std::string Capture(bool err, const std::function<void()> &run) {
    if (err) testing::internal::CaptureStderr(); else testing::internal::CaptureStdout();
    run();
    return err ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
}

// ROOT's layout: "TFile**", the directory line one level in, each key two spaces in,
// "[current cycle]" and "[backup cycle]" only where a name has several cycles, objects in
// memory ("OBJ: class name title : 0 at: address") before the keys.
TEST(Listing, FileAndDirectoryInRootsLayout) {
    TempDir dir;
    const std::string path = dir.file("ls.root");
    {
        TFile f(path.c_str(), "RECREATE", "listing");
        TH1F h("h", "spectrum", 4, 0, 4);
        h.Write();
        h.Write();
        TGraph g(2);
        g.SetTitle("points");
        g.Write("g");
        TDirectory *d = f.mkdir("d", "sub");
        ASSERT_NE(d, nullptr);
        d->cd();
        TH1F x("x", "inner", 2, 0, 2);
        x.Write();
        f.Close();
    }
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f && f->IsOpen());
    struct Case {
        const char *label;
        std::function<void()> run;
        std::string want; // a regular expression
    };
    const std::string p = std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    const Case cases[] = {
        {"file", [&] { f->ls(); },
         "TFile\\*\\*\t\t" + p + "\tlisting\n TFile\\*\t\t" + p + "\tlisting\n"
         "  KEY: TH1F\th;2\tspectrum \\[current cycle\\]\n"
         "  KEY: TH1F\th;1\tspectrum \\[backup cycle\\]\n"
         "  KEY: TGraph\tg;1\tpoints\n"
         "  KEY: TDirectory\td;1\tsub\n"},
        {"directory", [&] {
             TDirectory *d = nullptr;
             f->GetObject("d", d);
             if (d) d->ls();
         },
         "TDirectoryFile\\*\t\td\tsub\n KEY: TH1F\tx;1\tinner\n"},
        {"object read into memory", [&] {
             f->Get("h");
             f->ls();
         },
         "TFile\\*\\*\t\t" + p + "\tlisting\n TFile\\*\t\t" + p + "\tlisting\n"
         "  TDirectoryFile\\*\t\td\tsub\n   KEY: TH1F\tx;1\tinner\n"
         "  OBJ: TH1F\th\tspectrum : 0 at: 0x[0-9a-f]+\n"
         "  KEY: TH1F\th;2\tspectrum \\[current cycle\\]\n"
         "  KEY: TH1F\th;1\tspectrum \\[backup cycle\\]\n"
         "  KEY: TGraph\tg;1\tpoints\n"
         "  KEY: TDirectory\td;1\tsub\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string got = Capture(false, c.run);
        EXPECT_TRUE(std::regex_match(got, std::regex(c.want))) << got;
    }
}

// A writer killed before Close: the file it replaces is still there under its name, and the
// temporary file beside it holds its records, but not its keys list and header: the records
// are recovered from it with a warning.
TEST(UnclosedFiles, KilledWriterRecoveredWithAWarning) {
    TempDir dir;
    const std::string path = dir.file("killed.root");
    {
        TFile earlier(path.c_str(), "RECREATE");
        TH1F e("earlier", "the file replaced", 2, 0, 2);
        e.Write();
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TFile f(path.c_str(), "RECREATE");
        TH1F h("h", "known", 4, 0, 4);
        FillKnown(h);
        h.Write();
        TH1F later("later", "never written", 4, 0, 4);
        ::kill(::getpid(), SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    {
        std::unique_ptr<TFile> kept(TFile::Open(path.c_str()));
        ASSERT_TRUE(kept && kept->IsOpen());
        EXPECT_NE(kept->Get("earlier"), nullptr);
        EXPECT_EQ(kept->Get("h"), nullptr);
    }
    std::string temp;
    if (DIR *d = opendir(dir.path().c_str())) {
        while (dirent *e = readdir(d))
            if (std::regex_match(e->d_name, std::regex("\\.killed\\.root\\.......\\.part"))) temp = dir.file(e->d_name);
        closedir(d);
    }
    ASSERT_FALSE(temp.empty()) << "no temporary file beside " << path;
    std::unique_ptr<TFile> f;
    const std::string err = Capture(true, [&] { f.reset(TFile::Open(temp.c_str())); });
    EXPECT_NE(err.find("probably not closed, trying to recover"), std::string::npos) << err;
    ASSERT_TRUE(f && f->IsOpen()) << err;
    ExpectKnown(*f, "recovered");
    EXPECT_EQ(f->Get("later"), nullptr);
}

// Copies cut short: with the header's records gone nothing can be found and the open fails;
// cut after a record, the records before it are recovered; cut inside one, it is not.
TEST(UnclosedFiles, CopiesCutShort) {
    TempDir dir;
    const std::string path = dir.file("whole.root");
    {
        TFile f(path.c_str(), "RECREATE");
        TH1F h("h", "known", 4, 0, 4);
        FillKnown(h);
        h.Write();
        TH1F second("second", "cut", 400, 0, 4);
        for (int i = 0; i < 400; ++i) second.Fill(i / 100.0, i);
        second.Write();
    }
    Long64_t endOfH = 0, inSecond = 0;
    {
        std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
        ASSERT_TRUE(f && f->IsOpen());
        const TKey *h = f->GetKey("h"), *s = f->GetKey("second");
        ASSERT_TRUE(h && s);
        endOfH = h->GetSeekKey() + h->GetNbytes();
        inSecond = s->GetSeekKey() + s->GetNbytes() / 2;
        ASSERT_EQ(s->GetSeekKey(), endOfH);
    }
    const std::vector<unsigned char> whole = read_file(path);
    struct Case {
        const char *label;
        Long64_t keep;
        bool opens, second;
    };
    const Case cases[] = {
        {"inside the header", 50, false, false},
        {"after the first record", endOfH, true, false},
        {"inside the second record", inSecond, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string cut = dir.file(std::string("cut-") + std::to_string(c.keep) + ".root");
        ASSERT_TRUE(write_file(cut, std::vector<unsigned char>(whole.begin(), whole.begin() + c.keep)));
        std::unique_ptr<TFile> f;
        const std::string err = Capture(true, [&] { f.reset(TFile::Open(cut.c_str())); });
        EXPECT_FALSE(err.empty());
        if (!c.opens) {
            EXPECT_TRUE(!f || !f->IsOpen() || f->IsZombie());
            continue;
        }
        EXPECT_NE(err.find("probably not closed, trying to recover"), std::string::npos) << err;
        ASSERT_TRUE(f && f->IsOpen()) << err;
        ExpectKnown(*f, c.label);
        EXPECT_EQ(f->Get("second") != nullptr, c.second);
    }
}

// Records no reader here can turn into objects: the object is null and the message says why.
TEST(UnreadableRecords, CompressionAndClassRefusedWithAReason) {
    TempDir dir;
    const std::string path = dir.file("good.root");
    Long64_t payload = 0;
    {
        TFile f(path.c_str(), "RECREATE");
        TH1F h("h", "known", 400, 0, 4); // compresses
        h.Write();
    }
    {
        std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
        ASSERT_TRUE(f && f->IsOpen());
        const TKey *k = f->GetKey("h");
        ASSERT_TRUE(k && k->IsCompressed());
        payload = k->GetSeekKey() + k->GetKeylen();
    }
    const std::vector<unsigned char> good = read_file(path);
    ASSERT_EQ(good[payload], 'Z');
    ASSERT_EQ(good[payload + 1], 'L');
    struct Case {
        const char *label;
        std::function<void(std::vector<unsigned char> &)> damage;
        const char *message;
    };
    auto tag = [&](char a, char b) {
        return [=](std::vector<unsigned char> &bytes) {
            bytes[payload] = a;
            bytes[payload + 1] = b;
        };
    };
    const Case cases[] = {
        {"ROOT's old algorithm", tag('C', 'S'), "compression algorithm ROOT's old deflate (CS) is not supported"},
        {"made-up algorithm", tag('Q', 'Q'), "unknown compression algorithm"},
        {"unknown class", [](std::vector<unsigned char> &bytes) {
             // Every key header names the class, length first; the StreamerInfo is compressed.
             const std::string from = "\x04TH1F", to = "\x04TH9F";
             for (size_t i = 0; i + from.size() <= bytes.size(); ++i)
                 if (std::equal(from.begin(), from.end(), bytes.begin() + static_cast<long>(i)))
                     std::copy(to.begin(), to.end(), bytes.begin() + static_cast<long>(i));
         },
         "Unknown class TH9F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        const std::string bad = dir.file("bad.root");
        ASSERT_TRUE(write_file(bad, bytes));
        std::unique_ptr<TFile> f(TFile::Open(bad.c_str()));
        ASSERT_TRUE(f && f->IsOpen());
        TObject *obj = nullptr;
        const std::string err = Capture(true, [&] { obj = f->Get("h"); });
        EXPECT_EQ(obj, nullptr);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// A basket's own header says how many entries it holds and where its data end; when that
// disagrees with the branch, the entries it lacks are refused with an error and every other
// entry still reads right, also an entry of the basket read before the damaged one. So for a
// basket whose key gives another length than the branch records, and one whose zlib block's
// Adler-32 is wrong.
TEST(DamagedBaskets, EntriesABasketLacksAreRefusedAndTheRestStillRead) {
    enum From { AfterKey, KeyStart, RecordEnd };
    const struct {
        const char *label;
        From from;
        int field;  // from there: after the key 10 fNevBuf, 14 fLast; at the key 0 fNbytes
        int change; // added to the 4 bytes there (big-endian)
        int lacking; // of the damaged basket's last entries, -1 all
        const char *says; // in the error
    } cases[] = {{"a basket holding 3 entries fewer than the branch says", AfterKey, 10, -3, 3, ""},
                 {"a basket whose data would end beyond it", AfterKey, 14, 100000, -1, ""},
                 {"a basket whose key is a byte longer than the branch records", KeyStart, 0, 1, -1,
                  "its key says"},
                 {"a basket whose zlib block's Adler-32 is wrong", RecordEnd, -4, 1, -1,
                  "record of i: corrupt zlib block"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label);
        TempDir tmp;
        const std::string path = tmp.file("t.root");
        std::vector<Long64_t> firsts; // of the int branch's baskets
        {
            TFile f(path.c_str(), "RECREATE");
            TTree t("t", "t");
            Int_t i = 0;
            std::string s;
            TBranch *bi = t.Branch("i", &i, 1000);
            t.Branch("s", &s, 1000);
            for (i = 0; i < 1000; ++i) {
                s = "entry " + std::to_string(i);
                t.Fill();
            }
            t.Write();
            firsts = bi->GetBasketEntry();
            f.Close();
        }
        ASSERT_GE(firsts.size(), 4u);
        // The second basket of branch i.
        rootread::File r;
        ASSERT_TRUE(r.Open(path));
        std::vector<rootread::Key> keys;
        std::string err;
        ASSERT_TRUE(r.Records(keys, err)) << err;
        int64_t at = -1;
        int seen = 0;
        for (const auto &key : keys)
            if (key.className == "TBasket" && key.name == "i" && seen++ == 1) {
                ASSERT_TRUE(key.compressed());
                at = k.field + (k.from == AfterKey   ? key.at + key.headerLen
                                : k.from == KeyStart ? key.at
                                                     : key.at + key.nbytes);
            }
        ASSERT_GT(at, 0);
        {
            std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
            unsigned char b[4];
            io.seekg(at);
            io.read(reinterpret_cast<char *>(b), 4);
            uint32_t v = (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]) + k.change;
            for (int j = 0; j < 4; ++j)
                b[j] = static_cast<unsigned char>(v >> (24 - 8 * j));
            io.seekp(at);
            io.write(reinterpret_cast<char *>(b), 4);
        }
        const Long64_t first = firsts[1], end = firsts[2];
        const Long64_t lackFrom = k.lacking < 0 ? first : end - k.lacking;
        TFile f(path.c_str(), "READ");
        TTree *t = nullptr;
        f.GetObject("t", t);
        ASSERT_NE(t, nullptr);
        Int_t i = -1;
        ASSERT_EQ(t->SetBranchAddress("i", &i), 0);
        TBranch *bi = t->GetBranch("i");
        ASSERT_NE(bi, nullptr);
        int wrong = 0, refused = 0, wrongRefusals = 0;
        const std::string errors = Capture(true, [&] {
            for (Long64_t e = 0; e < 1000; ++e) {
                // The entry before the damaged basket again after each failure.
                if (e > first && e < end) {
                    i = -1;
                    wrong += bi->GetEntry(first - 1) <= 0 || i != first - 1;
                }
                i = -1;
                const Int_t n = bi->GetEntry(e);
                const bool lacks = e >= lackFrom && e < end;
                if (n < 0) {
                    ++refused;
                    wrongRefusals += !lacks;
                } else {
                    wrong += lacks || i != e;
                }
            }
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongRefusals, 0);
        EXPECT_EQ(refused, end - lackFrom);
        EXPECT_NE(errors.find("Error in <TBranch::GetEntry>: basket 1 of branch i"), std::string::npos) << errors;
        EXPECT_NE(errors.find(k.says), std::string::npos) << errors;
    }
}

} // namespace

namespace {

// A file with h (FillKnown) and a compressed "wide" after it; where its keys list's payload
// and wide's first compression block are.
struct TwoObjects {
    std::string path;
    Long64_t keysAt = 0, keysPayload = 0, widePayload = 0, wideAt = 0;
    Int_t wideNbytes = 0;
    std::vector<unsigned char> bytes;
};

TwoObjects MakeTwoObjects(const TempDir &dir) {
    TwoObjects t;
    t.path = dir.file("two.root");
    {
        TFile f(t.path.c_str(), "RECREATE");
        TH1F h("h", "known", 4, 0, 4);
        FillKnown(h);
        h.Write();
        TH1F wide("wide", "compressed", 400, 0, 4);
        wide.Fill(1);
        wide.Write();
    }
    std::unique_ptr<TFile> f(TFile::Open(t.path.c_str()));
    const TKey *w = f ? f->GetKey("wide") : nullptr;
    if (w) {
        t.wideAt = w->GetSeekKey();
        t.wideNbytes = w->GetNbytes();
        t.widePayload = w->GetSeekKey() + w->GetKeylen();
    }
    t.keysPayload = f && f->GetReader() ? f->GetReader()->Top().seekKeys : 0;
    rootlite::KeyHeader list;
    std::string e;
    t.keysAt = t.keysPayload;
    if (t.keysPayload && f->GetReader()->ReadKey(t.keysPayload, list, e)) t.keysPayload += list.keylen;
    t.bytes = read_file(t.path);
    return t;
}

void Put32(std::vector<unsigned char> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

} // namespace

// A keys list that cannot be read is treated as one past the end: the records themselves are
// walked, with a warning naming why, and the objects they hold are found.
TEST(UnreadableKeysList, RecoveredFromTheRecords) {
    TempDir dir;
    const TwoObjects t = MakeTwoObjects(dir);
    ASSERT_GT(t.keysPayload, 0);
    struct Case {
        const char *fault;
        std::function<void(std::vector<unsigned char> &)> damage;
        const char *message;
    };
    const Case cases[] = {
        {"key count of the list made huge",
         [&](std::vector<unsigned char> &b) { Put32(b, t.keysPayload, 0x7fffffff); },
         "its keys list cannot be read (keys list damaged), trying to recover"},
        {"the list's own key sizes zeroed",
         [&](std::vector<unsigned char> &b) { std::fill(b.begin() + t.keysAt, b.begin() + t.keysAt + 18, 0); },
         "its keys list cannot be read (keys list unreadable"},
        {"the first listed key's sizes damaged",
         [&](std::vector<unsigned char> &b) { Put32(b, t.keysPayload + 4, 0); },
         "its keys list cannot be read (keys list damaged), trying to recover"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<unsigned char> bytes = t.bytes;
        c.damage(bytes);
        const std::string bad = dir.file("bad-keys.root");
        ASSERT_TRUE(write_file(bad, bytes));
        std::unique_ptr<TFile> f;
        const std::string err = Capture(true, [&] { f.reset(TFile::Open(bad.c_str())); });
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("successfully recovered 2 keys"), std::string::npos) << err;
        ASSERT_TRUE(f && f->IsOpen()) << err;
        ExpectKnown(*f, c.fault);
        EXPECT_NE(f->Get("wide"), nullptr);
    }
}

// Records that claim more than their bytes can hold. A compression block announcing more than
// its algorithm can make of its stored bytes is refused with the reason before memory is taken
// for the claim. Keys listed many times for one record (each read would inflate it again) make
// the keys list unreadable, and the records are recovered once each.
TEST(HostileRecords, ClaimsRefusedBeforeMemoryIsTaken) {
    TempDir dir;
    const TwoObjects t = MakeTwoObjects(dir);
    ASSERT_GT(t.widePayload, 0);
    ASSERT_EQ(t.bytes[t.widePayload], 'Z');
    const size_t wideKeylen = t.bytes[t.wideAt + 14] << 8 | t.bytes[t.wideAt + 15];
    const std::vector<unsigned char> wideKey(t.bytes.begin() + t.wideAt,
                                             t.bytes.begin() + t.wideAt + wideKeylen);
    // The keys list holds a copy of each record's key.
    const auto listed = std::search(t.bytes.begin() + t.wideAt + t.wideNbytes, t.bytes.end(),
                                    wideKey.begin(), wideKey.end());
    ASSERT_NE(listed, t.bytes.end());
    const size_t wideEntry = static_cast<size_t>(listed - t.bytes.begin());
    struct Case {
        const char *fault;
        std::function<void(std::vector<unsigned char> &)> damage;
        const char *message;
        bool keysRecovered;
    };
    const Case cases[] = {
        {"zlib block claims 16 MB from a few bytes, the key 2 GB",
         [&](std::vector<unsigned char> &b) {
             b[t.widePayload + 6] = b[t.widePayload + 7] = b[t.widePayload + 8] = 0xFF;
             Put32(b, t.wideAt + 6, 2000000000u);
             Put32(b, wideEntry + 6, 2000000000u);
         },
         "more than zlib can expand (1032:1)", false},
        {"1000 keys listed for one record",
         [&](std::vector<unsigned char> &b) {
             const int32_t nbytesName = b[28] << 24 | b[29] << 16 | b[30] << 8 | b[31];
             const size_t part = 100 + static_cast<size_t>(nbytesName);
             const size_t listKeylen = t.keysPayload - (b[part + 26] << 24 | b[part + 27] << 16 |
                                                        b[part + 28] << 8 | b[part + 29]);
             const size_t oldList = t.keysPayload - listKeylen;
             std::vector<unsigned char> rec(b.begin() + oldList, b.begin() + t.keysPayload);
             const size_t at = b.size();
             std::vector<unsigned char> payload(4);
             Put32(payload, 0, 1000);
             for (int i = 0; i < 1000; ++i) payload.insert(payload.end(), wideKey.begin(), wideKey.end());
             Put32(rec, 0, static_cast<uint32_t>(rec.size() + payload.size())); // fNbytes
             Put32(rec, 6, static_cast<uint32_t>(payload.size()));              // fObjlen
             Put32(rec, 18, static_cast<uint32_t>(at));                         // fSeekKey
             b.insert(b.end(), rec.begin(), rec.end());
             b.insert(b.end(), payload.begin(), payload.end());
             Put32(b, part + 10, static_cast<uint32_t>(rec.size() + payload.size())); // fNbytesKeys
             Put32(b, part + 26, static_cast<uint32_t>(at));                          // fSeekKeys
         },
         "the records of wide and wide overlap), trying to recover", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<unsigned char> bytes = t.bytes;
        c.damage(bytes);
        const std::string bad = dir.file("hostile.root");
        ASSERT_TRUE(write_file(bad, bytes));
        std::unique_ptr<TFile> f;
        TObject *wide = nullptr;
        size_t largest = 0;
        const std::string err = Capture(true, [&] {
            AllocProbe probe;
            f.reset(TFile::Open(bad.c_str()));
            if (f && f->IsOpen()) wide = f->Get("wide");
            largest = probe.largest();
        });
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        ASSERT_TRUE(f && f->IsOpen()) << err;
        EXPECT_LT(largest, 1u << 20) << "allocated for the claim";
        ExpectKnown(*f, c.fault);
        EXPECT_EQ(wide != nullptr, c.keysRecovered);
        if (c.keysRecovered) EXPECT_EQ(f->GetListOfKeys()->GetSize(), 2);
    }
}

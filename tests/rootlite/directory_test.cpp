// ROOT's ownership model as the project relies on it: the current directory, registration
// and removal of histograms, what closing a file does to them, gROOT's lookups, the
// interpreter stand-in, Form and TString.

#include "RootFileReader.h"
#include "TempDir.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TROOT.h"
#include "TString.h"

#include <gtest/gtest.h>

#include <cstring>

// Follows histograms through three lifetimes: deleted by hand, destroyed at the end of a scope,
// and still alive when their file closes.
TEST(Directory, HistogramsRegisterWithTheCurrentDirectory) {
    // Without a file, ROOT's own directory holds them.
    auto *mem = new TH1D("inmemory", "", 4, 0, 1);
    EXPECT_EQ(mem->GetDirectory(), gROOT);
    EXPECT_EQ(gROOT->FindObject("inmemory"), mem);
    delete mem;
    EXPECT_EQ(gROOT->FindObject("inmemory"), nullptr) << "a deleted histogram leaves its directory";

    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TFile *f = TFile::Open(dir.file("own.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    // The file owns this histogram once it is registered: Close() deletes it, so the test neither
    // deletes h nor uses it after that.
    auto *h = new TH1D("heap", "", 4, 0, 1);
    EXPECT_EQ(h->GetDirectory(), f);
    EXPECT_EQ(f->FindObject("heap"), h);
    EXPECT_EQ(gROOT->FindObject("heap"), h) << "gROOT searches the current directory too";
    {
        // The inner scope ends while the file is still open, so the destructor alone has to take
        // the histogram off the file's list. Otherwise Write() below would reach a dead stack
        // object.
        TH1F local("local", "", 4, 0, 1);
        EXPECT_EQ(f->FindObject("local"), &local);
    }
    EXPECT_EQ(f->FindObject("local"), nullptr)
        << "a destroyed local histogram leaves its directory";

    // This one lives on the stack but is registered like the others, so Close() must detach it
    // rather than delete it.
    TH1F survivor("survivor", "", 4, 0, 1);
    survivor.Fill(0.5);
    f->Write();
    f->Close();
    // Closing deleted the heap histogram; the local one lives on without a directory.
    EXPECT_EQ(gROOT->FindObject("heap"), nullptr);
    EXPECT_EQ(survivor.GetDirectory(), nullptr);
    EXPECT_EQ(survivor.GetEntries(), 1);
    EXPECT_EQ(gDirectory, gROOT);
    delete f;

    rootread::File r;
    ASSERT_TRUE(r.Open(dir.file("own.root"))) << r.Error();
    // Only what was registered at Write() is stored: "inmemory" and "local" were gone by then,
    // which leaves two keys in order of registration.
    ASSERT_EQ(r.Keys().size(), 2u);
    EXPECT_EQ(r.Keys()[0].name, "heap");
    EXPECT_EQ(r.Keys()[1].name, "survivor");
}

TEST(Directory, WriteGoesToTheCurrentDirectory) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // AddDirectory is a process-wide switch. It is off only while h is constructed, and goes back
    // on at once because other tests count on registration.
    TH1::AddDirectory(kFALSE);
    TH1D h("lonely", "", 2, 0, 1);
    TH1::AddDirectory(kTRUE);
    EXPECT_EQ(h.GetDirectory(), nullptr);

    testing::internal::CaptureStderr();
    // Write() looks at the current directory at the time of the call, not at one belonging to h.
    // With gROOT current there is no file to write to, so it returns 0 bytes and reports an error.
    EXPECT_EQ(h.Write(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error in <TROOT::WriteTObject>: The current directory (root) is not associated with "
              "a file. The object (lonely) has not been written.\n");

    TFile *f = TFile::Open(dir.file("w.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    EXPECT_GT(h.Write(), 0);
    EXPECT_GT(h.Write("renamed"), 0);
    // Writing a name again adds a cycle instead of overwriting. The writes are lonely;1, renamed,
    // lonely;2, yet the keys read back as lonely;2, lonely;1, renamed: cycles of one name stay
    // together, newest first.
    EXPECT_GT(h.Write(), 0);
    f->Close();
    delete f;
    rootread::File r;
    ASSERT_TRUE(r.Open(dir.file("w.root"))) << r.Error();
    ASSERT_EQ(r.Keys().size(), 3u);
    EXPECT_EQ(r.Keys()[0].name + ";" + std::to_string(r.Keys()[0].cycle), "lonely;2");
    EXPECT_EQ(r.Keys()[1].name + ";" + std::to_string(r.Keys()[1].cycle), "lonely;1");
    EXPECT_EQ(r.Keys()[2].name, "renamed");
}

TEST(Directory, SameNameReplacesWithRootsWarning) {
    testing::internal::CaptureStderr();
    // The expected text holds a single warning, so the first construction must be silent. The
    // replaced histogram is dropped from the list but not deleted, so the test still has to delete
    // both.
    auto *a = new TH1D("twice", "", 2, 0, 1);
    auto *b = new TH1D("twice", "", 2, 0, 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Warning in <TROOT::Append>: Replacing existing TH1: twice (Potential memory leak).\n");
    EXPECT_EQ(gROOT->FindObject("twice"), b);
    delete a;
    delete b;
}

TEST(Directory, RootFindsCanvasesAndDrawnObjects) {
    auto *c = new TCanvas("cv", "a canvas", 1);
    EXPECT_EQ(gROOT->FindObject("cv"), c);
    EXPECT_EQ(c->GetWindowWidth(), 700);
    EXPECT_EQ(c->GetWindowHeight(), 500);
    EXPECT_EQ(gPad, c);
    c->Divide(2, 1);
    // Subpads are numbered from 1. cd(2) makes the second one current, so the Draw() below puts
    // the histogram there and not on the canvas itself.
    ASSERT_NE(c->cd(2), nullptr);
    EXPECT_EQ(gPad->GetNumber(), 2);
    // Kept out of any directory, the histogram can be found by gROOT only through the pad it is
    // drawn on.
    TH1::AddDirectory(kFALSE);
    auto *h = new TH1D("drawn", "", 2, 0, 1);
    TH1::AddDirectory(kTRUE);
    h->Draw("hist");
    EXPECT_EQ(gROOT->FindObject("drawn"), h) << "found on the canvas's pad";
    delete h;
    EXPECT_EQ(c->GetPad(2)->GetListOfPrimitives()->GetSize(), 0)
        << "a deleted object leaves its pad";
    testing::internal::CaptureStderr();
    // Unlike a histogram, an existing canvas of the same name is deleted, so c dangles from here
    // on and only the new canvas is deleted below.
    auto *again = new TCanvas("cv", "", 600, 400);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning in <TCanvas::Constructor>: Deleting canvas with same name: cv\n");
    EXPECT_EQ(gROOT->FindObject("cv"), again);
    EXPECT_EQ(gROOT->GetListOfCanvases()->GetSize(), 1);
    delete again;
    EXPECT_EQ(gROOT->FindObject("cv"), nullptr);
    EXPECT_EQ(gPad, nullptr);
}

TEST(Root, ProcessLineAcceptsIncludesOnly) {
    struct Case {
        const char *line;
        bool accepted;
    };
    const Case cases[] = {{"#include <vector>", true},
                          {"  #include \"TH1.h\"", true},
                          {"", true},
                          {"gSystem->Exit(1);", false},
                          {".q", false}};
    for (const Case &c : cases) {
        // Starts nonzero so that the accepted cases show ProcessLine storing 0 itself.
        Int_t err = -1;
        testing::internal::CaptureStderr();
        gROOT->ProcessLine(c.line, &err);
        const std::string out = testing::internal::GetCapturedStderr();
        if (c.accepted) {
            EXPECT_EQ(out, "") << c.line;
            EXPECT_EQ(err, 0) << c.line;
        } else {
            EXPECT_NE(out.find("Error in <TROOT::ProcessLine>: there is no interpreter"),
                      std::string::npos)
                << c.line;
            EXPECT_NE(err, 0) << c.line;
        }
    }
}

TEST(Strings, FormSurvivesSeveralCallsInOneExpression) {
    // The inner Form("%03d", 7) result is an argument of the outer call, which must not overwrite
    // it while formatting "|007|".
    const std::string joined =
        std::string(Form("ADC_ch_%d", 1)) + Form("|%s|", Form("%03d", 7)) + Form("%.1f", 2.5);
    EXPECT_EQ(joined, "ADC_ch_1|007|2.5");
    // Both pointers are read after both calls. With one shared buffer, a would read "b2".
    const char *a = Form("a%d", 1);
    const char *b = Form("b%d", 2);
    EXPECT_STREQ(a, "a1");
    EXPECT_STREQ(b, "b2");
    const std::string longText(5000, 'z');
    EXPECT_EQ(std::strlen(Form("%s%s", longText.c_str(), "!")), 5001u);
}

TEST(Strings, ReplaceAllTable) {
    struct Case {
        const char *text, *from, *to, *result;
    };
    // Matches are replaced anywhere in the text, directory names included, from left to right
    // without overlap: "aaaa" holds "aa" at 0 and 2, giving "bb". An empty search string leaves
    // the text unchanged.
    const Case cases[] = {
        {"/data/run_1.orv", ".orv", ".root", "/data/run_1.root"},
        {"/data/a.orv.d/RootFiles/run.orv", ".orv", ".root", "/data/a.root.d/RootFiles/run.root"},
        {"run.dat", ".orv", ".root", "run.dat"},
        {"aaaa", "aa", "b", "bb"},
        {"x", "", "y", "x"},
        {".orv.orv", ".orv", "", ""},
    };
    for (const Case &c : cases) {
        TString s(c.text);
        s.ReplaceAll(c.from, c.to);
        EXPECT_STREQ(s.Data(), c.result) << c.text;
    }
}

TEST(Directory, DrawingWithoutAPadMakesTheDefaultCanvas) {
    // Clears canvases left by other tests. Deleting a canvas takes it off the list, so At(0) is a
    // new one each time and the loop ends.
    while (gROOT->GetListOfCanvases()->GetSize() > 0)
        delete gROOT->GetListOfCanvases()->At(0);
    ASSERT_EQ(gPad, nullptr);
    TH1::AddDirectory(kFALSE);
    auto *h = new TH1D("undrawn", "", 2, 0, 1);
    TH1::AddDirectory(kTRUE);
    h->Draw();
    auto *c1 = dynamic_cast<TCanvas *>(gROOT->GetListOfCanvases()->FindObject("c1"));
    ASSERT_NE(c1, nullptr) << "ROOT's default canvas";
    EXPECT_EQ(gPad, c1);
    EXPECT_EQ(c1->GetWindowWidth(), 700);
    EXPECT_EQ(c1->GetWindowHeight(), 500);
    EXPECT_EQ(c1->GetListOfPrimitives()->At(0), h);
    delete h;
    delete c1;
}

// Documents of several pages from Print("file.pdf(") ... Print("file.pdf)"): the page count
// and sizes as poppler reads them, each page's drawing at its place, and no document under
// the final name before it is closed.

#include "TCanvas.h"
#include "TH1.h"
#include "TROOT.h"
#include "Picture.h"
#include "TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool havePoppler() {
    return std::system("command -v pdftoppm > /dev/null 2>&1 && command -v pdfinfo > /dev/null 2>&1") == 0;
}

std::string pdfinfo(const TempDir &dir, const std::string &pdf) {
    const std::string info = dir.file("info.txt");
    if (std::system(("pdfinfo -f 1 -l 9 '" + pdf + "' > '" + info + "' 2>&1").c_str()) != 0) return "";
    return slurp(info);
}

int leftovers(const std::string &dir) {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            n += std::strstr(e->d_name, ".part") != nullptr;
        closedir(d);
    }
    return n;
}

// The drawn histogram's line, ROOT's colour 602, in the column at NDC x, anywhere in the frame.
bool blueInColumn(const std::string &png, double u) {
    const Image img(png);
    if (!img.ok()) return false;
    const int x = static_cast<int>(u * img.w());
    for (int y = static_cast<int>(0.1 * img.h()); y < static_cast<int>(0.9 * img.h()); ++y) {
        const unsigned c = img.rgb(x, y);
        if (((c >> 16) & 0xff) < 60 && ((c >> 8) & 0xff) < 60 && (c & 0xff) > 110) return true;
    }
    return false;
}

} // namespace

class MultiPage : public testing::Test {
  protected:
    void SetUp() override { gROOT->SetBatch(kTRUE); }
    TempDir dir;
};

// Three pages from three canvases of their own sizes, each with one bin filled at a place of
// its own: bin k of 3 on page k, whose centre lies at NDC 0.1 + 0.8 * (k - 0.5) / 3.
TEST_F(MultiPage, ThreePagesOfTheirOwnSizesEachWithItsDrawing) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    const std::string pdf = dir.file("pages.pdf");
    const int sizes[3][2] = {{700, 500}, {600, 600}, {500, 800}};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        TCanvas c(Form("page%d", k), "", sizes[k - 1][0], sizes[k - 1][1]);
        TH1D h(Form("h%d", k), "", 3, 0, 3);
        h.SetStats(kFALSE);
        h.SetBinContent(k, 1);
        h.Draw();
        const std::string name = pdf + (k == 1 ? "(" : k == 3 ? ")" : "");
        c.Print(name.c_str());
        // Only ")" gives the document its name.
        EXPECT_EQ(exists(pdf), k == 3);
    }
    EXPECT_EQ(leftovers(dir.path()), 0);
    const std::string info = pdfinfo(dir, pdf);
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\n"))) << info;
    for (int k = 1; k <= 3; ++k) {
        const std::regex size("Page\\s+" + std::to_string(k) + " size:\\s+" + std::to_string(sizes[k - 1][0]) +
                              " x " + std::to_string(sizes[k - 1][1]) + " pts");
        EXPECT_TRUE(std::regex_search(info, size)) << "page " << k << "\n" << info;
    }
    ASSERT_EQ(std::system(("pdftoppm -png -r 72 '" + pdf + "' '" + dir.file("p") + "'").c_str()), 0);
    for (int k = 1; k <= 3; ++k)
        for (int b = 1; b <= 3; ++b) {
            SCOPED_TRACE(testing::Message() << "page " << k << " bin " << b);
            // The line across the top of the filled bin; the empty bins' lie on the frame.
            const double u = 0.1 + 0.8 * (b - 0.5) / 3;
            EXPECT_EQ(blueInColumn(dir.file("p-" + std::to_string(k) + ".png"), u), b == k);
        }
}

// A document being written leaves an earlier file of its name as it was until ")"; a plain
// Print meanwhile is a page of it, and "[" ... "]" open and close without a page.
TEST_F(MultiPage, TheEarlierFileStaysUntilTheDocumentIsClosed) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    const std::string pdf = dir.file("doc.pdf");
    { std::ofstream(pdf) << "earlier"; }
    TCanvas c("doc", "", 400, 300);
    TH1D h("hdoc", "", 10, 0, 10);
    h.Draw();
    c.Print((pdf + "[").c_str());
    c.Print(pdf.c_str());
    EXPECT_EQ(slurp(pdf), "earlier");
    c.Print(pdf.c_str());
    EXPECT_EQ(slurp(pdf), "earlier");
    c.Print((pdf + "]").c_str());
    EXPECT_NE(slurp(pdf), "earlier");
    EXPECT_TRUE(std::regex_search(pdfinfo(dir, pdf), std::regex("Pages:\\s+2\\n")));
    // Once closed, a plain Print writes a picture of one page again.
    c.Print(pdf.c_str());
    EXPECT_TRUE(std::regex_search(pdfinfo(dir, pdf), std::regex("Pages:\\s+1\\n")));
    EXPECT_EQ(leftovers(dir.path()), 0);
}

// ")" with no document open writes a whole document of one page; "]" with none is an error.
TEST_F(MultiPage, ClosingWithoutOpeningGivesOnePageOrAnError) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    TCanvas c("alone", "", 400, 300);
    TH1D h("halone", "", 10, 0, 10);
    h.Draw();
    const std::string pdf = dir.file("alone.pdf");
    c.Print((pdf + ")").c_str());
    EXPECT_TRUE(std::regex_search(pdfinfo(dir, pdf), std::regex("Pages:\\s+1\\n")));
    testing::internal::CaptureStderr();
    c.Print((dir.file("none.pdf") + "]").c_str());
    c.Print((dir.file("one.png") + "(").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no document"), std::string::npos) << err;
    EXPECT_NE(err.find("only PDF and PostScript files have several pages"), std::string::npos) << err;
    EXPECT_FALSE(exists(dir.file("none.pdf")));
    EXPECT_FALSE(exists(dir.file("one.png")));
    EXPECT_EQ(leftovers(dir.path()), 0);
}

// A program that ends with its document open leaves neither a document under the final name
// nor its temporary file, and says so.
TEST_F(MultiPage, AProgramEndingBeforeTheCloseLeavesNoHalfDocument) {
    const std::string pdf = dir.file("unfinished.pdf"), err = dir.file("stderr.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!freopen(err.c_str(), "w", stderr)) _exit(2);
        gROOT->SetBatch(kTRUE);
        auto *c = new TCanvas("unfinished", "", 400, 300);
        auto *h = new TH1D("hunfinished", "", 10, 0, 10);
        h->Draw();
        c->Print((pdf + "(").c_str());
        c->Print(pdf.c_str());
        std::exit(0); // static objects end here, the canvas is never deleted
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(exists(pdf));
    EXPECT_EQ(leftovers(dir.path()), 0);
    EXPECT_NE(slurp(err).find("was not closed"), std::string::npos) << slurp(err);
}

// A document that cannot be written whole (a full disk: a file-size limit of 2 kB, SIGXFSZ
// ignored, so writes fail with EFBIG) says so and leaves the earlier file under its name.
TEST_F(MultiPage, AFailedDocumentKeepsTheEarlierFile) {
    const std::string pdf = dir.file("full.pdf");
    { std::ofstream(pdf) << "earlier"; }
    TCanvas c("full", "", 700, 500);
    TH1D h("hfull", "A title", 100, 0, 100);
    for (int b = 1; b <= 100; ++b)
        h.SetBinContent(b, b % 17);
    h.Draw();
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    small.rlim_cur = 2048;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStderr();
    setrlimit(RLIMIT_FSIZE, &small);
    for (const char *mark : {"(", "", "", ")"})
        c.Print((pdf + mark).c_str());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in <TPad::Print>: cannot write " + pdf), std::string::npos) << err;
    EXPECT_EQ(err.find("has been closed"), std::string::npos) << err;
    EXPECT_EQ(slurp(pdf), "earlier");
    EXPECT_EQ(leftovers(dir.path()), 0);
}

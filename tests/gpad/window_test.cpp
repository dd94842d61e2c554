// A canvas in a window: under Xvfb (started here on a free display, stopped by its process
// id) a canvas updated twice shows its second drawing, read back from the X server by xwd.
// Then the window loop: repainting a window uncovered or resized, outliving a window closed,
// destroyed or a connection killed by another client, 300 canvases on one connection, zoom
// and save from the mouse and keys, and TApplication::Run waiting for the last window.

#include "TCanvas.h"
#include "TH1.h"
#include "TH2.h"
#include "TROOT.h"
#include "TempDir.h"
#include "Xvfb.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool have(const char *cmd) {
    return std::system(("command -v " + std::string(cmd) + " > /dev/null 2>&1").c_str()) == 0;
}

// ImageMagick's converter, asked by what it does rather than by name: another program called
// "convert" may stand first on the PATH.
std::string imagemagick() {
    for (const char *cmd : {"magick", "convert-im6.q16", "convert-im6", "convert"})
        if (std::system(("command -v " + std::string(cmd) + " > /dev/null 2>&1 && " + cmd +
                         " -version 2>/dev/null | grep -q ImageMagick")
                            .c_str()) == 0)
            return cmd;
    return "";
}

// A histogram of 100 bins with one tall bin.
TH1D *spike(const char *name, int bin) {
    auto *h = new TH1D(name, name, 100, 0, 100);
    h->SetBinContent(bin, 100);
    h->SetStats(kFALSE);
    return h;
}

// Whether the column at fraction fx of the frame (canvas w x h, 10 % margins) holds
// ROOT's histogram blue near the top of the frame.
bool blueColumn(cairo_surface_t *img, double fx, int w = 400, int h = 300) {
    const int x = static_cast<int>((0.1 + 0.8 * fx) * w);
    const unsigned char *d = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = static_cast<int>(0.1 * h); y < static_cast<int>(0.3 * h); ++y) {
        unsigned v;
        std::memcpy(&v, d + y * stride + 4 * x, 4);
        if (((v >> 16) & 0xff) < 60 && ((v >> 8) & 0xff) < 60 && (v & 0xff) > 110) return true;
    }
    return false;
}

} // namespace

TEST(Window, CanvasUpdatedTwiceShowsTheSecondDrawing) {
    const std::string convert = imagemagick();
    if (!have("Xvfb") || !have("xwd") || convert.empty())
        GTEST_SKIP() << "Xvfb, xwd (x11-apps) or ImageMagick missing: window not tested";
    Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    TempDir dir;
    const char *old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    setenv("DISPLAY", x.display().c_str(), 1);
    gROOT->SetBatch(kFALSE);
    {
        TCanvas c("win", "win", 400, 300);
        ASSERT_TRUE(c.HasWindow());
        TH1D *first = spike("first", 21), *second = spike("second", 81);
        c.cd();
        first->Draw();
        c.Update();
        c.Clear();
        c.cd();
        second->Draw();
        c.Update();
        const std::string xwd = dir.file("shot.xwd"), png = dir.file("shot.png");
        const std::string cmd = "xwd -silent -display " + x.display() + " -id " +
                                std::to_string(c.GetWindowID()) + " -out '" + xwd + "' && " + convert + " 'xwd:" +
                                xwd + "' 'png:" + png + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        cairo_surface_t *img = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(img), 400);
        EXPECT_EQ(cairo_image_surface_get_height(img), 300);
        EXPECT_TRUE(blueColumn(img, 0.805));  // the second drawing's spike, bin 81
        EXPECT_FALSE(blueColumn(img, 0.205)); // the first one's is gone
        cairo_surface_destroy(img);
        delete first;
        delete second;
    }
    gROOT->SetBatch(kTRUE);
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST(Window, WithoutDisplayTheCanvasStaysInMemory) {
    const char *old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    gROOT->SetBatch(kFALSE);
    {
        TCanvas c("nowin", "nowin", 400, 300);
        EXPECT_FALSE(c.HasWindow());
        c.Update(); // nothing to show, nothing fails
        EXPECT_EQ(c.GetWindowID(), 0u);
    }
    gROOT->SetBatch(kTRUE);
    if (old) setenv("DISPLAY", saved.c_str(), 1);
}

#if __has_include(<X11/Xlib.h>)

#include "TApplication.h"
#include "TSystem.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace {

// A test on an Xvfb of its own: DISPLAY points there, canvases open windows, and the test
// has a connection of its own to play the other programs and the user.
class OnXvfb : public ::testing::Test {
  public:
    void SetUp() override {
        convert_ = imagemagick();
        if (!have("Xvfb") || !have("xwd") || convert_.empty())
            GTEST_SKIP() << "Xvfb, xwd (x11-apps) or ImageMagick missing: window not tested";
        x_.reset(new Xvfb);
        ASSERT_TRUE(x_->ok()) << "Xvfb did not start";
        const char *old = std::getenv("DISPLAY");
        hadDisplay_ = old != nullptr;
        savedDisplay_ = old ? old : "";
        setenv("DISPLAY", x_->display().c_str(), 1);
        gROOT->SetBatch(kFALSE);
        dpy_ = XOpenDisplay(x_->display().c_str());
        ASSERT_NE(dpy_, nullptr);
    }
    void TearDown() override {
        if (dpy_) XCloseDisplay(dpy_);
        gROOT->SetBatch(kTRUE);
        if (hadDisplay_)
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        x_.reset();
    }

    // The window's picture as the X server shows it (the caller destroys it).
    cairo_surface_t *shot(unsigned long id) {
        const std::string xwd = dir_.file("shot.xwd"), png = dir_.file("shot.png");
        std::remove(png.c_str());
        const std::string cmd = "xwd -silent -display " + x_->display() + " -id " + std::to_string(id) +
                                " -out '" + xwd + "' && " + convert_ + " 'xwd:" + xwd + "' 'png:" + png + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return cairo_image_surface_create_from_png(png.c_str());
    }

    // Sends the window an event as the server would deliver it from the user's devices.
    void send(unsigned long id, XEvent ev, long mask) {
        ev.xany.window = id;
        ev.xany.display = dpy_;
        XSendEvent(dpy_, id, False, mask, &ev);
        XSync(dpy_, False);
    }
    void button(unsigned long id, int type, unsigned button, int x, int y) {
        XEvent ev{};
        ev.type = type;
        ev.xbutton.root = DefaultRootWindow(dpy_);
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = button;
        ev.xbutton.same_screen = True;
        ev.xbutton.state = type == ButtonRelease && button == Button1 ? Button1Mask : 0;
        send(id, ev, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
    void motion(unsigned long id, int x, int y) {
        XEvent ev{};
        ev.type = MotionNotify;
        ev.xmotion.root = DefaultRootWindow(dpy_);
        ev.xmotion.x = x;
        ev.xmotion.y = y;
        ev.xmotion.state = Button1Mask;
        ev.xmotion.same_screen = True;
        send(id, ev, Button1MotionMask);
    }
    void drag(unsigned long id, int x1, int y1, int x2, int y2) {
        button(id, ButtonPress, Button1, x1, y1);
        motion(id, (x1 + x2) / 2, (y1 + y2) / 2);
        motion(id, x2, y2);
        button(id, ButtonRelease, Button1, x2, y2);
    }
    void key(unsigned long id, KeySym sym, int x, int y) {
        XEvent ev{};
        ev.type = KeyPress;
        ev.xkey.root = DefaultRootWindow(dpy_);
        ev.xkey.x = x;
        ev.xkey.y = y;
        ev.xkey.keycode = XKeysymToKeycode(dpy_, sym);
        ev.xkey.same_screen = True;
        send(id, ev, KeyPressMask);
    }
    // What a window manager sends when the user closes the window.
    void closeByUser(unsigned long id) {
        XEvent ev{};
        ev.type = ClientMessage;
        ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        send(id, ev, NoEventMask);
    }

    std::unique_ptr<Xvfb> x_;
    Display *dpy_ = nullptr;
    TempDir dir_;
    std::string convert_, savedDisplay_;
    bool hadDisplay_ = false;
};

// A canvas of 400 x 300 pixels showing a spike in bin `bin` of 100 from 0 to 100.
struct SpikeCanvas {
    SpikeCanvas(const char *name, int bin) : c(name, name, 400, 300), h(spike((std::string(name) + "_h").c_str(), bin)) {
        c.cd();
        h->Draw();
        c.Update();
    }
    ~SpikeCanvas() { delete h; }
    TCanvas c;
    TH1D *h;
};

} // namespace

TEST_F(OnXvfb, CoveredAndUncoveredWindowIsRepaintedFromItsLastDrawing) {
    SpikeCanvas s("expose", 81);
    ASSERT_TRUE(s.c.HasWindow());
    // Another program's window over the whole canvas, then taken away.
    const int screen = DefaultScreen(dpy_);
    ::Window cover = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), 0, 0, 600, 500, 0,
                                         BlackPixel(dpy_, screen), BlackPixel(dpy_, screen));
    XMapRaised(dpy_, cover);
    XSync(dpy_, False);
    cairo_surface_t *covered = shot(s.c.GetWindowID());
    ASSERT_EQ(cairo_surface_status(covered), CAIRO_STATUS_SUCCESS);
    EXPECT_FALSE(blueColumn(covered, 0.805)) << "the cover did not cover the window";
    cairo_surface_destroy(covered);
    XDestroyWindow(dpy_, cover);
    XSync(dpy_, False);
    gSystem->ProcessEvents();
    cairo_surface_t *img = shot(s.c.GetWindowID());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(blueColumn(img, 0.805));
    EXPECT_FALSE(blueColumn(img, 0.205));
    cairo_surface_destroy(img);
    EXPECT_EQ(s.c.GetUpdateCount(), 1) << "repainted from the kept picture, not by an Update";
}

// A canvas drawn on but never updated, as a program's second canvas often is, shows its
// drawing once the events are handled, as in ROOT.
TEST_F(OnXvfb, CanvasNeverUpdatedIsPaintedWhenItsWindowIsExposed) {
    TCanvas c("noupdate", "noupdate", 400, 300);
    TH1D *h = spike("noupdate_h", 81);
    c.cd();
    h->Draw();
    gSystem->ProcessEvents();
    cairo_surface_t *img = shot(c.GetWindowID());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(blueColumn(img, 0.805));
    cairo_surface_destroy(img);
    EXPECT_EQ(c.GetUpdateCount(), 0);
    c.Clear();
    delete h;
}

TEST_F(OnXvfb, ResizedWindowIsRedrawnAtItsNewSize) {
    SpikeCanvas s("resize", 81);
    XResizeWindow(dpy_, s.c.GetWindowID(), 600, 400);
    XSync(dpy_, False);
    gSystem->ProcessEvents();
    EXPECT_EQ(s.c.GetWw(), 600u);
    EXPECT_EQ(s.c.GetWh(), 400u);
    cairo_surface_t *img = shot(s.c.GetWindowID());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(img), 600);
    // The frame spans the new width: bin 81's spike at 80.5 % of it.
    EXPECT_TRUE(blueColumn(img, 0.805, 600, 400));
    EXPECT_FALSE(blueColumn(img, 0.6, 600, 400));
    cairo_surface_destroy(img);
    // The canvas's own size follows the window: a picture saved now is the new size.
    const std::string png = dir_.file("resized.png");
    s.c.SaveAs(png.c_str());
    cairo_surface_t *saved = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(saved), 600);
    EXPECT_EQ(cairo_image_surface_get_height(saved), 400);
    cairo_surface_destroy(saved);
}

// Another client takes the window away: the program goes on, the canvas in memory without
// its window, and draws in new windows.
TEST_F(OnXvfb, WindowTakenAwayByAnotherClientLeavesTheProgramRunning) {
    struct Case {
        const char *what;
        void (*takeAway)(OnXvfb &, TCanvas &c);
    };
    const Case cases[] = {
        {"closed by the user through the window manager",
         [](OnXvfb &t, TCanvas &c) { t.closeByUser(c.GetWindowID()); }},
        {"destroyed by another client", [](OnXvfb &t, TCanvas &c) {
             XDestroyWindow(t.dpy_, c.GetWindowID());
             XSync(t.dpy_, False);
         }},
        // The program's own request on the window fails before it has seen the news.
        {"destroyed by another client, then resized by the program", [](OnXvfb &t, TCanvas &c) {
             XDestroyWindow(t.dpy_, c.GetWindowID());
             XSync(t.dpy_, False);
             c.SetCanvasSize(500, 350);
         }},
        {"its connection killed by another client", [](OnXvfb &t, TCanvas &c) {
             XKillClient(t.dpy_, c.GetWindowID());
             XSync(t.dpy_, False);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        SpikeCanvas s("gone", 81);
        ASSERT_TRUE(s.c.HasWindow());
        k.takeAway(*this, s.c);
        // Without a look at the events first, as a program that only draws does.
        for (int bin : {21, 41, 61}) {
            s.c.Clear();
            s.c.cd();
            s.h->Reset();
            s.h->SetBinContent(bin, 100);
            s.h->Draw();
            s.c.Update();
        }
        gSystem->ProcessEvents();
        EXPECT_FALSE(s.c.HasWindow());
        EXPECT_EQ(s.c.GetWindowID(), 0u);
        EXPECT_EQ(s.c.GetUpdateCount(), 4);
        // The canvas in memory holds the last drawing.
        const std::string png = dir_.file("gone.png");
        s.c.SaveAs(png.c_str());
        cairo_surface_t *saved = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(saved), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(blueColumn(saved, 0.605, s.c.GetWw(), s.c.GetWh()));
        cairo_surface_destroy(saved);
        // A new canvas gets a window and shows its drawing.
        SpikeCanvas next("next", 21);
        ASSERT_TRUE(next.c.HasWindow());
        cairo_surface_t *img = shot(next.c.GetWindowID());
        ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(blueColumn(img, 0.205));
        cairo_surface_destroy(img);
    }
}

TEST_F(OnXvfb, ThreeHundredCanvasesShareOneConnection) {
    std::vector<TCanvas *> canvases;
    for (int i = 0; i < 300; ++i)
        canvases.push_back(new TCanvas(Form("many%d", i), "many", 40, 30));
    // Xvfb serves 256 clients; each gets window identifiers from a base of its own above the
    // low 21 bits.
    int windows = 0, bases = 0;
    unsigned long base = ~0ul;
    for (TCanvas *c : canvases) {
        if (!c->HasWindow()) continue;
        ++windows;
        if ((c->GetWindowID() >> 21) != base) ++bases;
        base = c->GetWindowID() >> 21;
    }
    EXPECT_EQ(windows, 300);
    EXPECT_EQ(bases, 1) << "the canvases use more than one connection";
    Display *other = XOpenDisplay(x_->display().c_str());
    EXPECT_NE(other, nullptr) << "another program cannot open the display";
    if (other) XCloseDisplay(other);
    for (TCanvas *c : canvases) delete c;
}

namespace {

// Pixel column of user x on the 400-pixel canvas (frame from 40 to 360, 0 to 100).
int columnOf(double x) {
    return static_cast<int>(40 + 3.2 * x);
}

} // namespace

TEST_F(OnXvfb, DraggingAlongTheXAxisZoomsAndUnzoomRestores) {
    // Press and release points: below the frame (y 285 of 300) is the x axis; 150 is inside.
    struct Case {
        const char *what;
        int x1, y1, x2, y2;
        int first, last; // bins shown after; 1, 100 when nothing changes
    };
    // Pixel 105 is user 20.3125 (bin 21), pixel 233 user 60.3125 (bin 61).
    const Case cases[] = {
        {"drag to the right", 105, 285, 233, 285, 21, 61},
        {"drag to the left", 233, 285, 105, 285, 21, 61},
        {"drag ending below the axis's end", 105, 285, 390, 285, 21, 100},
        {"a click without a drag", 105, 285, 106, 285, 1, 100},
        {"a drag inside the frame", 105, 150, 233, 150, 1, 100},
    };
    SpikeCanvas s("zoom", 41);
    const unsigned long id = s.c.GetWindowID();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(columnOf(20.3125), 105);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        drag(id, k.x1, k.y1, k.x2, k.y2);
        gSystem->ProcessEvents();
        EXPECT_EQ(s.h->GetXaxis()->GetFirst(), k.first);
        EXPECT_EQ(s.h->GetXaxis()->GetLast(), k.last);
        s.h->GetXaxis()->SetRange();
    }
    drag(id, 105, 285, 233, 285);
    gSystem->ProcessEvents();
    // Redrawn with the new range, 20 to 61: the spike at 40.5 moved to half the frame.
    cairo_surface_t *img = shot(id);
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(blueColumn(img, 0.5));
    EXPECT_FALSE(blueColumn(img, 0.405));
    cairo_surface_destroy(img);
    // Unzoom: the key u or the middle button over the pad.
    key(id, XK_u, 200, 150);
    gSystem->ProcessEvents();
    EXPECT_EQ(s.h->GetXaxis()->GetFirst(), 1);
    EXPECT_EQ(s.h->GetXaxis()->GetLast(), 100);
    img = shot(id);
    EXPECT_TRUE(blueColumn(img, 0.405));
    cairo_surface_destroy(img);
    drag(id, 105, 285, 233, 285);
    button(id, ButtonPress, Button2, 200, 150);
    button(id, ButtonRelease, Button2, 200, 150);
    gSystem->ProcessEvents();
    EXPECT_EQ(s.h->GetXaxis()->GetFirst(), 1);
    EXPECT_EQ(s.h->GetXaxis()->GetLast(), 100);
}

TEST_F(OnXvfb, DraggingAlongTheYAxisZoomsATwoDimensionalHistogram) {
    TCanvas c("zoom2", "zoom2", 400, 300);
    TH2D h("h2", "h2", 10, 0, 10, 10, 0, 10);
    h.SetStats(kFALSE);
    h.Fill(5.5, 5.5);
    c.cd();
    h.Draw("col");
    c.Update();
    // Left of the frame; the frame spans y 270 (0) up to 30 (10), 24 pixels a unit: pixel 220
    // is 2.083 (bin 3), pixel 124 is 6.083 (bin 7).
    drag(c.GetWindowID(), 20, 220, 20, 124);
    gSystem->ProcessEvents();
    EXPECT_EQ(h.GetYaxis()->GetFirst(), 3);
    EXPECT_EQ(h.GetYaxis()->GetLast(), 7);
    EXPECT_EQ(h.GetXaxis()->GetFirst(), 1);
    EXPECT_EQ(h.GetXaxis()->GetLast(), 10);
    key(c.GetWindowID(), XK_u, 200, 150);
    gSystem->ProcessEvents();
    EXPECT_EQ(h.GetYaxis()->GetFirst(), 1);
    EXPECT_EQ(h.GetYaxis()->GetLast(), 10);
    c.Clear();
}

TEST_F(OnXvfb, ZoomActsOnThePadUnderThePointer) {
    TCanvas c("pads", "pads", 400, 600);
    c.Divide(1, 2);
    TH1D *top = spike("top", 41), *bottom = spike("bottom", 41);
    c.cd(1);
    top->Draw();
    c.cd(2);
    bottom->Draw();
    c.Update();
    // The lower pad spans y 300 ... 600 less margins 0.01 of the canvas; its x axis lies
    // below its frame, at y 580, and its frame from x 40.8 to 359.2 less ... computed here.
    const double padX = 0.01 * 400, padW = 0.98 * 400;
    const double x1 = padX + 0.1 * padW, x2 = padX + 0.9 * padW;
    const int from = static_cast<int>(x1 + (x2 - x1) * 0.2 + 1), to = static_cast<int>(x1 + (x2 - x1) * 0.6 + 1);
    drag(c.GetWindowID(), from, 585, to, 585);
    gSystem->ProcessEvents();
    EXPECT_EQ(top->GetXaxis()->GetFirst(), 1);
    EXPECT_EQ(top->GetXaxis()->GetLast(), 100);
    EXPECT_EQ(bottom->GetXaxis()->GetFirst(), 21);
    EXPECT_EQ(bottom->GetXaxis()->GetLast(), 61);
    // The program replaces the pads while the user drags: the zoom goes to what is there now.
    button(c.GetWindowID(), ButtonPress, Button1, from, 585);
    gSystem->ProcessEvents();
    c.Clear();
    c.Divide(1, 2);
    TH1D *later = spike("later", 41);
    c.cd(2);
    later->Draw();
    c.Update();
    motion(c.GetWindowID(), to, 585);
    button(c.GetWindowID(), ButtonRelease, Button1, to, 585);
    gSystem->ProcessEvents();
    EXPECT_EQ(later->GetXaxis()->GetFirst(), 21);
    EXPECT_EQ(later->GetXaxis()->GetLast(), 61);
    c.Clear();
    delete top;
    delete bottom;
    delete later;
}

TEST_F(OnXvfb, KeySSavesTheViewAsCanvasNamePng) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    {
        SpikeCanvas s("saved", 41);
        drag(s.c.GetWindowID(), 105, 285, 233, 285);
        key(s.c.GetWindowID(), XK_s, 200, 150);
        gSystem->ProcessEvents();
    }
    EXPECT_EQ(chdir(cwd), 0);
    cairo_surface_t *img = cairo_image_surface_create_from_png(dir_.file("saved.png").c_str());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS) << "no saved.png";
    EXPECT_EQ(cairo_image_surface_get_width(img), 400);
    EXPECT_TRUE(blueColumn(img, 0.5)) << "the saved view is not the zoomed one";
    cairo_surface_destroy(img);
}

TEST_F(OnXvfb, ApplicationRunReturnsWhenTheLastWindowIsClosed) {
    int argc = 3;
    char a0[] = "prog", a1[] = "file.orv", a2[] = "-x";
    char *argv[] = {a0, a1, a2, nullptr};
    TApplication app("test", &argc, argv);
    EXPECT_EQ(argc, 3);
    SpikeCanvas one("one", 21), two("two", 81);
    const unsigned long id1 = one.c.GetWindowID(), id2 = two.c.GetWindowID();
    ASSERT_NE(id1, 0u);
    ASSERT_NE(id2, 0u);
    // Another process closes the windows one after the other, as the user would.
    const std::string display = x_->display();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Display *d = XOpenDisplay(display.c_str());
        if (!d) _exit(2);
        for (unsigned long id : {id1, id2}) {
            XEvent ev{};
            ev.type = ClientMessage;
            ev.xclient.window = id;
            ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
            XSendEvent(d, id, False, NoEventMask, &ev);
            XSync(d, False);
            usleep(300000);
        }
        XCloseDisplay(d);
        _exit(0);
    }
    app.Run(kTRUE);
    // Run waited for both: returning after the first would leave the second open.
    EXPECT_FALSE(one.c.HasWindow());
    EXPECT_FALSE(two.c.HasWindow());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Terminate ends the wait with the windows still open.
    SpikeCanvas three("three", 41);
    app.Terminate(3);
    app.Run();
    EXPECT_TRUE(three.c.HasWindow());
    EXPECT_EQ(app.GetExitStatus(), 3);
}

TEST(Application, TakesRootsBatchOptionOutOfTheArguments) {
    const Bool_t batch = gROOT->IsBatch();
    gROOT->SetBatch(kFALSE);
    int argc = 4;
    char a0[] = "prog", a1[] = "-b", a2[] = "run.orv", a3[] = "-bx";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    TApplication app("test", &argc, argv);
    EXPECT_TRUE(gROOT->IsBatch());
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "run.orv");
    EXPECT_STREQ(argv[2], "-bx");
    EXPECT_EQ(argv[3], nullptr);
    // No window to wait for: Run returns at once.
    app.Run();
    gROOT->SetBatch(batch);
}

#endif

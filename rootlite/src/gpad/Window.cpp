#include "TCanvas.h"
#include "TH1.h"
#include "TList.h"
#include "gpad/HistPainter.h"
#include "gpad/PadPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#ifdef ROOTLITE_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#endif

namespace rootlite {
namespace gpad {

#ifdef ROOTLITE_HAVE_X11

namespace {

// One connection to the display for all canvases, as ROOT keeps one: an X server serves a
// few hundred clients only. It is closed when its last window goes, and given up (never
// used again) when the server goes away or kills it.
struct Connection {
    Display *dpy = nullptr;
    Atom wmDelete = 0;
    bool dead = false;
    int errors = 0; // X errors reported since the last look
    std::vector<Window::Impl *> windows;
};

// Never destroyed: canvases that ROOT's list deletes at exit still close their windows.
std::vector<Connection *> &connections() {
    static auto *all = new std::vector<Connection *>;
    return *all;
}

Connection *connectionOf(Display *dpy) {
    for (Connection *c : connections())
        if (c->dpy == dpy) return c;
    return nullptr;
}

// A window destroyed by another program makes requests on it fail; that closes the window,
// never the program (Xlib's default handler would exit).
int onXError(Display *dpy, XErrorEvent *) {
    if (Connection *c = connectionOf(dpy)) ++c->errors;
    return 0;
}

void markDead(Display *dpy);

int onIOError(Display *dpy) {
    markDead(dpy);
    return 0;
}

// Called by Xlib after the handler above instead of exit(): the connection stays unusable and
// Xlib's calls on it return at once.
void onIOErrorExit(Display *dpy, void *) {
    markDead(dpy);
}

Connection *connect() {
    std::vector<Connection *> &all = connections();
    for (Connection *c : all) {
        if (c->dead) continue;
        // A server that went away is noticed here rather than by the new window.
        XSync(c->dpy, False);
        if (!c->dead) return c;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onIOError);
    XSetIOErrorExitHandler(dpy, onIOErrorExit, nullptr);
    auto *c = new Connection;
    c->dpy = dpy;
    c->wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    all.push_back(c);
    return c;
}

void release(Connection *c) {
    if (!c->windows.empty()) return;
    std::vector<Connection *> &all = connections();
    all.erase(std::remove(all.begin(), all.end(), c), all.end());
    // A dead connection's socket is closed; its Display is left alone, Xlib may still hold it.
    if (c->dead)
        close(ConnectionNumber(c->dpy));
    else
        XCloseDisplay(c->dpy);
    delete c;
}

enum class Drag { kNone, kXAxis, kYAxis };

} // namespace

struct Window::Impl {
    Connection *conn = nullptr;
    TCanvas *canvas = nullptr;
    ::Window win = 0;
    int w = 0, h = 0;
    bool closed = false;
    bool repaint = false, blit = false;
    std::string title; // as the window manager was last told it
    // The canvas's last picture, which uncovered parts of the window are repainted from.
    cairo_surface_t *picture = nullptr;
    // A zoom being dragged: on which axis, where it started, from and to which pixel. The pad
    // is found again from the starting point each time: the program may have replaced its
    // pads meanwhile.
    Drag drag = Drag::kNone;
    int startX = 0, startY = 0;
    int from = 0, to = 0;

    void gone() {
        if (closed) return;
        closed = true;
        if (picture) cairo_surface_destroy(picture);
        picture = nullptr;
        drag = Drag::kNone;
    }

    void paint() {
        if (picture) cairo_surface_destroy(picture);
        // Painted off screen first, so the window never shows a half-drawn picture.
        picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t *cr = cairo_create(picture);
        PaintPad(cr, *canvas, w, h);
        cairo_destroy(cr);
        blit = true;
    }

    void show() {
        if (closed || conn->dead) return;
        if (!picture) paint();
        Display *dpy = conn->dpy;
        const int errors = conn->errors;
        cairo_surface_t *xs =
            cairo_xlib_surface_create(dpy, win, DefaultVisual(dpy, DefaultScreen(dpy)), w, h);
        cairo_t *cr = cairo_create(xs);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        if (drag != Drag::kNone) band(cr);
        cairo_destroy(cr);
        cairo_surface_flush(xs);
        cairo_surface_destroy(xs);
        XSync(dpy, False);
        blit = false;
        if (conn->errors != errors) checkAlive();
    }

    // The pad of the zoom being dragged, with its box; null (and no drag) if it holds no
    // histogram any more.
    const TPad *dragged(PadBox &box) {
        const TPad *pad = PadAt(*canvas, w, h, startX, startY, box);
        if (hasHistogram(pad)) return pad;
        drag = Drag::kNone;
        return nullptr;
    }

    // The band of a zoom being dragged, over the frame.
    void band(cairo_t *cr) {
        PadBox box;
        const TPad *pad = dragged(box);
        if (!pad) return;
        const Frame f = frame(pad, box);
        const double a = std::min(from, to), b = std::max(from, to);
        if (drag == Drag::kXAxis)
            cairo_rectangle(cr, a, f.y2, b - a, f.y1 - f.y2);
        else
            cairo_rectangle(cr, f.x1, a, f.x2 - f.x1, b - a);
        cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 0.3);
        cairo_fill(cr);
    }

    void checkAlive() {
        if (closed || conn->dead) return;
        XWindowAttributes attr;
        if (!XGetWindowAttributes(conn->dpy, win, &attr)) gone();
    }

    // The frame of the first histogram drawn on the pad, which its axes belong to.
    static Frame frame(const TPad *pad, const PadBox &box) {
        TList *prims = pad->GetListOfPrimitives();
        Int_t idx = 0;
        for (TObject *o : *prims) {
            const char *opt = prims->GetOption(idx++);
            if (o->InheritsFrom(TH1::Class()))
                return HistogramFrame(*pad, box, static_cast<const TH1 &>(*o), opt);
        }
        return Frame();
    }

    static bool hasHistogram(const TPad *pad) {
        for (TObject *o : *pad->GetListOfPrimitives())
            if (o->InheritsFrom(TH1::Class())) return true;
        return false;
    }

    void press(int x, int y) {
        PadBox box;
        const TPad *pad = PadAt(*canvas, w, h, x, y, box);
        if (!hasHistogram(pad)) return;
        const Frame f = frame(pad, box);
        // The x axis: below the frame; the y axis of a two-dimensional histogram: left of it.
        if (x >= f.x1 && x <= f.x2 && y > f.y1) {
            drag = Drag::kXAxis;
            from = to = x;
        } else if (y >= f.y2 && y <= f.y1 && x < f.x1 && twoDimensional(pad)) {
            drag = Drag::kYAxis;
            from = to = y;
        } else {
            return;
        }
        startX = x;
        startY = y;
    }

    static bool twoDimensional(const TPad *pad) {
        for (TObject *o : *pad->GetListOfPrimitives())
            if (o->InheritsFrom(TH1::Class())) return static_cast<TH1 *>(o)->GetDimension() >= 2;
        return false;
    }

    void move(int x, int y) {
        if (drag == Drag::kNone) return;
        PadBox box;
        const TPad *pad = dragged(box);
        if (!pad) return;
        const Frame f = frame(pad, box);
        to = drag == Drag::kXAxis ? static_cast<int>(std::clamp<double>(x, f.x1, f.x2))
                                  : static_cast<int>(std::clamp<double>(y, f.y2, f.y1));
        blit = true;
    }

    // Releasing the button zooms every histogram of the pad to the dragged range; a click
    // without a drag leaves it.
    void release(int x, int y) {
        if (drag == Drag::kNone) return;
        move(x, y);
        PadBox box;
        const TPad *pad = drag == Drag::kNone ? nullptr : dragged(box);
        const Drag axis = drag;
        drag = Drag::kNone;
        blit = true;
        if (!pad || std::abs(to - from) < 3) return;
        const Frame f = frame(pad, box);
        const double a = std::min(from, to), b = std::max(from, to);
        for (TObject *o : *pad->GetListOfPrimitives()) {
            if (!o->InheritsFrom(TH1::Class())) continue;
            TH1 *hist = static_cast<TH1 *>(o);
            if (axis == Drag::kXAxis)
                hist->GetXaxis()->SetRangeUser(f.XAt(a), f.XAt(b));
            else if (hist->GetDimension() >= 2)
                hist->GetYaxis()->SetRangeUser(f.YAt(b), f.YAt(a));
        }
        const_cast<TPad *>(pad)->Modified();
        repaint = true;
    }

    void unzoom(int x, int y) {
        PadBox box;
        const TPad *pad = PadAt(*canvas, w, h, x, y, box);
        bool any = false;
        for (TObject *o : *pad->GetListOfPrimitives()) {
            if (!o->InheritsFrom(TH1::Class())) continue;
            TH1 *hist = static_cast<TH1 *>(o);
            hist->GetXaxis()->SetRange();
            if (hist->GetDimension() >= 2) hist->GetYaxis()->SetRange();
            any = true;
        }
        if (!any) return;
        const_cast<TPad *>(pad)->Modified();
        repaint = true;
    }

    void handle(XEvent &ev) {
        switch (ev.type) {
        case Expose:
            blit = true;
            break;
        case ConfigureNotify:
            if (ev.xconfigure.width != w || ev.xconfigure.height != h) {
                w = std::max(ev.xconfigure.width, 1);
                h = std::max(ev.xconfigure.height, 1);
                canvas->SetCanvasSize(w, h);
                repaint = true;
            }
            break;
        case ClientMessage:
            if (static_cast<Atom>(ev.xclient.data.l[0]) == conn->wmDelete) {
                XDestroyWindow(conn->dpy, win);
                gone();
            }
            break;
        case DestroyNotify:
            gone();
            break;
        case ButtonPress:
            if (ev.xbutton.button == Button1) press(ev.xbutton.x, ev.xbutton.y);
            if (ev.xbutton.button == Button2) unzoom(ev.xbutton.x, ev.xbutton.y);
            break;
        case MotionNotify:
            move(ev.xmotion.x, ev.xmotion.y);
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1) release(ev.xbutton.x, ev.xbutton.y);
            break;
        case KeyPress: {
            KeySym sym = 0;
            char text[8];
            const int n = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
            if (sym == XK_u || sym == XK_U) unzoom(ev.xkey.x, ev.xkey.y);
            if (sym == XK_s || sym == XK_S) canvas->Print((std::string(canvas->GetName()) + ".png").c_str());
            canvas->HandleInput(kKeyPress, n > 0 ? static_cast<unsigned char>(text[0]) : 0,
                                static_cast<Int_t>(sym));
            break;
        }
        default:
            break;
        }
    }
};

namespace {

void markDead(Display *dpy) {
    Connection *c = connectionOf(dpy);
    if (!c || c->dead) return;
    c->dead = true;
    for (Window::Impl *m : c->windows) m->gone();
}

// Takes every event the connection holds, then repaints what they asked for once.
void drain(Connection *c) {
    if (c->dead) return;
    // A round trip, so that what the server did before this call has reached the queue.
    XSync(c->dpy, False);
    while (!c->dead && XPending(c->dpy)) {
        XEvent ev;
        XNextEvent(c->dpy, &ev);
        for (Window::Impl *m : c->windows)
            if (!m->closed && m->win == ev.xany.window) {
                m->handle(ev);
                break;
            }
    }
    for (Window::Impl *m : c->windows) {
        if (m->closed) continue;
        if (m->repaint) m->paint();
        m->repaint = false;
        if (m->blit) m->show();
    }
}

} // namespace

Window *Window::Open(TCanvas &canvas, int x, int y, int w, int h) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display || w <= 0 || h <= 0) return nullptr;
    Connection *c = connect();
    if (!c) return nullptr;
    Display *dpy = c->dpy;
    const int screen = DefaultScreen(dpy);
    ::Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, w, h, 0,
                                       BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, win, canvas.GetTitle());
    XSizeHints hints{};
    hints.flags = USPosition | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(dpy, win, &hints);
    XSetWMProtocols(dpy, win, &c->wmDelete, 1);
    XSelectInput(dpy, win,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     Button1MotionMask | KeyPressMask);
    XMapWindow(dpy, win);
    XFlush(dpy);
    // What is painted before the window is mapped is lost; wait for it, a second at most.
    for (int i = 0; i < 200 && !c->dead; ++i) {
        XEvent ev;
        if (XCheckTypedWindowEvent(dpy, win, MapNotify, &ev)) break;
        usleep(5000);
    }
    if (c->dead) {
        release(c);
        return nullptr;
    }
    auto *window = new Window;
    window->fImpl = new Impl;
    Impl &m = *window->fImpl;
    m.conn = c;
    m.canvas = &canvas;
    m.win = win;
    m.w = w;
    m.h = h;
    m.title = canvas.GetTitle();
    c->windows.push_back(&m);
    return window;
}

Window::~Window() {
    Impl &m = *fImpl;
    Connection *c = m.conn;
    if (!m.closed && !c->dead) XDestroyWindow(c->dpy, m.win);
    m.gone();
    c->windows.erase(std::remove(c->windows.begin(), c->windows.end(), &m), c->windows.end());
    release(c);
    delete fImpl;
}

unsigned long Window::Id() const {
    return fImpl->closed ? 0 : fImpl->win;
}

void Window::Show() {
    // Events are taken first, without waiting: a window closed meanwhile is not painted.
    drain(fImpl->conn);
    if (fImpl->closed) return;
    // The canvas's title is the window's, as in ROOT, also after SetTitle.
    if (fImpl->title != fImpl->canvas->GetTitle()) {
        fImpl->title = fImpl->canvas->GetTitle();
        XStoreName(fImpl->conn->dpy, fImpl->win, fImpl->title.c_str());
    }
    fImpl->paint();
    fImpl->show();
}

void Window::Resize(int w, int h) {
    Impl &m = *fImpl;
    if (m.closed || m.conn->dead || (w == m.w && h == m.h)) return;
    m.w = w;
    m.h = h;
    XResizeWindow(m.conn->dpy, m.win, w, h);
    m.paint();
    m.show();
}

void ProcessWindowEvents() {
    const std::vector<Connection *> all = connections();
    for (Connection *c : all) drain(c);
}

int OpenWindows() {
    int n = 0;
    for (Connection *c : connections())
        for (Window::Impl *m : c->windows) n += !m->closed;
    return n;
}

void WaitForWindowEvents(int ms) {
    std::vector<pollfd> fds;
    for (Connection *c : connections()) {
        if (c->dead) continue;
        XFlush(c->dpy);
        if (XPending(c->dpy)) return;
        fds.push_back({ConnectionNumber(c->dpy), POLLIN, 0});
    }
    if (fds.empty())
        usleep(ms * 1000);
    else
        poll(fds.data(), fds.size(), ms);
}

#else

struct Window::Impl {};
Window *Window::Open(TCanvas &, int, int, int, int) {
    return nullptr;
}
Window::~Window() = default;
unsigned long Window::Id() const {
    return 0;
}
void Window::Show() {}
void Window::Resize(int, int) {}
void ProcessWindowEvents() {}
int OpenWindows() {
    return 0;
}
void WaitForWindowEvents(int ms) {
    usleep(ms * 1000);
}

#endif

} // namespace gpad
} // namespace rootlite

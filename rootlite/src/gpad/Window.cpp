#include "TCanvas.h"
#include "gpad/PadPainter.h"

#include <cstdlib>

#include <unistd.h>

#ifdef ROOTLITE_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#endif

namespace rootlite {
namespace gpad {

#ifdef ROOTLITE_HAVE_X11

struct Window::Impl {
    Display *dpy = nullptr;
    ::Window win = 0;
    Atom wmDelete = 0;
    int w = 0, h = 0;
    bool closed = false;
};

Window *Window::Open(const char *title, int w, int h) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display || w <= 0 || h <= 0) return nullptr;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    const int screen = DefaultScreen(dpy);
    ::Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 10, 10, w, h, 0,
                                       BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, win, title);
    // A fixed-size window: the picture is painted for the canvas's size.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = w;
    hints.min_height = hints.max_height = h;
    XSetWMNormalHints(dpy, win, &hints);
    Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &wmDelete, 1);
    XSelectInput(dpy, win, ExposureMask | StructureNotifyMask);
    XMapWindow(dpy, win);
    XFlush(dpy);
    // What is painted before the window is mapped is lost; wait for it, a second at most.
    for (int i = 0; i < 200; ++i) {
        XEvent ev;
        if (XCheckTypedWindowEvent(dpy, win, MapNotify, &ev)) break;
        usleep(5000);
    }
    auto *window = new Window;
    window->fImpl = new Impl{dpy, win, wmDelete, w, h, false};
    return window;
}

Window::~Window() {
    if (fImpl->win && !fImpl->closed) XDestroyWindow(fImpl->dpy, fImpl->win);
    XCloseDisplay(fImpl->dpy);
    delete fImpl;
}

unsigned long Window::Id() const {
    return fImpl->closed ? 0 : fImpl->win;
}

void Window::Show(const TCanvas &canvas) {
    Impl &m = *fImpl;
    // Events are taken as they come, without waiting: closing the window leaves the canvas
    // in memory.
    while (!m.closed && XPending(m.dpy)) {
        XEvent ev;
        XNextEvent(m.dpy, &ev);
        if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == m.wmDelete) {
            XDestroyWindow(m.dpy, m.win);
            m.closed = true;
        }
    }
    if (m.closed) return;
    // Painted off screen first, so the window never shows a half-drawn picture.
    cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m.w, m.h);
    cairo_t *cr = cairo_create(img);
    PaintPad(cr, canvas, m.w, m.h);
    cairo_destroy(cr);
    const int screen = DefaultScreen(m.dpy);
    cairo_surface_t *xs = cairo_xlib_surface_create(m.dpy, m.win, DefaultVisual(m.dpy, screen), m.w, m.h);
    cr = cairo_create(xs);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(xs);
    cairo_surface_destroy(xs);
    cairo_surface_destroy(img);
    XSync(m.dpy, False);
}

#else

struct Window::Impl {};
Window *Window::Open(const char *, int, int) {
    return nullptr;
}
Window::~Window() = default;
unsigned long Window::Id() const {
    return 0;
}
void Window::Show(const TCanvas &) {}

#endif

} // namespace gpad
} // namespace rootlite

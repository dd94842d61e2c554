#ifndef QUINDLE_TESTS_GPAD_PICTURE_H
#define QUINDLE_TESTS_GPAD_PICTURE_H

// A PNG read back with cairo, for looking at its pixels.

#include <cairo.h>

#include <cstring>
#include <string>

struct Image {
    cairo_surface_t *s = nullptr;
    explicit Image(const std::string &path) { s = cairo_image_surface_create_from_png(path.c_str()); }
    ~Image() { cairo_surface_destroy(s); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int w() const { return cairo_image_surface_get_width(s); }
    int h() const { return cairo_image_surface_get_height(s); }
    // 0xRRGGBB of the pixel
    unsigned rgb(int x, int y) const {
        const unsigned char *d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        unsigned v;
        std::memcpy(&v, d + y * stride + 4 * x, 4);
        return v & 0xffffff;
    }
};

#endif

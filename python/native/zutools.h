/* The C entry points of the Python package's native piece: the interlacing
 * of zuinterlace and the eye simulation of zusim on caller-owned pixels.
 * Display handles come from libZuSdk.so. Each function returns 1, or 0 with
 * a message (and the library's trace where it has one) in error. */
#ifndef ZUTOOLS_H
#define ZUTOOLS_H

#include <stddef.h>

#include <ZuSdk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One view: a picture of width x height pixels, RGBA with 8 (PxfRgba32) or
 * 16 bits (PxfRgba64) a channel, its top left pixel at pixels, rows stride
 * bytes apart. */
typedef struct ZuToolsView {
    const void *pixels;
    unsigned int width, height;
    int stride;
    PixelFormat format;
} ZuToolsView;

/* Interlaces count views for the display's resolution and usage, view 1
 * first: each scaled to the picture (fit 0 stretched over it, 1 contained in
 * it, 2 covering it, when its aspect differs), multiplied by its window of the
 * view mask (variant 0 to 3; reverse gives view 1 the last window) and added
 * up by threads threads (0: one per processor). sharp 1 gives each sub-pixel
 * only the view whose window holds its phase, 2 also moves the display's
 * centering for the call so that the view boundaries fall between sub-pixels
 * (as zuinterlace --sharp and --sharp=snap); 0 blends as the mask defines. With quiltColumns and quiltRows
 * non-zero, the one view given is a quilt of that many tiles, view 1 at the
 * bottom left (quiltTopDown: top left). Writes the 8-bit RGB picture into rgb,
 * rows rgbStride bytes apart. */
int zutools_interlace(ZuHandle *display, const ZuToolsView *views, unsigned int count,
                      unsigned int quiltColumns, unsigned int quiltRows, int quiltTopDown,
                      unsigned int variant, int reverse, unsigned int fit,
                      unsigned int sharp, unsigned int threads, unsigned char *rgb,
                      ptrdiff_t rgbStride, char *error, unsigned int errorSize);

/* What an eye at eyeX mm right of the screen's centre, eyeDistance mm in
 * front of it (0 or less: the display's viewing distance), sees of an
 * interlaced 8-bit picture (channels 3 or 4 bytes a pixel, rows stride bytes
 * apart) of the display's resolution, made at the display's usage with mask
 * variant variant. type is the display's type record; blurViews widens what
 * the eye sees to that many of views views. Writes the 8-bit RGB picture into
 * rgb, rows rgbStride bytes apart. */
int zutools_simulate(ZuHandle *display, const DisplayType *type, unsigned int variant,
                     const unsigned char *pixels, unsigned int width, unsigned int height,
                     ptrdiff_t stride, unsigned int channels, double eyeX, double eyeDistance,
                     double blurViews, unsigned int views, unsigned char *rgb,
                     ptrdiff_t rgbStride, char *error, unsigned int errorSize);

#ifdef __cplusplus
}
#endif

#endif

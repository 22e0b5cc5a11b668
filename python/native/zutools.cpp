// The entry points are thin: they wrap caller-owned pixels in the tools'
// own records and run the tools' own steps, so the pixels are the tools'.
#include "zutools.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "interlace.h"
#include "optics.h"
#include "sharp.h"
#include "simulate.h"
#include "trace_text.h"
#include "view_fit.h"
#include "view_mask.h"
#include "view_source.h"

// Turns caller-owned pixels into an interlaced picture or into what one eye sees of such a
// picture, behind a C interface. Both exported calls check a few arguments, then run their work
// inside Guarded, which passes a false result or a standard exception to Fail as text. Interlace
// and Simulate start with PictureSize, because later checks and loops rely on the display's size.
// Interlacing sums prepared layers straight into the caller's picture, while simulating copies
// through packed RGBA pictures. Scope holders drop the handle and the mask, also on an early
// return or an exception.
#define ZUTOOLS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Cuts the message to errorSize - 1 bytes so that the terminator fits: with errorSize 8, a 20-byte
// message leaves 7 bytes and the zero. The result is 0 in each case, so Guarded can return it
// directly.
int Fail(const std::string &message, char *error, unsigned errorSize)
{
    // The size test must come before the subtraction below, since errorSize is unsigned and 0 - 1
    // would wrap to a huge length.
    if (error != nullptr && errorSize != 0) {
        size_t length = message.size() < errorSize - 1 ? message.size() : errorSize - 1;
        std::memcpy(error, message.data(), length);
        error[length] = '\0';
    }
    return 0;
}

// The display's picture size; false when it is not one that can be made.
bool PictureSize(ZuHandle *display, unsigned *width, unsigned *height, std::string *error)
{
    DisplayInfo info;
    // An entry left by an earlier call would make the test below take a plain 0 result for a
    // failure, so the trace is emptied first.
    zutool::ClearTrace();
    // A result of 0 alone is not taken as a failure; it counts as one only when the call also left
    // an error in the trace.
    if (ZuDisInfo(display, &info) == 0 && ZuTraceGet(nullptr, 0) != 0) {
        *error = "not a display handle\n" + zutool::TraceText();
        return false;
    }
    *width = info.resolutionX;
    *height = info.resolutionY;
    // The bound of 32768 a side keeps a picture within 2^30 pixels, which still fits an unsigned
    // int.
    if (*width == 0 || *height == 0 || *width > 32768 || *height > 32768) {
        *error = "the display's resolution " + std::to_string(*width) + " x " +
                 std::to_string(*height) + " is not a picture size that can be made";
        return false;
    }
    return true;
}

// Releases the handle's view mask when the call ends, so the next user of
// the handle gets its own through the callbacks.
struct MaskHold {
    ZuHandle *handle;
    zi::MaskImage mask;
    ~MaskHold() { zi::ReleaseMask(handle, &mask); }
};

// A reference to a display handle, dropped at the end of the scope.
struct HandleHold {
    // Holds whichever handle is stored here when the scope ends, so Sharpen may replace it and the
    // replacement is the one dropped.
    ZuHandle *handle;
    ~HandleHold() { ZuHandleDel(handle); }
};

// The sharp variation of the display for one call (a handle of its own:
// the caller's keeps its type and usage).
bool Sharpen(HandleHold *hold, unsigned width, unsigned height, unsigned viewCount,
             unsigned variant, unsigned sharp, std::string *error)
{
    // Takes the address of the held handle, so a handle put in its place is released by the
    // caller's HandleHold even if a later step fails.
    if (!zi::SharpenMask(&hold->handle, width, height, viewCount, variant, error))
        return false;
    zi::BoundaryPlacement placement;
    double periods = 0;
    // Sharpness 1 ends here with success. Only 2 goes on to measure the boundaries and then move
    // them, and moving is skipped when measuring fails. The periods are a required output that
    // nothing here reads.
    return sharp < 2 ||
           (zi::MeasureBoundaries(hold->handle, width, height, viewCount, variant, &placement,
                                  error) &&
            zi::MoveBoundaries(hold->handle, placement, viewCount, &periods, error));
}

// Builds one tile per view, either from whole pictures or from the cells of a quilt, checks them
// all, and only then takes a handle and a mask. From there on, each tile becomes one layer, and
// the layers are added up in the order of the tiles.
bool Interlace(ZuHandle *display, const ZuToolsView *views, unsigned count, unsigned columns,
               unsigned rows, bool topDown, unsigned variant, bool reverse, zi::Fit fit,
               unsigned sharp, unsigned threads, unsigned char *rgb, ptrdiff_t rgbStride,
               std::string *error)
{
    unsigned width = 0, height = 0;
    if (!PictureSize(display, &width, &height, error))
        return false;
    std::vector<zi::ViewTile> tiles;
    // Both counts must be non-zero for a quilt; with 8 columns and 0 rows the views are taken as
    // separate pictures.
    if (columns != 0 && rows != 0) {
        zi::Quilt quilt;
        quilt.columns = columns;
        quilt.rows = rows;
        quilt.topDown = topDown;
        // The count is tested first so that views[0] is read only when there is exactly one view.
        if (count != 1 || !zi::QuiltTiles(views[0].width, views[0].height, quilt, &tiles, error)) {
            *error = count != 1 ? "a quilt is one picture" : "the quilt " + *error;
            return false;
        }
    } else {
        for (unsigned i = 0; i < count; ++i)
            tiles.push_back({i, 0, 0, views[i].width, views[i].height});
    }
    // Also catches a count of 0, which leaves the list empty. The limit applies to quilt tiles as
    // well: 20 x 13 would be 260 views.
    if (tiles.empty() || tiles.size() > 256) {
        *error = "1 to 256 views are interlaced (" + std::to_string(tiles.size()) + " given)";
        return false;
    }
    // Checks the tiles rather than the given pictures, so in a quilt the size limits hold for a
    // single tile and the message numbers it as a view.
    for (size_t i = 0; i < tiles.size(); ++i) {
        const ZuToolsView &view = views[tiles[i].image];
        // The product is formed as a double because 65536 x 65536 would wrap to 0 in unsigned
        // arithmetic and pass the test.
        if (tiles[i].width == 0 || tiles[i].height == 0 ||
            static_cast<double>(tiles[i].width) * tiles[i].height > zi::kMaxSourcePixels) {
            *error = "view " + std::to_string(i + 1) + " is " + std::to_string(tiles[i].width) +
                     " x " + std::to_string(tiles[i].height) +
                     " pixels: a view has 1 to " +
                     std::to_string(static_cast<unsigned>(zi::kMaxSourcePixels)) + " pixels";
            return false;
        }
        // Later code treats a format other than PxfRgba64 as 4 bytes a pixel, which holds only
        // because other formats are refused here.
        if (view.format != PxfRgba32 && view.format != PxfRgba64) {
            *error = "view " + std::to_string(i + 1) + " is neither 8- nor 16-bit RGBA";
            return false;
        }
    }
    const unsigned viewCount = static_cast<unsigned>(tiles.size());
    // Adds the reference that the holder below gives back, so the caller's own reference is still
    // there after the call.
    ZuHandleDup(display);
    HandleHold used{display};
    if (sharp != 0 && !Sharpen(&used, width, height, viewCount, variant, sharp, error))
        return false;
    // From here on the possibly sharpened handle is used, so the mask, the aspect and the layers
    // belong to the same display state.
    display = used.handle;
    // Declared after the handle's holder and therefore destroyed before it: the mask is released
    // while the handle is still referenced.
    MaskHold hold{display, {}};
    std::vector<zi::ViewLayer> layers;
    if (!zi::PrepareLayers(display, width, height, viewCount, ZU_MASK_VARIANT(variant), reverse,
                           &hold.mask, &layers, error))
        return false;
    const double aspect = zi::DisplayAspect(display, width, height);
    for (unsigned i = 0; i < viewCount; ++i) {
        const ZuToolsView &view = views[tiles[i].image];
        const size_t pixelBytes = view.format == PxfRgba64 ? 8 : 4;
        // Points at the tile's top left pixel inside the whole picture. For an 8-bit tile at left
        // 100, top 50 with a stride of 4000, that is 50 x 4000 + 100 x 4 = 200400 bytes in. The
        // signed cast keeps a negative stride meaningful.
        layers[i].pixels = static_cast<const unsigned char *>(view.pixels) +
                           static_cast<ptrdiff_t>(tiles[i].top) * view.stride +
                           tiles[i].left * pixelBytes;
        layers[i].width = tiles[i].width;
        layers[i].height = tiles[i].height;
        // The stride stays that of the whole picture, since a tile's next row lies one full quilt
        // row further on.
        layers[i].stride = view.stride;
        layers[i].format = view.format;
        zi::FitLayer(fit, width, height, aspect, tiles[i], &layers[i]);
    }
    // hardware_concurrency may itself return 0 when the number is not known, hence the second
    // fallback to one thread.
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    threads = threads == 0 ? 1 : threads;
    return zi::AddLayersInto(width, height, layers, hold.mask, threads, 3, rgb,
                             static_cast<size_t>(rgbStride), error);
}

bool Simulate(ZuHandle *display, const DisplayType *type, unsigned variant,
              const unsigned char *pixels, unsigned width, unsigned height, ptrdiff_t stride,
              unsigned channels, double eyeX, double eyeDistance, double blurViews,
              unsigned views, unsigned char *rgb, ptrdiff_t rgbStride, std::string *error)
{
    unsigned displayWidth = 0, displayHeight = 0;
    if (!PictureSize(display, &displayWidth, &displayHeight, error))
        return false;
    // The sizes must match exactly; nothing here scales the picture to the display.
    if (width != displayWidth || height != displayHeight) {
        *error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; the display shows " + std::to_string(displayWidth) + " x " +
                 std::to_string(displayHeight);
        return false;
    }
    // Refusing 0 views here also keeps the division for the blur below well defined.
    if (type == nullptr || (channels != 3 && channels != 4) || views == 0) {
        *error = "a type record, 3 or 4 channels and at least one view are needed";
        return false;
    }
    // Written as a negated comparison so that a NaN is refused too. With 8 views, a blur of 0 to 4
    // is accepted.
    if (!(blurViews >= 0) || blurViews > views / 2.0) {
        *error = "a blur of " + std::to_string(blurViews) + " views is not 0 up to half of the " +
                 std::to_string(views) + " views";
        return false;
    }
    zs::Model model;
    if (!zs::MeasureOptics(display, *type, ZU_MASK_VARIANT(variant), &model.optics, error))
        return false;
    // The model takes the blur as a share of all views: 2 of 8 views become 0.25.
    model.blur = blurViews / views;
    // The default distance comes from the measured optics, so the eye can be set up only after
    // MeasureOptics has succeeded.
    zs::Eye eye{eyeX, eyeDistance > 0 ? eyeDistance : model.optics.distance};
    if (!(eye.distance + model.optics.gap > 0)) {
        *error = "an eye at " + std::to_string(eye.distance) +
                 " mm is not in front of the optical layer";
        return false;
    }
    zutool::Picture picture;
    picture.width = width;
    picture.height = height;
    // Widening to size_t before multiplying matters at the largest size: 32768 x 32768 x 4 is 2^32
    // and would wrap to 0 in 32 bits.
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    // Repacks the rows without padding and gives 3-channel pixels an alpha of 255, so the
    // simulation gets one layout whatever the caller's stride and channels.
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char *in = pixels + static_cast<ptrdiff_t>(y) * stride;
        unsigned char *out = picture.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (unsigned x = 0; x < width; ++x, in += channels, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    const zutool::Picture seen = zs::EyePicture(model, eye, picture);
    // The caller's picture is first written here, so a failure in an earlier step leaves it
    // unchanged. The alpha is dropped.
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char *in = seen.rgba.data() + static_cast<size_t>(y) * width * 4;
        unsigned char *out = rgb + static_cast<ptrdiff_t>(y) * rgbStride;
        for (unsigned x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return true;
}

// Runs a job, turning a failure or an exception into the error text.
template <class Job>
int Guarded(char *error, unsigned errorSize, Job job)
{
    // The job fills this text when it returns false. On success the caller's error buffer is not
    // touched.
    std::string message;
    try {
        if (job(&message))
            return 1;
    } catch (const std::bad_alloc &) {
        // Covers a failed allocation; the length_error below arises when a container is asked for
        // more than it can ever hold. Both mean the picture is too large, so they share one text.
        message = "out of memory: the picture and its views do not fit";
    } catch (const std::length_error &) {
        message = "out of memory: the picture and its views do not fit";
    } catch (const std::exception &e) {
        message = e.what();
    }
    return Fail(message, error, errorSize);
}

} // namespace

ZUTOOLS_EXPORT int zutools_interlace(ZuHandle *display, const ZuToolsView *views,
                                     unsigned int count, unsigned int quiltColumns,
                                     unsigned int quiltRows, int quiltTopDown,
                                     unsigned int variant, int reverse, unsigned int fit,
                                     unsigned int sharp, unsigned int threads,
                                     unsigned char *rgb, ptrdiff_t rgbStride, char *error,
                                     unsigned int errorSize)
{
    return Guarded(error, errorSize, [&](std::string *message) {
        // Must precede the table below, which is indexed with fit. The count and the handle are
        // left to Interlace.
        if (views == nullptr || rgb == nullptr || variant > 3 || fit > 2 || sharp > 2) {
            *message = "views, a picture, a mask variant 0 to 3, a fit 0 to 2 and a sharpness "
                       "0 to 2 are needed";
            return false;
        }
        const zi::Fit fits[3] = {zi::Fit::kStretch, zi::Fit::kContain, zi::Fit::kCover};
        return Interlace(display, views, count, quiltColumns, quiltRows, quiltTopDown != 0,
                         variant, reverse != 0, fits[fit], sharp, threads, rgb, rgbStride,
                         message);
    });
}

ZUTOOLS_EXPORT int zutools_simulate(ZuHandle *display, const DisplayType *type,
                                    unsigned int variant, const unsigned char *pixels,
                                    unsigned int width, unsigned int height, ptrdiff_t stride,
                                    unsigned int channels, double eyeX, double eyeDistance,
                                    double blurViews, unsigned int views, unsigned char *rgb,
                                    ptrdiff_t rgbStride, char *error, unsigned int errorSize)
{
    return Guarded(error, errorSize, [&](std::string *message) {
        // The type record, the channel count and the number of views are checked further on, in
        // Simulate.
        if (pixels == nullptr || rgb == nullptr || variant > 3) {
            *message = "a picture, room for the result and a mask variant 0 to 3 are needed";
            return false;
        }
        return Simulate(display, type, variant, pixels, width, height, stride, channels, eyeX,
                        eyeDistance, blurViews, views, rgb, rgbStride, message);
    });
}

/*
 * Keeps the picture being shown in GL textures and describes it for drawing. A still becomes an
 * array texture with one layer per view; a video becomes two plain textures, one drawn while the
 * other takes the next frame. Frames go from the VideoPipe through Upload into back_, and
 * NextFrame swaps the two; ahead_ records that back_ already holds the next frame, and
 * aheadSeconds_ its time. Loading, uploading and dropping call GL, so they need its context
 * current on the calling thread. Built without ZV_VIDEO, LoadVideo refuses with a message and the
 * frame methods have nothing to do.
 */
#include "content.h"

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "view_source.h"
#if defined(ZV_VIDEO)
#include "video.h"
#include "video_pipe.h"
#endif

namespace zv {
namespace {

#if defined(ZV_VIDEO)
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
#endif

} // namespace

#if !defined(ZV_VIDEO)
// Without a decoder no video is ever opened.
class VideoPipe {};
#endif

Content::Content(const GlCalls &gl, double pictureAspect)
    : gl_(gl), pictureAspect_(pictureAspect)
{
}

// Deletes textures, so the GL context must outlive this object and be current here.
Content::~Content()
{
    Drop();
}

// Returns to the state with nothing loaded, and may be called when that is already so. The
// textures are deleted before views_ is reset, because the reset forgets their names.
void Content::Drop()
{
    if (views_.texture != 0)
        gl_.DeleteTextures(1, &views_.texture);
    if (back_ != 0)
        gl_.DeleteTextures(1, &back_);
    back_ = 0;
    ahead_ = false;
    views_ = ZuGlViews();
    place_ = ViewPlace();
    video_.reset();
}

// Planning, the size check and reading the files all come before Drop, so if one of them fails the
// picture shown before stays. Only a failure of the texture itself leaves nothing loaded.
bool Content::LoadStill(const zi::Options &input, unsigned width, unsigned height,
                        std::string *error)
{
    zi::ViewPlan plan;
    if (!zi::PlanViews(input, width, height, &plan, error))
        return false;
    const unsigned count = static_cast<unsigned>(plan.views.size());
    const zi::ViewTile &first = plan.views[0];
    // All layers of an array texture have one size, that of the first view.
    for (const zi::ViewTile &tile : plan.views) {
        if (tile.width != first.width || tile.height != first.height) {
            *error = "the views of one picture must share one size: " + plan.description +
                     " holds " + std::to_string(first.width) + " x " +
                     std::to_string(first.height) + " and " + std::to_string(tile.width) +
                     " x " + std::to_string(tile.height) + " pixels";
            return false;
        }
    }
    // Images and views are counted apart: each source image is loaded once, and a view names its
    // image by index and its place in it by left and top, so several views can share one.
    std::vector<zutool::Picture> images(plan.images.size());
    for (unsigned i = 0; i < images.size(); ++i)
        if (!zi::LoadSource(plan, input.testViews, i, &images[i], error))
            return false;

    Drop();
    views_.kind = ZU_GL_VIEWS_ARRAY;
    views_.views = count;
    // Clears an error left by earlier GL calls, so that the check at the end speaks of this
    // texture.
    gl_.GetError();
    gl_.GenTextures(1, &views_.texture);
    gl_.BindTexture(kGlTexture2DArray, views_.texture);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    for (GLenum parameter : {kGlTextureMinFilter, kGlTextureMagFilter})
        gl_.TexParameteri(kGlTexture2DArray, parameter, kGlNearest);
    for (GLenum parameter : {kGlTextureWrapS, kGlTextureWrapT})
        gl_.TexParameteri(kGlTexture2DArray, parameter, kGlClampToEdge);
    // Unpack settings belong to the whole context, and Upload leaves its own alignment behind, so
    // those for tightly packed rows are set anew.
    gl_.PixelStorei(kGlUnpackAlignment, 1);
    gl_.PixelStorei(kGlUnpackRowLength, 0);
    gl_.PixelStorei(kGlUnpackSkipRows, 0);
    gl_.TexImage3D(kGlTexture2DArray, 0, kGlRgba8, first.width, first.height, count, 0, kGlRgba,
                   kGlUnsignedByte, nullptr);
    // Each view's rows go in bottom first, as GL counts them.
    const size_t row = static_cast<size_t>(first.width) * 4;
    std::vector<unsigned char> layer(row * first.height);
    for (unsigned k = 0; k < count; ++k) {
        const zi::ViewTile &tile = plan.views[k];
        const zutool::Picture &image = images[tile.image];
        // Flips the view while cutting it out of its image: in a view 100 rows high, row 0 goes to
        // row 99 of the layer. Source rows are image.width pixels apart, not tile.width, since the
        // view may be one tile of a larger image.
        for (unsigned y = 0; y < tile.height; ++y)
            std::memcpy(&layer[(tile.height - 1 - y) * row],
                        &image.rgba[((static_cast<size_t>(tile.top) + y) * image.width +
                                     tile.left) * 4],
                        row);
        gl_.TexSubImage3D(kGlTexture2DArray, 0, 0, 0, k, first.width, first.height, 1, kGlRgba,
                          kGlUnsignedByte, layer.data());
    }
    gl_.BindTexture(kGlTexture2DArray, 0);
    const bool builtIn = input.views.empty() && input.quilt.path.empty();
    // The built-in test views are stretched whatever fit was asked for; the fit option applies to
    // pictures that were named.
    place_ = PlaceViews(builtIn ? zi::Fit::kStretch : input.fit, width, height, pictureAspect_,
                        first.width, first.height, first.aspect);
    // GL keeps an error until it is read, so this one check covers the allocation and every
    // layer's upload.
    if (gl_.GetError() != kGlNoError) {
        *error = "the views (" + std::to_string(count) + " of " + std::to_string(first.width) +
                 " x " + std::to_string(first.height) + " pixels) do not fit into a texture";
        Drop();
        return false;
    }
    return true;
}

// Unlike LoadStill it drops the old picture first, so any failure leaves nothing loaded. Success
// means that the first frame is already in the texture to be drawn.
bool Content::LoadVideo(const zi::Options &input, unsigned width, unsigned height,
                        std::string *error)
{
#if defined(ZV_VIDEO)
    Drop();
    const zi::Quilt &quilt = input.quilt;
    std::unique_ptr<VideoFile> video(new VideoFile);
    if (!video->Open(quilt.path, error))
        return false;
    const unsigned w = video->Width(), h = video->Height();
    // Fewer pixels than tiles would make the tile size 0 in the whole-number divisions below.
    if (w < quilt.columns || h < quilt.rows) {
        *error = "video '" + quilt.path + "' (" + std::to_string(w) + " x " + std::to_string(h) +
                 " pixels) is too small for " + std::to_string(quilt.columns) + " x " +
                 std::to_string(quilt.rows) + " tiles";
        return false;
    }
    // Pixels beyond whole tiles at the right and the bottom are left out.
    textureWidth_ = w / quilt.columns * quilt.columns;
    // Dividing first rounds down to whole tiles: 700 rows in 3 tile rows give 233 each, so the
    // texture has 699 rows and skipRows_ is 1.
    textureHeight_ = h / quilt.rows * quilt.rows;
    skipRows_ = h - textureHeight_;
    views_.kind = ZU_GL_VIEWS_QUILT;
    views_.views = quilt.columns * quilt.rows;
    views_.columns = quilt.columns;
    views_.rows = quilt.rows;
    views_.flags = quilt.topDown ? ZU_GL_QUILT_TOP_DOWN : 0;
    place_ = PlaceViews(input.fit, width, height, pictureAspect_, textureWidth_ / quilt.columns,
                        textureHeight_ / quilt.rows, quilt.aspect);
    gl_.GetError();
    // Two textures: the frame drawn, and the next one, uploaded while that
    // draw is still in flight.
    for (GLuint *texture : {&views_.texture, &back_}) {
        gl_.GenTextures(1, texture);
        gl_.BindTexture(kGlTexture2D, *texture);
        for (GLenum parameter : {kGlTextureMinFilter, kGlTextureMagFilter})
            gl_.TexParameteri(kGlTexture2D, parameter, kGlNearest);
        for (GLenum parameter : {kGlTextureWrapS, kGlTextureWrapT})
            gl_.TexParameteri(kGlTexture2D, parameter, kGlClampToEdge);
        gl_.TexImage2D(kGlTexture2D, 0, kGlRgba8, textureWidth_, textureHeight_, 0, kGlRgba,
                       kGlUnsignedByte, nullptr);
    }
    gl_.BindTexture(kGlTexture2D, 0);
    if (gl_.GetError() != kGlNoError) {
        *error = "video '" + quilt.path + "': frames of " + std::to_string(w) + " x " +
                 std::to_string(h) + " pixels do not fit into a texture";
        Drop();
        return false;
    }
    // The pipe takes over the opened file only after the textures have proved good; on the earlier
    // returns the local pointer closes it.
    video_.reset(new VideoPipe(std::move(video)));
    double decodeMs = 0, uploadMs = 0;
    // Uses the normal frame path: Drop has cleared ahead_, so a frame is taken, uploaded into
    // back_ and swapped to the front. A failure without a message is read as a video that ended
    // before its first frame, which relies on *error coming in empty.
    if (!NextFrame(&decodeMs, &uploadMs, error)) {
        if (error->empty())
            *error = "video '" + quilt.path + "' holds no frame";
        Drop();
        return false;
    }
    return true;
#else
    (void)width, (void)height;
    *error = "'" + input.quilt.path +
             "' is a video, and this Windows build plays no videos (it is built without a "
             "video decoder)";
    return false;
#endif
}

double Content::FrameRate() const
{
#if defined(ZV_VIDEO)
    return video_ ? video_->Video().FrameRate() : 0;
#else
    return 0;
#endif
}

// The time of the frame last shown or skipped. Drop leaves seconds_ as it was, so video_ decides
// whether it still counts.
double Content::Seconds() const
{
#if defined(ZV_VIDEO)
    return video_ ? seconds_ : 0;
#else
    return 0;
#endif
}

// Copies one decoded frame into the given texture, leaving out what lies beyond whole tiles. Reads
// the frame width from video_, which must be set.
bool Content::Upload(const unsigned char *pixels, GLuint texture, std::string *error)
{
#if defined(ZV_VIDEO)
    gl_.BindTexture(kGlTexture2D, texture);
    gl_.PixelStorei(kGlUnpackAlignment, 4);
    // The row length is the full frame's, though only textureWidth_ pixels of each row are taken:
    // for a frame 1000 wide and a texture 994 wide, GL steps over the last 6.
    gl_.PixelStorei(kGlUnpackRowLength, static_cast<GLint>(video_->Video().Width()));
    gl_.PixelStorei(kGlUnpackSkipRows, static_cast<GLint>(skipRows_));
    gl_.TexSubImage2D(kGlTexture2D, 0, 0, 0, textureWidth_, textureHeight_, kGlRgba,
                      kGlUnsignedByte, pixels);
    // Put back because these settings hold for the whole context, and a later upload would
    // otherwise read its rows from the wrong places.
    gl_.PixelStorei(kGlUnpackRowLength, 0);
    gl_.PixelStorei(kGlUnpackSkipRows, 0);
    gl_.BindTexture(kGlTexture2D, 0);
    if (gl_.GetError() != kGlNoError) {
        *error = "a video frame cannot be uploaded";
        return false;
    }
    return true;
#else
    (void)pixels, (void)texture, (void)error;
    return false;
#endif
}

// Brings the next frame to the front, decoding and uploading only if UploadAhead has not done so
// already. The times are added to what the caller passes, not set. On failure no swap happens, so
// the frame shown stays.
bool Content::NextFrame(double *decodeMs, double *uploadMs, std::string *error)
{
#if defined(ZV_VIDEO)
    if (!video_)
        return true;
    if (!ahead_) {
        Clock::time_point start = Clock::now();
        const unsigned char *pixels = nullptr;
        bool ok = video_->Take(&pixels, &aheadSeconds_, error);
        *decodeMs += Since(start);
        if (!ok)
            return false;
        start = Clock::now();
        ok = Upload(pixels, back_, error);
        // Released before ok is tested, so that the pipe gets its frame back after a failed upload
        // too; pixels must not be read from here on.
        video_->Release();
        *uploadMs += Since(start);
        if (!ok)
            return false;
    }
    ahead_ = false;
    // Only the names change places. The frame drawn until now becomes back_, to be overwritten by
    // the next upload.
    std::swap(views_.texture, back_);
    seconds_ = aheadSeconds_;
    return true;
#else
    (void)decodeMs, (void)uploadMs, (void)error;
    return true;
#endif
}

// Fills back_ early so that the following NextFrame has only to swap. One frame at most is held
// ahead, as there is one spare texture. True also means that there was nothing to do; false means
// the upload failed.
bool Content::UploadAhead(double *uploadMs, std::string *error)
{
#if defined(ZV_VIDEO)
    if (!video_ || ahead_)
        return true;
    Clock::time_point start = Clock::now();
    const unsigned char *pixels = nullptr;
    // No frame to be had now is no error: NextFrame will take one itself and report what goes
    // wrong.
    if (!video_->TryTake(&pixels, &aheadSeconds_))
        return true;
    const bool ok = Upload(pixels, back_, error);
    video_->Release();
    *uploadMs += Since(start);
    ahead_ = ok;
    return ok;
#else
    (void)uploadMs, (void)error;
    return true;
#endif
}

// Passes over one frame without showing it: the time moves on while the texture drawn stays the
// same.
bool Content::SkipFrame(double *decodeMs, std::string *error)
{
#if defined(ZV_VIDEO)
    if (!video_)
        return true;
    if (ahead_) {
        // The frame uploaded ahead is the one passed over.
        ahead_ = false;
        seconds_ = aheadSeconds_;
        return true;
    }
    Clock::time_point start = Clock::now();
    const unsigned char *pixels = nullptr;
    bool ok = video_->Take(&pixels, &seconds_, error);
    video_->Release();
    *decodeMs += Since(start);
    return ok;
#else
    (void)decodeMs, (void)error;
    return true;
#endif
}

bool Content::Seek(double seconds, std::string *error)
{
#if defined(ZV_VIDEO)
    if (!video_)
        return true;
    // A frame uploaded ahead comes from the old position and must not be shown after the jump.
    // NextFrame then fetches the frame at the new one, so that a paused picture changes too.
    ahead_ = false;
    double ignore = 0;
    return video_->Seek(seconds, error) && NextFrame(&ignore, &ignore, error);
#else
    (void)seconds, (void)error;
    return true;
#endif
}

// Gives averages per frame: 300 ms of decoding over 60 frames is reported as 5. Both stay 0 for a
// still or before any frame has been counted, which also avoids dividing by 0.
void Content::DecoderWork(double *decodeMs, double *convertMs) const
{
    *decodeMs = *convertMs = 0;
#if defined(ZV_VIDEO)
    unsigned frames = 0;
    if (video_)
        video_->Work(decodeMs, convertMs, &frames);
    if (frames != 0) {
        *decodeMs /= frames;
        *convertMs /= frames;
    }
#endif
}

// Works on a copy, so the reverse flag does not stick to views_. NextFrame swaps the texture
// names, so the description must be fetched again after each new frame.
ZuGlViews Content::Views(bool reversed) const
{
    ZuGlViews views = views_;
    for (int i = 0; i < 4; ++i)
        views.view[i] = place_.view[i];
    if (reversed)
        views.flags |= ZU_GL_REVERSE;
    return views;
}

} // namespace zv

// What is shown, as the GPU interlacer takes it: the views of a picture in
// a texture array (one layer a view, of the picture's own size), or a video
// whose frames go straight into one quilt texture.
#pragma once

#include <memory>
#include <string>

#include <ZuSdk.h>

#include "cli.h"
#include "fit.h"
#include "gl_calls.h"

namespace zv {

class VideoPipe;

class Content {
public:
    // pictureAspect: the display's picture's width over its height as seen
    // (zi::DisplayAspect), which views are fitted to.
    Content(const GlCalls &gl, double pictureAspect);
    ~Content();

    // Reads the views of input (files, a quilt, test views of width x
    // height pixels) into a texture array, fitted to a picture of width x
    // height pixels as input.fit says (the built-in test views are made
    // for the picture and stretched over it). False with a message.
    bool LoadStill(const zi::Options &input, unsigned width, unsigned height,
                   std::string *error);
    // Opens a video of the quilt input.quilt (its grid, order and view
    // aspect), fitted as LoadStill fits views, and shows its first frame.
    // False with a message.
    bool LoadVideo(const zi::Options &input, unsigned width, unsigned height,
                   std::string *error);

    bool IsVideo() const { return video_ != nullptr; }
    double FrameRate() const;
    double Seconds() const;
    // Takes the next decoded frame (from the start again after the last)
    // and uploads it; the milliseconds spent waiting for the decoder and
    // uploading go to the two counters.
    bool NextFrame(double *decodeMs, double *uploadMs, std::string *error);
    // Uploads the next frame, when the decoder has it ready, into the
    // texture not being drawn, so that the copy overlaps a draw still in
    // flight; NextFrame then only turns to it. False with a message.
    bool UploadAhead(double *uploadMs, std::string *error);
    // Passes over the next frame without showing it (it is late).
    bool SkipFrame(double *decodeMs, std::string *error);
    // The decoding thread's time a frame, decoding and converting (0 for
    // a still picture).
    void DecoderWork(double *decodeMs, double *convertMs) const;
    // Goes to seconds and uploads that frame.
    bool Seek(double seconds, std::string *error);

    // The views for ZuGlDraw; flags get ZU_GL_REVERSE when reversed.
    ZuGlViews Views(bool reversed) const;
    // Where they go on the picture.
    const ViewPlace &Place() const { return place_; }
    unsigned ViewCount() const { return views_.views; }

private:
    void Drop();
    bool Upload(const unsigned char *pixels, GLuint texture, std::string *error);

    const GlCalls &gl_;
    const double pictureAspect_;
    ZuGlViews views_ = {};
    ViewPlace place_;
    std::unique_ptr<VideoPipe> video_;
    double seconds_ = 0;   // the shown frame's time
    GLuint back_ = 0;      // a video's second texture: the next frame
    bool ahead_ = false;   // back_ holds the next frame, of time aheadSeconds_
    double aheadSeconds_ = 0;
    unsigned skipRows_ = 0, textureWidth_ = 0, textureHeight_ = 0;
};

} // namespace zv

/*
 * Reads one video stream with FFmpeg and turns its frames into RGBA on request. The FFmpeg
 * contexts live in State: Open fills it, Next feeds packets to the decoder until one frame comes
 * out, and Convert changes the layout of that same frame. Seek jumps back to a point at or before
 * the wanted time and then runs Next up to it. Open must have succeeded before the other methods
 * are called, as they use its contexts unchecked. Nothing here locks, so an object serves one
 * thread at a time.
 */
#include "video.h"

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zv {

struct VideoFile::State {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scale = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    double timeBase = 0, frameRate = 30, seconds = 0;
    bool flushing = false;
    bool decoded = false;   // frame holds the last frame decoded

    // Every pointer starts null and these free calls accept null, so a State that Open left half
    // filled is released the same way as a full one.
    ~State()
    {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

namespace {

std::string Reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Older libraries lack the option; they convert on one thread.
bool SetThreads(SwsContext *scale, unsigned threads)
{
    av_opt_set_int(scale, "threads", threads, 0);
    return true;
}

} // namespace

VideoFile::VideoFile() : state_(new State) {}
// Defined here, where State is complete: unique_ptr needs the whole type to delete it.
VideoFile::~VideoFile() = default;

bool VideoFile::Open(const std::string &path, std::string *error)
{
    State &s = *state_;
    // The level holds for the whole process. FFmpeg then prints nothing itself, and callers learn
    // of faults through error.
    av_log_set_level(AV_LOG_QUIET);
    int code = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
    if (code < 0) {
        *error = "video '" + path + "': " +
                 (code == AVERROR(ENOENT) ? "cannot open: " + Reason(code)
                                          : "not a video this build can read: " + Reason(code));
        return false;
    }
    if ((code = avformat_find_stream_info(s.format, nullptr)) < 0) {
        *error = "video '" + path + "': its streams cannot be read: " + Reason(code);
        return false;
    }
    const AVCodec *decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || decoder == nullptr) {
        *error = "video '" + path + "': no video stream this build can decode";
        return false;
    }
    AVStream *stream = s.format->streams[s.stream];
    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.codec == nullptr || s.packet == nullptr || s.frame == nullptr ||
        avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) {
        *error = "video '" + path + "': no memory for its decoder";
        return false;
    }
    // Decoding takes every core: a 4K frame is too much for one.
    s.codec->thread_count = 0;
    // With frame threads the decoder holds pictures back, so several packets may go in before the
    // first frame comes out; the loop in Next allows for that. Both thread settings must be made
    // before avcodec_open2.
    s.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if ((code = avcodec_open2(s.codec, decoder, nullptr)) < 0) {
        *error = "video '" + path + "': its decoder cannot start: " + Reason(code);
        return false;
    }
    // The upper bound keeps later sums in range: a row takes at most 16384 * 4 = 65536 bytes,
    // which fits an int stride, and a picture at most 1 GiB.
    if (s.codec->width <= 0 || s.codec->height <= 0 || s.codec->width > 16384 ||
        s.codec->height > 16384) {
        *error = "video '" + path + "': frames of " + std::to_string(s.codec->width) + " x " +
                 std::to_string(s.codec->height) + " pixels are not shown";
        return false;
    }
    s.timeBase = av_q2d(stream->time_base);
    // Without an average rate the stream's r_frame_rate is tried, and if that is no use either,
    // frameRate keeps its 30. A rate of 30000/1001 gives about 29.97.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                     : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        s.frameRate = av_q2d(rate);
    return true;
}

unsigned VideoFile::Width() const { return static_cast<unsigned>(state_->codec->width); }
unsigned VideoFile::Height() const { return static_cast<unsigned>(state_->codec->height); }
double VideoFile::FrameRate() const { return state_->frameRate; }
double VideoFile::Seconds() const { return state_->seconds; }

bool VideoFile::Next(std::string *error)
{
    State &s = *state_;
    // Cleared first because avcodec_receive_frame drops the old picture even when it has no new
    // one; Convert must not read it then.
    s.decoded = false;
    for (;;) {
        // The decoder is asked before it is fed: one packet may yield no frame or several, and
        // EAGAIN is its way of asking for more input.
        int code = avcodec_receive_frame(s.codec, s.frame);
        if (code == 0)
            break;
        if (code == AVERROR_EOF)
            return false;
        if (code != AVERROR(EAGAIN)) {
            *error = "the video cannot be decoded: " + Reason(code);
            return false;
        }
        if (s.flushing)
            return false;
        code = av_read_frame(s.format, s.packet);
        if (code == AVERROR_EOF) {
            s.flushing = true;
            // A null packet starts draining. The frames still held for reordering or by threads
            // come out on the next turns, until AVERROR_EOF ends the loop with error untouched.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (code < 0) {
            *error = "the video cannot be read: " + Reason(code);
            return false;
        }
        if (s.packet->stream_index == s.stream)
            code = avcodec_send_packet(s.codec, s.packet);
        // Packets of other streams, such as sound, are passed over, but each one read holds a
        // reference that must be dropped before the next read.
        av_packet_unref(s.packet);
        if (code < 0 && code != AVERROR(EAGAIN)) {
            *error = "the video cannot be decoded: " + Reason(code);
            return false;
        }
    }
    AVFrame *f = s.frame;
    s.decoded = true;
    if (f->width != s.codec->width || f->height != s.codec->height) {
        *error = "the video changes its frame size, which is not shown";
        return false;
    }
    int64_t pts = f->best_effort_timestamp;
    // Timestamps count in units of timeBase: 180000 at 1/90000 is 2 s. A frame without one is
    // placed one frame after the last, so at 25 fps 2.00 is followed by 2.04.
    s.seconds = pts == AV_NOPTS_VALUE ? s.seconds + 1 / s.frameRate : pts * s.timeBase;
    return true;
}

bool VideoFile::Convert(unsigned char *rgba, std::string *error)
{
    State &s = *state_;
    AVFrame *f = s.frame;
    if (!s.decoded) {
        *error = "no video frame was decoded";
        return false;
    }
    // Built at the first conversion, since the pixel format is taken from a decoded frame, and
    // kept for the later ones. The options must all be set before sws_init_context.
    if (s.scale == nullptr) {
        // The conversion to RGBA is shared out to threads as well. Chroma is
        // interpolated; the fast converters' rounding (a level at most) does
        // not show in a picture that was compressed.
        s.scale = sws_alloc_context();
        unsigned threads = std::thread::hardware_concurrency();
        if (s.scale == nullptr ||
            av_opt_set_int(s.scale, "srcw", f->width, 0) < 0 ||
            av_opt_set_int(s.scale, "srch", f->height, 0) < 0 ||
            av_opt_set_int(s.scale, "src_format", f->format, 0) < 0 ||
            av_opt_set_int(s.scale, "dstw", f->width, 0) < 0 ||
            av_opt_set_int(s.scale, "dsth", f->height, 0) < 0 ||
            av_opt_set_int(s.scale, "dst_format", AV_PIX_FMT_RGBA, 0) < 0 ||
            av_opt_set_int(s.scale, "sws_flags", SWS_BILINEAR, 0) < 0 ||
            !SetThreads(s.scale, threads == 0 ? 1 : threads) ||
            sws_init_context(s.scale, nullptr, nullptr) < 0) {
            *error = "the video's pixel layout cannot be converted to RGBA";
            return false;
        }
        // The colours as the file says they were encoded; a file that does
        // not say is taken as HD video is made (BT.709) from 720 rows on and
        // as SD video below.
        int space = f->colorspace;
        if (space == AVCOL_SPC_UNSPECIFIED)
            space = f->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // Source range is full (1) only when the frame is marked so, else limited; the RGBA side
        // is full. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, for contrast and
        // saturation leave the picture unadjusted.
        sws_setColorspaceDetails(s.scale, sws_getCoefficients(space),
                                 f->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    // Written bottom row first: a negative stride from the last row.
    const int row = f->width * 4;
    // For 2 x 4 pixels a row is 8 bytes: the top row goes to offset 24, the next ones to 16, 8 and
    // 0.
    uint8_t *planes[4] = {rgba + static_cast<size_t>(f->height - 1) * row, nullptr, nullptr,
                          nullptr};
    int strides[4] = {-row, 0, 0, 0};
    sws_scale(s.scale, f->data, f->linesize, 0, f->height, planes, strides);
    return true;
}

bool VideoFile::Seek(double seconds, std::string *error)
{
    State &s = *state_;
    if (seconds < 0)
        seconds = 0;
    const int64_t target = static_cast<int64_t>(seconds / s.timeBase);
    // BACKWARD lands at or before the target, because decoding has to start from a key frame; the
    // loop below covers the rest.
    int code = av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD);
    if (code < 0) {
        *error = "the video cannot seek: " + Reason(code);
        return false;
    }
    // Drops frames left from the old position and ends draining, so that a video played to its end
    // takes packets again.
    avcodec_flush_buffers(s.codec);
    s.flushing = false;
    // Frames before the target are decoded and passed over.
    while (Next(error))
        if (s.seconds + 0.5 / s.frameRate >= seconds)
            return true;
    return false;
}

} // namespace zv

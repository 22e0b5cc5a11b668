#include "viewer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "content.h"
#include "controls.h"
#include "eye_feed.h"
#include "eye_usage.h"
#include "gl_calls.h"
#include "image_io.h"
#include "mask_shift.h"
#include "overlay.h"
#include "trace_text.h"
#include "view_fit.h"

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How long the usage overlay stays after a change.
constexpr double kOverlayMs = 2000;
// Live, an unchanged picture is drawn again this often.
constexpr double kRefreshMs = 500;
// and the keys and the eye feed are looked at this often at least.
constexpr double kPollMs = 15;

// Time spent per part of a frame, summed over the frames counted.
struct Split {
    double decode = 0, upload = 0, draw = 0, present = 0, eye = 0;
    unsigned frames = 0;
    // With an eye feed: the eye's arithmetic and the draw, for frames that
    // got a new usage from it and for frames that kept the last one.
    double changedMs = 0, keptMs = 0;
    unsigned changed = 0, kept = 0;
};

class Viewer {
public:
    explicit Viewer(Setup *setup) : s_(*setup), options_(setup->options) {}
    ~Viewer();
    int Run();

private:
    int Fail(const std::string &message);
    void Say(const std::string &text) const;
    bool Start(std::string *error);
    bool Show(unsigned index, std::string *error);
    bool ShowTestViews(std::string *error);
    void Notice(const std::string &text);
    void OnKey(const KeyPress &key);
    bool SetUsage(const DisplayUsage &usage);
    bool FollowEye(bool ordered);
    bool PlayVideo(bool paced, Split *split);
    void WaitForNextFrame(bool paced) const;
    void Taken(bool shown);
    bool Draw(Split *split, bool timed);
    std::vector<std::string> OverlayLines() const;
    bool Screenshot(const std::string &path, std::string *error);
    std::string FreeShotName() const;

    Setup &s_;
    const Options &options_;
    std::unique_ptr<Window> window_;
    GlCalls gl_ = {};
    std::unique_ptr<Content> content_;
    ZuHandle *interlacer_ = nullptr;
    EyeFeed *feed_ = nullptr;
    zutool::EyeReference eyeReference_;
    MaskShift maskShift_;

    unsigned picture_ = 0;
    bool reversed_ = false, paused_ = false, showRate_ = false, quit_ = false;
    enum class Test { kOff, kNumbers, kOneLit, kStripes } test_ = Test::kOff;
    unsigned lit_ = 1;
    std::string notice_;
    Clock::time_point noticeAt_;
    bool noticeForever_ = false;
    bool saveWanted_ = false;
    std::string error_;              // a failure met while running (shown, not fatal)

    // Video pacing: the frame shown and when playing started.
    Clock::time_point playStart_;
    double playFrom_ = 0;            // seconds of the video at playStart_
    unsigned long long shown_ = 0;   // frames shown since playStart_
    unsigned dropped_ = 0;
    // Played at the video's rate: frames shown, and frames taken from the
    // decoder (shown or dropped) that were not the one after the last.
    unsigned presented_ = 0, misordered_ = 0;
    double firstSeconds_ = 0;        // the video's first frame
    long long lastIndex_ = 0;        // the frame taken last, from the first
    bool fresh_ = false;             // the video's frame was loaded and not drawn yet
    // Frame rate as shown by F: over the last second.
    Clock::time_point rateFrom_;
    unsigned rateFrames_ = 0;
    double rate_ = 0;
};

Viewer::~Viewer()
{
    if (interlacer_ != nullptr)
        ZuHandleDel(interlacer_);
    content_.reset();
}

int Viewer::Fail(const std::string &message)
{
    std::fprintf(stderr, "zuview: %s\n", message.c_str());
    return 1;
}

void Viewer::Say(const std::string &text) const
{
    if (!options_.quiet) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

bool Viewer::Start(std::string *error)
{
    const DisplayInfo &info = s_.display.info;
    window_ = OpenWindow(s_.place, std::string("zuview: ") + info.name, options_.frames == 0,
                         error);
    if (!window_)
        return false;
    if (!LoadGlCalls(window_.get(), &gl_, error))
        return false;
    const char *version = reinterpret_cast<const char *>(gl_.GetString(kGlVersion));
    const char *renderer = reinterpret_cast<const char *>(gl_.GetString(kGlRenderer));
    Say(std::string("OpenGL: ") + (version ? version : "?") + " on " +
        (renderer ? renderer : "?") + "\n");
    zutool::ClearTrace();
    interlacer_ = ZuGlNew(s_.display.handle, options_.pictures[0].input.variant);
    if (interlacer_ == nullptr) {
        *error = "the GPU interlacer cannot start in this OpenGL context\n" + zutool::TraceText();
        return false;
    }
    content_.reset(new Content(
        gl_, zi::DisplayAspect(s_.display.handle, info.resolutionX, info.resolutionY)));
    if (!maskShift_.Measure(s_.display.handle, options_.pictures[0].input.variant, error))
        return false;
    if (!options_.eyeFeed.empty()) {
        if (!zutool::MeasureEyeReference(s_.display.handle, &eyeReference_, error))
            return false;
        feed_ = new EyeFeed;   // kept to the end of the process (see EyeFeed)
        if (!feed_->Open(options_.eyeFeed, error))
            return false;
    }
    if (!options_.overlay.empty()) {
        showRate_ = options_.overlay == "fps";
        noticeForever_ = options_.overlay == "usage";
    }
    return true;
}

bool Viewer::Show(unsigned index, std::string *error)
{
    const Picture &picture = options_.pictures[index];
    const unsigned w = s_.display.info.resolutionX, h = s_.display.info.resolutionY;
    bool ok = picture.video ? content_->LoadVideo(picture.input, w, h, error)
                            : content_->LoadStill(picture.input, w, h, error);
    if (!ok)
        return false;
    picture_ = index;
    test_ = Test::kOff;
    reversed_ = picture.input.reverse;
    playStart_ = Clock::now();
    playFrom_ = content_->Seconds();
    shown_ = 0;
    if (content_->IsVideo()) {
        firstSeconds_ = content_->Seconds();
        lastIndex_ = 0;
        fresh_ = true;
        ++presented_;
    }
    char rate[48] = "";
    if (content_->IsVideo())
        std::snprintf(rate, sizeof rate, ", a video at %.3g fps", content_->FrameRate());
    Say("showing " + picture.name + " (" + std::to_string(content_->ViewCount()) + " views" +
        rate + ")\n");
    return true;
}

bool Viewer::ShowTestViews(std::string *error)
{
    if (test_ == Test::kOff)
        return Show(picture_, error);
    zi::Options input = options_.pictures[picture_].input;
    input.views.clear();
    input.quilt = zi::Quilt();
    input.testViews.count = content_->ViewCount() != 0 ? content_->ViewCount() : 9;
    input.testViews.kind = test_ == Test::kNumbers  ? zi::TestViews::kNumbers
                           : test_ == Test::kOneLit ? zi::TestViews::kOneLit
                                                    : zi::TestViews::kStripes;
    lit_ = lit_ < 1 ? 1 : lit_ > input.testViews.count ? input.testViews.count : lit_;
    input.testViews.lit = lit_;
    return content_->LoadStill(input, s_.display.info.resolutionX, s_.display.info.resolutionY,
                               error);
}

void Viewer::Notice(const std::string &text)
{
    notice_ = text;
    noticeAt_ = Clock::now();
}

bool Viewer::SetUsage(const DisplayUsage &usage)
{
    zutool::ClearTrace();
    if (!ZuDis2Uset(s_.display.handle, &usage)) {
        error_ = "the usage cannot be set: " + zutool::TraceText();
        return false;
    }
    return true;
}

void Viewer::OnKey(const KeyPress &key)
{
    DisplayUsage usage;
    ZuDis2Used(s_.display.handle, &usage);
    std::string error;
    switch (key.key) {
    case Key::kEscape: quit_ = true; return;
    case Key::kUp:
    case Key::kDown:
        usage.viewDistance = SteppedDistance(usage.viewDistance, key.key == Key::kUp ? 1 : -1,
                                             key.shift);
        SetUsage(usage);
        Notice("");
        return;
    case Key::kLeft:
    case Key::kRight:
        usage.centering = SteppedCentering(usage.centering, key.key == Key::kRight ? 1 : -1,
                                           key.shift);
        SetUsage(usage);
        Notice("");
        return;
    case Key::kReverse:
        reversed_ = !reversed_;
        Notice(reversed_ ? "view order reversed" : "view order as given");
        return;
    case Key::kNext:
    case Key::kPrevious: {
        const unsigned n = static_cast<unsigned>(options_.pictures.size());
        unsigned next = (picture_ + (key.key == Key::kNext ? 1 : n - 1)) % n;
        if (!Show(next, &error)) {
            std::fprintf(stderr, "zuview: %s\n", error.c_str());
            Notice("cannot show " + options_.pictures[next].name);
        } else {
            Notice(options_.pictures[next].name);
        }
        return;
    }
    case Key::kTestViews:
        test_ = test_ == Test::kOff       ? Test::kNumbers
                : test_ == Test::kNumbers ? Test::kOneLit
                : test_ == Test::kOneLit  ? Test::kStripes
                                          : Test::kOff;
        break;
    case Key::kLitDown:
    case Key::kLitUp:
        if (test_ != Test::kOneLit)
            return;
        lit_ = key.key == Key::kLitUp ? lit_ + 1 : lit_ > 1 ? lit_ - 1 : content_->ViewCount();
        if (lit_ > content_->ViewCount())
            lit_ = 1;
        break;
    case Key::kFrameRate: showRate_ = !showRate_; return;
    case Key::kSave:
        // Taken once this frame is drawn, before it is shown.
        saveWanted_ = true;
        return;
    case Key::kSpace:
        paused_ = !paused_;
        playStart_ = Clock::now();
        playFrom_ = content_->Seconds();
        shown_ = 0;
        Notice(paused_ ? "paused" : "playing");
        return;
    case Key::kPageUp:
    case Key::kPageDown:
    case Key::kHome: {
        if (!content_->IsVideo())
            return;
        double to = key.key == Key::kHome     ? 0
                    : key.key == Key::kPageUp ? content_->Seconds() - 10
                                              : content_->Seconds() + 10;
        if (!content_->Seek(to, &error))
            std::fprintf(stderr, "zuview: %s\n", error.c_str());
        lastIndex_ = std::llround((content_->Seconds() - firstSeconds_) * content_->FrameRate());
        fresh_ = true;
        playStart_ = Clock::now();
        playFrom_ = content_->Seconds();
        shown_ = 0;
        char text[64];
        std::snprintf(text, sizeof text, "at %.1f s", content_->Seconds());
        Notice(text);
        return;
    }
    }
    // The test views changed.
    const char *names[] = {"test views off", "test views: numbers", "test views: one lit",
                           "test views: stripes"};
    if (!ShowTestViews(&error))
        std::fprintf(stderr, "zuview: %s\n", error.c_str());
    std::string text = names[static_cast<int>(test_)];
    if (test_ == Test::kOneLit)
        text += " (view " + std::to_string(lit_) + ")";
    Notice(text);
}

// Sets the usage for the newest (or, ordered, the next) eye position; true
// when that changed the usage.
bool Viewer::FollowEye(bool ordered)
{
    if (feed_ == nullptr)
        return false;
    zutool::EyePosition eye;
    if (!(ordered ? feed_->Next(&eye) : feed_->Newest(&eye)))
        return false;
    DisplayUsage before, usage;
    ZuDis2Used(s_.display.handle, &before);
    usage = before;
    if (!zutool::EyeUsage(eyeReference_, eye, &usage) ||
        (usage.viewDistance == before.viewDistance && usage.centering == before.centering))
        return false;
    return SetUsage(usage);
}

// Brings the video to the frame due now (paced) or one frame on.
bool Viewer::PlayVideo(bool paced, Split *split)
{
    if (!content_->IsVideo() || paused_)
        return true;
    std::string error;
    if (!paced) {
        // One frame a turn, from the one loaded (or sought) itself.
        if (fresh_)
            fresh_ = false;
        else if (!content_->NextFrame(&split->decode, &split->upload, &error))
            return error_ = error, false;
        return true;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - playStart_).count();
    // A frame woken for exactly is due, whatever the rounding of the clock.
    const unsigned long long due =
        static_cast<unsigned long long>(std::floor(elapsed * content_->FrameRate() + 1e-4));
    if (due <= shown_)
        return true;
    // Frames that are already late are decoded (they must be) but not shown.
    while (shown_ + 1 < due) {
        if (!content_->SkipFrame(&split->decode, &error))
            return error_ = error, false;
        ++shown_;
        ++dropped_;
        Taken(false);
    }
    if (!content_->NextFrame(&split->decode, &split->upload, &error))
        return error_ = error, false;
    ++shown_;
    Taken(true);
    return true;
}

// Sleeps until the video's next frame is due, or for a moment when that
// is further off (or there is none), so that keys and the eye feed are
// still followed.
void Viewer::WaitForNextFrame(bool paced) const
{
    Clock::time_point wake = Clock::now() + std::chrono::microseconds(
                                                static_cast<long long>(kPollMs * 1000));
    if (paced && content_->IsVideo() && !paused_) {
        const Clock::time_point due =
            playStart_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>((shown_ + 1) / content_->FrameRate()));
        // Headless, nothing else is waited for.
        if (due < wake || options_.frames != 0)
            wake = due;
    }
    std::this_thread::sleep_until(wake);
}

// Counts a frame taken from the decoder while playing at the video's rate:
// it must be the one after the last taken, or the first again after the end.
void Viewer::Taken(bool shown)
{
    const long long index =
        std::llround((content_->Seconds() - firstSeconds_) * content_->FrameRate());
    if (index != lastIndex_ + 1 && index != 0)
        ++misordered_;
    lastIndex_ = index;
    if (shown)
        ++presented_;
}

std::vector<std::string> Viewer::OverlayLines() const
{
    std::vector<std::string> lines;
    if (noticeForever_ || (noticeAt_ != Clock::time_point() &&
                           std::chrono::duration<double, std::milli>(Clock::now() - noticeAt_)
                                   .count() < kOverlayMs)) {
        DisplayUsage usage;
        ZuDis2Used(s_.display.handle, &usage);
        char text[96];
        std::snprintf(text, sizeof text, "distance %u mm  centering %.4f", usage.viewDistance,
                      usage.centering / 4294967296.0);
        lines.push_back(text);
        if (!notice_.empty())
            lines.push_back(notice_);
    }
    if (showRate_) {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f fps  %.1f ms a frame", rate_,
                      rate_ > 0 ? 1000 / rate_ : 0.0);
        lines.push_back(text);
    }
    return lines;
}

bool Viewer::Draw(Split *split, bool timed)
{
    const DisplayInfo &info = s_.display.info;
    Clock::time_point start = Clock::now();
    gl_.Viewport(0, 0, info.resolutionX, info.resolutionY);
    const ZuGlViews views = content_->Views(reversed_);
    const ViewPlace &place = content_->Place();
    // The interlacer writes every pixel of its rectangle: only the bars
    // beside views fitted inside the picture need clearing.
    if (place.width != info.resolutionX || place.height != info.resolutionY) {
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(kGlColorBufferBit);
    }
    // Views fitted into part of the picture are drawn into that part alone,
    // at the centering that keeps the mask on the display's pixels; the
    // usage the viewer shows and keeps stays the display's own.
    DisplayUsage own, shifted;
    ZuDis2Used(s_.display.handle, &own);
    std::string error;
    if (!maskShift_.Shifted(s_.display.handle, place.left, place.top, &shifted, &error)) {
        error_ = error;
        return false;
    }
    zutool::ClearTrace();
    const bool moved = shifted.centering != own.centering;
    if (moved)
        ZuDis2Uset(s_.display.handle, &shifted);
    const bool drawn = ZuGlDraw(interlacer_, &views, place.rect);
    if (moved)
        ZuDis2Uset(s_.display.handle, &own);
    if (!drawn) {
        error_ = "the views cannot be drawn\n" + zutool::TraceText();
        return false;
    }
    const OverlayLayout layout = LayOutOverlay(OverlayLines(), info.resolutionX,
                                               info.resolutionY);
    if (layout.background.width > 0) {
        gl_.Enable(kGlScissorTest);
        const Box &bg = layout.background;
        gl_.Scissor(bg.x, bg.y, bg.width, bg.height);
        gl_.ClearColor(0.08f, 0.08f, 0.08f, 1);
        gl_.Clear(kGlColorBufferBit);
        gl_.ClearColor(1, 1, 0.6f, 1);
        for (const Box &ink : layout.ink) {
            gl_.Scissor(ink.x, ink.y, ink.width, ink.height);
            gl_.Clear(kGlColorBufferBit);
        }
        gl_.Disable(kGlScissorTest);
    }
    // A video's next frame goes into its other texture while the renderer
    // works on the commands flushed so far; timed, the draw's time holds
    // that upload (counted as upload too).
    gl_.Flush();
    double aheadMs = 0;
    if (!content_->UploadAhead(&aheadMs, &error)) {
        error_ = error;
        return false;
    }
    split->upload += aheadMs;
    if (timed)
        gl_.Finish();
    split->draw += Since(start);
    return true;
}

bool Viewer::Screenshot(const std::string &path, std::string *error)
{
    const DisplayInfo &info = s_.display.info;
    const unsigned w = info.resolutionX, h = info.resolutionY;
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    gl_.ReadBuffer(kGlBack);
    gl_.PixelStorei(kGlPackAlignment, 1);
    gl_.ReadPixels(0, 0, w, h, kGlRgba, kGlUnsignedByte, rows.data());
    zutool::Picture picture;
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(rows.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (unsigned y = 0; y < h; ++y)
        std::copy(&rows[(h - 1 - y) * row], &rows[(h - 1 - y) * row] + row,
                  &picture.rgba[y * row]);
    return zutool::WritePngRgb(path, picture, error, std::thread::hardware_concurrency());
}

std::string Viewer::FreeShotName() const
{
    for (unsigned n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zuview-%03u.png", n);
        std::FILE *file = std::fopen(name, "rb");
        if (file == nullptr)
            return name;
        std::fclose(file);
    }
}

int Viewer::Run()
{
    std::string error;
    if (!Start(&error) || !Show(0, &error))
        return Fail(error);
#if !defined(ZV_VIDEO)
    Say("note: this Windows build plays no videos (pictures and quilts only)\n");
#endif
    const bool headless = options_.frames != 0;
    const bool paced = !headless || options_.realtime;
    const bool timed = options_.benchmark;
    Split split;
    rateFrom_ = Clock::now();
    Clock::time_point begin = Clock::now();
    Clock::time_point drawnAt;
    std::vector<std::string> drawnLines;
    // Played at its rate, a video's frame is drawn when it is due; live, a
    // frame is drawn only when something changed (and now and then, should
    // the window have lost its picture). Otherwise every turn draws.
    const bool onChange = !headless || (paced && content_->IsVideo());
    for (unsigned frame = 0; !quit_ && (!headless || frame < options_.frames);) {
        std::vector<KeyPress> keys;
        if (frame == 0)
            keys = options_.keys;
        if (!window_->Poll(&keys))
            break;
        for (const KeyPress &key : keys)
            OnKey(key);
        if (quit_)
            break;
        Clock::time_point eyeStart = Clock::now();
        const bool changed = FollowEye(headless);
        const double eyeMs = Since(eyeStart);
        split.eye += eyeMs;
        const unsigned long long before = shown_;
        if (!PlayVideo(paced, &split))
            return Fail(error_);
        const std::vector<std::string> lines = OverlayLines();
        if (onChange && frame != 0 && keys.empty() && !changed && shown_ == before &&
            lines == drawnLines && Since(drawnAt) < kRefreshMs) {
            WaitForNextFrame(paced);
            continue;
        }
        drawnLines = lines;
        drawnAt = Clock::now();
        const double drawnBefore = split.draw;
        if (!Draw(&split, timed))
            return Fail(error_);
        if (feed_ != nullptr) {
            const double ms = eyeMs + split.draw - drawnBefore;
            (changed ? split.changedMs : split.keptMs) += ms;
            ++(changed ? split.changed : split.kept);
        }
        if (saveWanted_) {
            // Saved without the overlay's notice of it; the notice follows.
            saveWanted_ = false;
            const std::string path = FreeShotName();
            Notice(Screenshot(path, &error) ? "saved " + path : "not saved: " + error);
        }
        if (headless && frame + 1 == options_.frames && !options_.screenshot.empty() &&
            !Screenshot(options_.screenshot, &error))
            return Fail("cannot write '" + options_.screenshot + "': " + error);
        Clock::time_point start = Clock::now();
        window_->Present();
        if (timed)
            gl_.Finish();
        split.present += Since(start);
        ++split.frames;
        ++frame;
        ++rateFrames_;
        const double rateMs = Since(rateFrom_);
        if (rateMs >= 1000) {
            rate_ = rateFrames_ * 1000.0 / rateMs;
            rateFrom_ = Clock::now();
            rateFrames_ = 0;
        }
        if (onChange && !(headless && frame == options_.frames))
            WaitForNextFrame(paced);
    }
    const double seconds = Since(begin) / 1000;
    if (feed_ != nullptr) {
        std::string first;
        if (unsigned bad = feed_->BadLines(&first))
            std::fprintf(stderr,
                         "zuview: %u eye feed line%s not three numbers x_mm y_mm z_mm, the "
                         "first %s\n",
                         bad, bad == 1 ? " was" : "s were", first.c_str());
    }
    if (options_.benchmark && split.frames != 0) {
        const double n = split.frames;
        char text[512];
        const double fps = n / seconds;
        std::snprintf(text, sizeof text,
                      "frames: %u in %.2f s, %.1f frames per second\n"
                      "per frame: eye %.2f ms, decode %.2f ms, upload %.2f ms, draw %.2f ms, "
                      "present %.2f ms (the next frame is uploaded while the draw runs)\n",
                      split.frames, seconds, fps, split.eye / n, split.decode / n,
                      split.upload / n, split.draw / n, split.present / n);
        // The figures are what was asked for: printed even when quiet.
        std::fputs(text, stdout);
        if (!paced) {
            std::snprintf(text, sizeof text, "the draw is %.0f%% of a frame's %.2f ms\n",
                          100 * split.draw / (seconds * 1000), seconds * 1000 / n);
            std::fputs(text, stdout);
        }
        if (content_->IsVideo() && paced)
            std::snprintf(text, sizeof text,
                          "video: %.3f fps, played at its rate: %u frames shown, %u dropped, "
                          "%u out of order\n",
                          content_->FrameRate(), presented_, dropped_, misordered_);
        else if (content_->IsVideo())
            std::snprintf(text, sizeof text,
                          "video: %.3f fps, decoded and shown at %.2fx its rate\n",
                          content_->FrameRate(), fps / content_->FrameRate());
        if (content_->IsVideo()) {
            std::fputs(text, stdout);
            double decodeMs = 0, convertMs = 0;
            content_->DecoderWork(&decodeMs, &convertMs);
            std::snprintf(text, sizeof text,
                          "decoding thread, beside the frames: %.2f ms decoding and %.2f ms "
                          "converting to RGBA a frame\n",
                          decodeMs, convertMs);
            std::fputs(text, stdout);
        }
        if (feed_ != nullptr && split.changed != 0 && split.kept != 0) {
            const double a = split.changedMs / split.changed, b = split.keptMs / split.kept;
            std::snprintf(text, sizeof text,
                          "eye feed: %u frames with a new usage, %.2f ms each for the eye and "
                          "the draw; %u with the same usage, %.2f ms; %.3fx\n",
                          split.changed, a, split.kept, b, a / b);
            std::fputs(text, stdout);
        }
    }
    return 0;
}

} // namespace

int RunViewer(Setup *setup)
{
    Viewer viewer(setup);
    return viewer.Run();
}

} // namespace zv

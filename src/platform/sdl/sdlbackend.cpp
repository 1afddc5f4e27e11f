/*
 * Connects the platform to SDL: it owns the window, renderer, fonts and mixer, and turns SDL
 * events into the platform's own. pollEvent feeds each SDL event through translate, which queues
 * zero or more entries in pending_, and hands them out one at a time. view_ ties input and drawing
 * together, since touches are mapped to content units with the same scale and offsets that render
 * draws with. The content size is fixed in the constructor, so a resize changes only view_. Sound
 * and text measuring are passed on to the owned helpers.
 */
#include "platform/sdl/sdlbackend.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "platform/audio.h"
#include "platform/sdl/sdlaudio.h"
#include "platform/sdl/sdlfonts.h"
#include "platform/sdl/sdlrenderer.h"

namespace tarvenon::platform::sdl {

// SDL allocates the string and the path copies it, so it is freed here; on a null result the path
// stays empty.
std::filesystem::path executableFolder() {
    std::filesystem::path base;
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    return base;
}

namespace {

namespace fs = std::filesystem;

constexpr double kMinContentWidth = 360;
constexpr double kMinContentHeight = 640;
// Finger ids count up from 100, so the mouse's id cannot collide with a finger's.
constexpr long kMouseTouchId = 1;

fs::path preferenceFolder() {
    char* p = SDL_GetPrefPath("Tarvenon", "tarvenon");
    // Thrown inside the constructor's try block, so the window and renderer made before it are
    // released.
    if (!p) throw std::runtime_error(std::string("no documents folder: ") + SDL_GetError());
    fs::path out = p;
    SDL_free(p);
    return out;
}

// A 9:16 window that takes most of the display's height (and no more than 450 x 800).
void defaultWindowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 0, 0};
    int height = 800;
    // A usable height of 700 gives 630 and a width of 354; 1000 would give 900 and is capped at
    // 800, with a width of 450. If SDL cannot report the bounds, 800 stands.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
        height = std::min(800, static_cast<int>(usable.h * 0.9));
    height = std::max(height, 480);
    h = height;
    w = static_cast<int>(std::lround(height * 9.0 / 16.0));
}

}  // namespace

// Dividing by the smaller ratio puts one side exactly at its minimum and lets the other grow. A
// 720 x 800 window has ratios 2 and 1.25, so the result is 576 x 640. A size that is not positive
// falls back to the minimum, which also avoids dividing by zero.
Size contentSizeFor(double w, double h) {
    if (w <= 0 || h <= 0) return {kMinContentWidth, kMinContentHeight};
    double scale = std::min(w / kMinContentWidth, h / kMinContentHeight);
    return {w / scale, h / scale};
}

// The smaller ratio makes the whole content area fit, and the offsets split the leftover pixels
// evenly. Content of 360 x 640 in 1000 x 1280 pixels gets scale 2, offsetX (1000 - 720) / 2 = 140
// and offsetY 0. The pixel size is held to at least 1 so that scale stays above zero for a
// positive content size; toContent and actualContent divide by it.
ContentView ContentView::fit(double cw, double ch, int pw, int ph) {
    ContentView v;
    v.contentWidth = cw;
    v.contentHeight = ch;
    v.pixelWidth = std::max(1, pw);
    v.pixelHeight = std::max(1, ph);
    v.scale = std::min(v.pixelWidth / cw, v.pixelHeight / ch);
    v.offsetX = (v.pixelWidth - cw * v.scale) / 2;
    v.offsetY = (v.pixelHeight - ch * v.scale) / 2;
    return v;
}

std::string keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "back";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_BACKSPACE:
            return "deleteBack";
        case SDLK_DELETE:
            return "deleteForward";
        case SDLK_TAB:
            return "tab";
        case SDLK_SPACE:
            return "space";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_MENU:
            return "menu";
        default:
            break;
    }
    // SDL's codes for letters and digits are their ASCII values, so the cast gives the character
    // itself.
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>(key));
    // Other keys take SDL's own name in lower case, so F1 becomes "f1". SDL returns an empty
    // string for a key it cannot name, and translate drops such keys.
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

Color FramePixels::at(int x, int y) const {
    // Reading outside the frame gives transparent black instead of indexing past the buffer.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Rows are packed without padding, four bytes a pixel: in a frame 10 wide, pixel (3, 2) starts
    // at (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool FramePixels::savePng(const fs::path& file) const {
    if (width <= 0 || height <= 0) return false;
    // The surface borrows rgba without copying it, so the buffer must outlive the surface, and
    // freeing the surface leaves the pixels alone. The const_cast is there because SDL takes a
    // non-const pointer; saving only reads from it.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

SdlBackend::SdlBackend(SdlOptions options) : options_(std::move(options)) {
    // Fingers and the mouse each report once; the back key reaches us on Android.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    // A failure here throws before the try block, when there is no window or renderer to undo yet.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    // The zero point of millisSinceLaunch.
    start_ = SDL_GetPerformanceCounter();
    // A constructor that throws never has its destructor run, so the catch block below must
    // release whatever was already made. Any new resource acquired in this block needs a matching
    // release there as well as in the destructor.
    try {
        int w = options_.windowWidth, h = options_.windowHeight;
        if (w <= 0 || h <= 0) defaultWindowSize(w, h);
        window_ =
            SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window_, 180, 320);
        // The software renderer draws straight into the window's own framebuffer rather
        // than through a GPU texture, so it needs no GPU at all (CI, remote desktops).
        const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        bool software = driver && SDL_strcasecmp(driver, "software") == 0;
        if (software)
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        // If no renderer could be made and software was not the one asked for, a second attempt
        // requests it explicitly. The hint is set first, as in the case above, because it affects
        // how the window's framebuffer is obtained.
        if (!renderer_ && !software) {
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) throw std::runtime_error(std::string("SDL renderer: ") + SDL_GetError());
        if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
        ttf_ = true;
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        SDL_StopTextInput();  // on only while one of our text fields has focus

        documents_ = options_.documents.empty() ? preferenceFolder() : options_.documents;
        fs::create_directories(documents_);

        // Only here is content_ assigned, and updateView needs both it and the renderer, so this
        // order matters. The window size is enough for the layout because it depends on the shape:
        // 450 x 800 and 900 x 1600 both give 360 x 640.
        content_ = contentSizeFor(w, h);
        updateView();
        // The logger captures this, which holds because the helpers are owned by this object and
        // the object cannot be copied.
        auto logger = [this](const std::string& line) { log(line); };
        fonts_ = std::make_unique<FontCache>(options_.assets, logger);
        stage_ = std::make_unique<StageRenderer>(renderer_, *fonts_, options_.assets, logger);
        mixer_ = std::make_unique<SoundMixer>(options_.assets, Audio::kChannels, logger);
    } catch (...) {
        // Same order as in the destructor: the helpers go before the renderer and SDL_ttf that
        // they use. The null and ttf_ checks cover a throw at any earlier step.
        mixer_.reset();
        stage_.reset();
        fonts_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (ttf_) TTF_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        throw;
    }
}

SdlBackend::~SdlBackend() {
    mixer_.reset();
    stage_.reset();  // textures before their renderer
    fonts_.reset();  // fonts before TTF_Quit
    SDL_StopTextInput();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    if (ttf_) TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

void SdlBackend::log(const std::string& line) {
    if (options_.echoConsole) std::fprintf(stderr, "%s\n", line.c_str());
}

// Asks the renderer for its size in pixels, which on a high-density display can be larger than the
// window size that SDL reports for mouse positions.
void SdlBackend::updateView() {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    view_ = ContentView::fit(content_.width, content_.height, pw, ph);
}

double SdlBackend::millisSinceLaunch() {
    // The ticks are subtracted as integers before the conversion, so a large counter value does
    // not cost precision.
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

double SdlBackend::processorSeconds() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    // Measures the calling thread alone. Where this clock is not defined or the call fails,
    // std::clock below is used, which by the C standard counts the whole process.
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
#endif
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double SdlBackend::calendarSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Keeps a running deadline in nextFrame_, which starts at -1 to mark that no frame has been timed.
// Each call moves the deadline by one frame from its previous value, not from now, so small delays
// do not add up. With a deadline of 100, now at 110 and frames of 16.67 ms, the new deadline is
// 116.67 and the sleep is 6 ms.
void SdlBackend::waitForNextFrame(double frameMs) {
    double now = millisSinceLaunch();
    if (nextFrame_ < 0 || now - nextFrame_ > 4 * frameMs) {
        // First frame, or far behind (a stall, a debugger): no burst of catch-up frames.
        nextFrame_ = now;
        return;
    }
    nextFrame_ += frameMs;
    double wait = nextFrame_ - now;
    // The fraction is cut off, so the requested sleep does not pass the deadline. A late frame has
    // a wait of zero or less and goes straight on, letting the next ones catch up.
    if (wait >= 1) SDL_Delay(static_cast<Uint32>(wait));
}

// Goes from window units to pixels, then through view_ to content units. In a 450 x 800 window
// backed by 900 x 1600 pixels with 360 x 640 content, x = 225 becomes pixel 450 and, at scale 2.5,
// content 180. A window size of zero leaves the coordinates unscaled.
Point SdlBackend::windowToContent(double wx, double wy) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    double sx = ww > 0 ? static_cast<double>(view_.pixelWidth) / ww : 1;
    double sy = wh > 0 ? static_cast<double>(view_.pixelHeight) / wh : 1;
    return view_.toContent(wx * sx, wy * sy);
}

// Ends each touch in progress at its last known position. Clearing fingers_ and mouseDown_ as well
// means that later moves and releases of those touches are ignored until a new press, so nothing
// follows a cancelled phase for the same touch.
void SdlBackend::cancelTouches() {
    for (const auto& [id, p] : active_)
        pending_.push_back(RawTouch{TouchPhase::cancelled, id, p.x, p.y});
    active_.clear();
    fingers_.clear();
    mouseDown_ = false;
}

void SdlBackend::translate(const SDL_Event& e) {
    // Keeps active_ in step with what is queued: a touch is listed from began until ended, with
    // its latest position, which is what cancelTouches reports.
    auto touch = [&](TouchPhase phase, long id, Point p) {
        if (phase == TouchPhase::began || phase == TouchPhase::moved)
            active_[id] = p;
        else
            active_.erase(id);
        pending_.push_back(RawTouch{phase, id, p.x, p.y});
    };
    switch (e.type) {
        case SDL_QUIT:
            // The exit event is queued ahead of the quit so that it is delivered first.
            pending_.push_back(RawAppEvent{AppEventType::exit});
            pending_.push_back(RawQuit{});
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            pending_.push_back(RawAppEvent{AppEventType::suspend});
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            pending_.push_back(RawAppEvent{AppEventType::resume});
            break;
        case SDL_APP_TERMINATING:
            pending_.push_back(RawAppEvent{AppEventType::exit});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    updateView();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // On the desktop a minimised window is the app in the background.
                    if (!minimized_) pending_.push_back(RawAppEvent{AppEventType::suspend});
                    minimized_ = true;
                    cancelTouches();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // A window can also be maximised without having been minimised, so resume is
                    // sent only to answer an earlier suspend.
                    if (minimized_) pending_.push_back(RawAppEvent{AppEventType::resume});
                    minimized_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    cancelTouches();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes up from touches are skipped, as the finger events
            // already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            touch(TouchPhase::began, kMouseTouchId, windowToContent(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Movement without the button held is hovering and has no touch to move.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            touch(TouchPhase::moved, kMouseTouchId, windowToContent(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // After cancelTouches has cleared mouseDown_, the real release arrives here and is
            // dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            touch(TouchPhase::ended, kMouseTouchId, windowToContent(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            // SDL gives finger positions as fractions of the window, so they are scaled to window
            // units first.
            Point p = windowToContent(e.tfinger.x * ww, e.tfinger.y * wh);
            auto it = fingers_.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // Each press gets a fresh id, even when SDL reuses a finger id, so two successive
                // touches are never taken for one.
                long id = nextFingerId_++;
                fingers_[e.tfinger.fingerId] = id;
                touch(TouchPhase::began, id, p);
            } else if (it != fingers_.end()) {
                // The id is copied out before the erase, which invalidates the iterator.
                long id = it->second;
                if (e.type == SDL_FINGERUP) fingers_.erase(it);
                touch(e.type == SDL_FINGERUP ? TouchPhase::ended : TouchPhase::moved, id, p);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) break;
            // Held keys repeat only where repeating means something (deleting, moving).
            if (e.key.repeat && name != "deleteBack" && name != "deleteForward" && name != "left" &&
                name != "right")
                break;
            pending_.push_back(
                RawKey{e.type == SDL_KEYDOWN ? KeyPhase::down : KeyPhase::up, std::move(name)});
            break;
        }
        case SDL_TEXTINPUT:
            pending_.push_back(RawText{e.text.text});
            break;
        default:
            break;
    }
}

// SDL is asked for more only once pending_ is empty, which keeps the order when one SDL event
// yields several entries, such as a minimise that cancels touches. The loop goes on past SDL
// events that translate to nothing, so false means that both queues are drained.
bool SdlBackend::pollEvent(BackendEvent& out) {
    SDL_Event e;
    while (pending_.empty() && SDL_PollEvent(&e)) translate(e);
    if (pending_.empty()) return false;
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

void SdlBackend::render(const Stage& stage) {
    // Measured again each frame, so drawing uses the renderer's current size even if no resize
    // event has been handled.
    updateView();
    stage_->draw(stage.rootNode(), view_.affine());
    if (capture_) {
        FramePixels f;
        f.width = view_.pixelWidth;
        f.height = view_.pixelHeight;
        f.rgba.resize(static_cast<size_t>(f.width) * f.height * 4);
        // Must come before SDL_RenderPresent, after which the back buffer's contents are no longer
        // defined. If the read fails, lastFrame_ keeps the previous capture.
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, f.rgba.data(),
                                 f.width * 4) == 0)
            lastFrame_ = std::move(f);
        else
            log(std::string("cannot read the frame: ") + SDL_GetError());
    }
    SDL_RenderPresent(renderer_);
}

// The content size stays constant while the actual size follows the window: 360 x 640 content in
// 1000 x 1280 pixels has scale 2 and an actual area of 500 x 640.
ScreenInfo SdlBackend::screen() {
    Size actual = view_.actualContent();
    return {content_.width, content_.height, actual.width, actual.height, 0, {}};
}

SystemInfo SdlBackend::systemInfo() {
    std::string p = SDL_GetPlatform();
    // Any platform not listed is reported as "linux".
    std::string name = p == "Android"    ? "android"
                       : p == "iOS"      ? "ios"
                       : p == "Mac OS X" ? "macos"
                       : p == "Windows"  ? "win32"
                                         : "linux";
    // A desktop window stands in for the phone the way the engine's simulator does (no
    // on-screen keyboard to make room for).
    bool phone = name == "android" || name == "ios";
    return {name, phone ? "device" : "simulator"};
}

double SdlBackend::measureTextWidth(const TextStyle& style, std::string_view text) {
    return fonts_->measure(style.font, style.fontSize, text, view_.scale);
}

double SdlBackend::lineHeight(const TextStyle& style) {
    return fonts_->lineHeight(style.font, style.fontSize, view_.scale);
}

std::optional<Size> SdlBackend::imageSize(const std::string& file) {
    return stage_->imageSize(file);
}

bool SdlBackend::audioOpen() const {
    return mixer_->isOpen();
}

int SdlBackend::loadSound(const std::string& file) {
    return mixer_->load(file);
}

void SdlBackend::playSound(int soundId, int channel, int loops) {
    // The mixer's result is dropped, so a play with the -1 of a failed load, or with a channel out
    // of range, is simply silent.
    mixer_->play(soundId, channel, loops);
}

void SdlBackend::stopChannel(int channel) {
    mixer_->stop(channel);
}

bool SdlBackend::channelBusy(int channel) {
    return mixer_->busy(channel);
}

void SdlBackend::setMasterVolume(double volume) {
    mixer_->setVolume(volume);
}

void SdlBackend::setAmbientMix(bool ambient) {
    mixer_->setAmbient(ambient);
}

bool SdlBackend::openURL(const std::string& url) {
    // An empty address is refused without a log line; a failure in SDL is logged with its reason.
    if (url.empty()) return false;
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log("cannot open " + url + ": " + SDL_GetError());
    return false;
}

void SdlBackend::startTextInput() {
    SDL_StartTextInput();
}

void SdlBackend::stopTextInput() {
    SDL_StopTextInput();
}

void SdlBackend::console(std::string_view line) {
    // A string_view need not end in a null character, so the length is passed to the format
    // explicitly.
    if (options_.echoConsole)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void SdlBackend::unhandledKey(const RawKey& key) {
    // The phone's back key, when nothing takes it, leaves the app as the system would.
    if (key.keyName == "back" && key.phase == KeyPhase::up && systemInfo().platform == "android")
        pending_.push_back(RawQuit{});
}

}  // namespace tarvenon::platform::sdl

// The SDL renderer draws every display kind where and how the display list says, at any
// window size: a scene of known shapes and test pictures is rendered offscreen, saved as a
// PNG, read back and checked at known points.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/effects.h"
#include "platform/sdl/sdlfonts.h"
#include "sdlfixture.h"

namespace tarvenon::platform::sdl {
namespace {

namespace fs = std::filesystem;
using testing::generatedAssets;
using testing::SdlPlatform;
using testing::TempFolder;

constexpr Color kBackground{0.2f, 0.2f, 0.2f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 1, 0, 1};
constexpr Color kCyan{0, 1, 1, 1};
constexpr Color kOrange{1, 0.5f, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBlack{0, 0, 0, 1};
// Each channel is 0.5 x 1 + 0.5 x 0.2 = 0.6. It differs by 0.4 from both white and the background,
// so near() cannot mistake a missing or an ignored alpha for a right one.
constexpr Color kHalfWhite{0.6f, 0.6f, 0.6f, 1};  // white at alpha 0.5 over the background

// Test pictures of known colours, in an asset folder of their own (fonts linked from the
// generated folder).
void writePng(const fs::path& file, int w, int h, auto colourAt) {
    // RGBA32 names a byte order, not a packed integer, so bytes 0 to 3 of a pixel are red, green,
    // blue and alpha on any machine.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The ASSERT macros return from the function they stand in, which must be void; a failure here
    // is recorded, but the calling constructor goes on.
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = colourAt(x, y);
            // Rows are stepped by the surface's pitch, because SDL may pad a row beyond w * 4
            // bytes.
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(c.r * 255);
            p[1] = static_cast<Uint8>(c.g * 255);
            p[2] = static_cast<Uint8>(c.b * 255);
            p[3] = static_cast<Uint8>(c.a * 255);
        }
    // The pictures lie in a "test" subfolder that the first call has to make; later calls find it
    // there, which is not an error.
    fs::create_directories(file.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// An asset root made for one test, holding pictures whose colours are plain enough to predict
// every probe taken from them.
struct TestAssets {
    TempFolder folder{"tarvenon-sdl-assets-"};
    TestAssets() {
        fs::path a = folder.path;
        // Pure white, so that a tint shows as the tint's own colour and a fade depends on nothing
        // but the alpha.
        writePng(a / "test/white.png", 8, 8, [](int, int) { return kWhite; });
        // Quadrants: white, black / black, white.
        writePng(a / "test/checker.png", 4, 4,
                 [](int x, int y) { return (x < 2) == (y < 2) ? kWhite : kBlack; });
        // Three 20 x 20 frames: red, green, blue.
        writePng(a / "test/sheet.png", 60, 20, [](int x, int) {
            // Columns 0 to 19 are red, 20 to 39 green and 40 to 59 blue. The probes expect green
            // for frame 2 and blue for frame 3, so frames count from 1.
            return x < 20 ? kRed : x < 40 ? kGreen : kBlue;
        });
        fs::path fonts = generatedAssets() / "fonts";
        std::error_code ec;
        // The error_code overloads do not throw. Without a generated fonts folder the link is just
        // left out, which buildScene can bear because it draws no text.
        if (fs::is_directory(fonts, ec)) fs::create_directory_symlink(fonts, a / "fonts", ec);
    }
};

// One point to read back: the label goes into the failure message, and the colour is compared
// through near().
struct Probe {
    const char* what;
    double x, y;  // content units
    Color expected;
};

// Every display kind at a known place. Points are in content units of a 360 x 640 area.
const std::vector<Probe> kProbes = {
    {"rect", 50, 50, kRed},
    {"rounded rect middle", 130, 50, kGreen},
    {"rounded rect's cut corner", 103, 23, kBackground},
    {"circle middle", 210, 50, kBlue},
    {"outside the circle, inside its box", 186, 26, kBackground},
    {"line", 295, 50, kYellow},
    {"beside the line", 295, 60, kBackground},
    {"concave polygon, left arm", 30, 140, kCyan},
    {"concave polygon, foot", 50, 160, kCyan},
    {"concave polygon's notch", 50, 122, kBackground},
    {"tinted image", 50, 230, kGreen},
    {"image at half alpha", 130, 230, kHalfWhite},
    {"image fill, top left", 200, 210, kWhite},
    {"image fill, top right", 240, 210, kBlack},
    {"image fill, bottom left", 200, 250, kBlack},
    {"image sheet frame 2", 310, 230, kGreen},
    {"sheet frame fill, frame 3", 310, 300, kBlue},
    {"clipped child inside its container", 50, 330, kOrange},
    {"clipped child, right of the container", 90, 330, kBackground},
    {"clipped child, below the container", 50, 370, kBackground},
    {"vignette middle", 160, 340, kWhite},
    {"ripple circle", 255, 340, kWhite},
    {"ripple circle, near its edge", 270, 340, kWhite},
    {"outside the ripple circle", 281, 340, kBackground},
    {"far side of the rippled shape", 305, 340, kBackground},
    {"rotated group", 95, 475, kRed},
    {"beside the rotated group's rect", 95, 445, kBackground},
    {"group at half alpha", 200, 460, kHalfWhite},
    {"group scaled 2 x horizontally", 318, 460, kBlue},
    {"past the scaled rect", 326, 460, kBackground},
    {"stroke", 51, 560, kYellow},
    {"inside a stroked rect without fill", 80, 560, kBackground},
    {"invisible object", 200, 560, kBackground},
};

// Positions are the middles of the shapes and later calls draw over earlier ones, so the
// background has to come first. A shape moved or resized here needs its rows in kProbes changed
// with it.
void buildScene(Platform& p) {
    auto& d = p.display;
    auto root = d.newGroup(p.stage.sceneLayer());
    // Spans x -820 to 1180 and y -680 to 1320, far beyond the 360 x 640 area, so that a wider or
    // taller window still shows background around the scene.
    auto bg = d.newRect(root, 180, 320, 2000, 2000);
    bg.setFillColor(kBackground);

    d.newRect(root, 50, 50, 60, 60).setFillColor(kRed);
    // The box starts at (100, 20) and the corner's arc is centred at (120, 40). The probe at (103,
    // 23) is about 24 from that centre, more than the radius of 20, so it must show background.
    d.newRoundedRect(root, 130, 50, 60, 60, 20).setFillColor(kGreen);
    // The probe at (186, 26) is about 34 from the middle: outside the radius of 30, yet inside the
    // box that starts at (180, 20). A circle drawn as its box would fail there.
    d.newCircle(root, 210, 50, 30).setFillColor(kBlue);
    auto line = d.newLine(root, 250, 50, 340, 50);
    line.setStrokeColor(kYellow);
    // The line covers y 46 to 54, so the probe at y 60 is clear of it.
    line.setStrokeWidth(8);

    // A "U": two arms and a foot around a notch at the top.
    d.newPolygon(root, 50, 140,
                 {-30, -30, -10, -30, -10, 10, 10, 10, 10, -30, 30, -30, 30, 30, -30, 30})
        .setFillColor(kCyan);

    auto tinted = d.newImageRect(root, "test/white.png", 60, 60);
    tinted.setPosition(50, 230);
    tinted.setFillColor(kGreen);
    auto faded = d.newImageRect(root, "test/white.png", 60, 60);
    faded.setPosition(130, 230);
    faded.setAlpha(0.5);
    // The square spans (180, 190) to (260, 270), each quadrant being 40 units wide. The probes sit
    // in the middle of quadrants, away from the borders where scaling may blend black and white.
    d.newRect(root, 220, 230, 80, 80).setFillImage("test/checker.png");
    auto sheet = d.newImageSheet("test/sheet.png", 20, 20, 3);
    auto frame = d.newImageRect(root, sheet, 2, 40, 40);
    frame.setPosition(310, 230);
    // Takes the frame through a fill on a plain rect, where the object above is an image rect made
    // from the sheet; the two ways are probed separately.
    Paint sheetFill{Paint::Type::sheetFrame, kWhite, {}, sheet, 3, {}, {}};
    d.newRect(root, 310, 300, 40, 40).setFill(sheetFill);

    auto box = d.newContainer(root, 60, 60);
    box.setPosition(50, 330);
    // The child would reach from (-50, 230) to (150, 430), but the container spans (20, 300) to
    // (80, 360). The probes at (90, 330) and (50, 370) lie on the child and outside the container,
    // so they fail if clipping is lost.
    d.newRect(box, 0, 0, 200, 200).setFillColor(kOrange);

    auto vignette = d.newRect(root, 160, 340, 100, 100);
    vignette.setFillColor(kWhite);
    vignette.setFillEffect(effects::kVignetteMask);
    vignette.setFillEffectParam(effects::kInnerRadius, 0.1);
    vignette.setFillEffectParam(effects::kOuterRadius, 0.45);

    // Circle centred 25 left of the middle, radius 0.5 x 0.4 x 100 = 20.
    auto ripple = d.newRect(root, 280, 340, 100, 100);
    ripple.setFillColor(kWhite);
    ripple.setFillEffect(effects::kRippleMask);
    ripple.setFillEffectParam(effects::kRippleWidth, 100);
    ripple.setFillEffectParam(effects::kRippleHeight, 100);
    // A positive X moves the circle to the left: its middle is at 280 - 25 = 255 and it spans 235
    // to 275. With the sign turned round it would be centred at 305, which is why that point is
    // probed for background.
    ripple.setFillEffectParam(effects::kRippleX, 25);
    ripple.setFillEffectParam(effects::kRippleY, 0);
    ripple.setFillEffectParam(effects::kRippleRadius, 0.4);

    auto turned = d.newGroup(root);
    turned.setPosition(80, 460);
    // With y pointing down, a positive angle turns clockwise. The probe at (95, 475) is 15 right
    // and 15 down of the pivot, on the bar; (95, 445) is 15 up instead and would be hit by a turn
    // the other way.
    turned.setRotation(45);
    d.newRect(turned, 0, 0, 60, 10).setFillColor(kRed);
    auto half = d.newGroup(root);
    // The alpha is set on the group and not on the rect, so the probe shows that children take it
    // over from their parent.
    half.setAlpha(0.5);
    d.newRect(half, 200, 460, 40, 40).setFillColor(kWhite);
    auto wide = d.newGroup(root);
    wide.setPosition(300, 460);
    // The rect's half width grows from 10 to 20, so it spans 280 to 320. The probe at 318 is
    // missed without the scale, and the one at 326 is hit if the scale is too large.
    wide.setScale(2, 1);
    d.newRect(wide, 0, 0, 20, 20).setFillColor(kBlue);

    auto outline = d.newRect(root, 80, 560, 60, 40);
    // With no fill at all the inside must let the background through, while the stroke along the
    // left edge at x 50 still shows at the probe at 51.
    outline.setFill(Paint{Paint::Type::none, {}, {}, {}, 1, {}, {}});
    outline.setStrokeColor(kYellow);
    outline.setStrokeWidth(4);
    auto hidden = d.newRect(root, 200, 560, 40, 40);
    hidden.setFillColor(kRed);
    hidden.setVisible(false);
}

// Compares each channel on its own and leaves alpha out. The default tolerance takes up 8-bit
// rounding and slight blending, yet is far smaller than the gaps between the colours used here.
bool near(Color a, Color b, double tolerance = 0.1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", c.r, c.g, c.b);
    return buf;
}

// The PNG as written, read back.
FramePixels readPng(const fs::path& file) {
    FramePixels f;
    SDL_Surface* raw = IMG_Load(file.c_str());
    // An unreadable file returns f with no pixels filled in, so a caller has to check the width
    // and height before reading a point.
    if (!raw) return f;
    // SDL_image may load a PNG in another pixel layout; converting gives the four bytes per pixel
    // that the copy below counts on. The result is a new surface, so both have to be freed.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return f;
    f.width = s->w;
    f.height = s->h;
    f.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    // Copied row by row because the surface's rows may be padded, while f.rgba holds them without
    // gaps.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&f.rgba[static_cast<size_t>(y) * s->w * 4],
                    static_cast<Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return f;
}

struct WindowCase {
    int width, height;             // at launch
    int resizeW = 0, resizeH = 0;  // then resized to this (0: not)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in WindowCase's namespace;
// otherwise failures print the parameter as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
    if (c.resizeW) *os << " resized to " << c.resizeW << "x" << c.resizeH;
}

class RenderTest : public ::testing::TestWithParam<WindowCase> {};

// Builds the scene, draws it once at the launch size, resizes if asked, then captures and
// compares. The checks go through the written PNG, so saving is tested along with drawing.
TEST_P(RenderTest, EveryDisplayKindLandsWhereTheDisplayListPutsIt) {
    // Declared before the platform and so destroyed after it: the folder object outlives the
    // platform that reads from it.
    TestAssets assets;
    WindowCase wc = GetParam();
    SdlPlatform sp(wc.width, wc.height, assets.folder.path);
    // Laid out for 360 x 640 at every window size below; wider windows show more around it.
    ScreenInfo s = sp.backend->screen();
    // The probes are in units of this area; with another content size they would all point at the
    // wrong places, so the test stops here.
    ASSERT_DOUBLE_EQ(s.contentWidth, 360);
    ASSERT_DOUBLE_EQ(s.contentHeight, 640);
    buildScene(*sp.p);
    sp.p->frame();
    int w = wc.width, h = wc.height;
    if (wc.resizeW) {
        w = wc.resizeW;
        h = wc.resizeH;
        SDL_SetWindowSize(sp.backend->window(), w, h);
    }
    // Capturing starts after the resize, so the frame examined below is one drawn at the final
    // size.
    sp.backend->setCaptureFrames(true);
    sp.p->frames(2);
    ASSERT_TRUE(sp.backend->lastFrame());

    // Named after the final size, which differs in all four cases, so no case writes over
    // another's picture.
    std::string name = "sdl_render_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    ASSERT_TRUE(sp.backend->lastFrame()->savePng(name));
    FramePixels png = readPng(name);
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    if (wc.resizeW) {
        // The layout stays; the window shows more of the scene around it.
        ScreenInfo after = sp.backend->screen();
        EXPECT_DOUBLE_EQ(after.contentWidth, 360);
        // The smaller ratio makes the whole content area fit. For 900 x 640 it is min(2.5, 1) = 1,
        // so 900 x 640 units are visible; for 360 x 1000 it is min(1, 1.5625) = 1, giving 360 x
        // 1000.
        double scale = std::min(w / 360.0, h / 640.0);
        EXPECT_DOUBLE_EQ(after.actualContentWidth, w / scale);
        EXPECT_DOUBLE_EQ(after.actualContentHeight, h / scale);
    }

    // Read after the resize, since the mapping from content units to pixels depends on the window.
    // At 720 x 1280, for example, (50, 50) becomes pixel (100, 100).
    const ContentView& v = sp.backend->view();
    for (const Probe& probe : kProbes) {
        Point px = v.toPixel(probe.x, probe.y);
        Color got = png.at(static_cast<int>(px.x), static_cast<int>(px.y));
        // EXPECT rather than ASSERT, so one run lists all the wrong points.
        EXPECT_TRUE(near(got, probe.expected))
            << probe.what << " at (" << probe.x << ", " << probe.y << "): got " << describe(got)
            << ", want " << describe(probe.expected);
    }
    // The vignette fades toward its edge.
    Point edge = v.toPixel(200, 340);
    // The point is 40 units from the middle of a 100-unit square, close to its edge at 210.
    // Background alone reads 0.2 and full white 1, so below 0.4 little of the white may be left.
    EXPECT_LT(png.at(static_cast<int>(edge.x), static_cast<int>(edge.y)).r, 0.4);
}

// Covers the content area at scale 1 and 2, then a resize to a wider window and one to a taller
// window that also halves the scale.
INSTANTIATE_TEST_SUITE_P(WindowSizes, RenderTest,
                         ::testing::Values(WindowCase{360, 640}, WindowCase{720, 1280},
                                           WindowCase{360, 640, 900, 640},
                                           WindowCase{720, 1280, 360, 1000}),
                         [](const auto& info) {
                             const WindowCase& c = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, for example "360x640_to_900x640".
                             std::string n =
                                 std::to_string(c.width) + "x" + std::to_string(c.height);
                             if (c.resizeW)
                                 n += "_to_" + std::to_string(c.resizeW) + "x" +
                                      std::to_string(c.resizeH);
                             return n;
                         });

// Rows of the frame that hold ink (pixels far from the background) between x0 and x1.
struct Ink {
    // The starting values lie beyond any column, so the first ink pixel replaces both; right stays
    // at -1 when none is found.
    int left = 1 << 30, right = -1;
    bool any() const { return right >= 0; }
};
// Returns the outermost ink columns, both inclusive, while x1 and y1 themselves are not scanned.
// Ink means red above 0.6, so this suits light text on a dark ground and passes over faint
// smoothed edges.
Ink inkIn(const FramePixels& f, int x0, int x1, int y0, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (f.at(x, y).r > 0.6) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

TEST(RenderText, WrapsAlignsAndDrawsUtf8WithinItsMeasuredBox) {
    SdlPlatform sp;
    auto& d = sp.p->display;
    auto bg = d.newRect(sp.p->stage.sceneLayer(), 180, 320, 400, 700);
    bg.setFillColor(kBlack);
    TextOptions right{.text = "Échec au roi, déjà pris: the king is gone",
                      .x = 180,
                      .y = 100,
                      .width = 160,
                      .font = "fonts/Roboto-Regular.ttf",
                      .fontSize = 18,
                      .align = TextAlign::right};
    auto wrapped = d.newText(sp.p->stage.sceneLayer(), right);
    // The same words, font and width at 200 units lower, so the lines break alike and each can be
    // compared at a fixed offset.
    TextOptions left = right;
    left.y = 300;
    left.align = TextAlign::left;
    auto leftText = d.newText(sp.p->stage.sceneLayer(), left);
    TextOptions single{
        .text = "Tarvenon", .x = 180, .y = 500, .font = "fonts/BLKCHCRY.TTF", .fontSize = 32};
    auto title = d.newText(sp.p->stage.sceneLayer(), single);
    // A character the font lacks comes from a wider face rather than as an empty box.
    TextOptions symbol{
        .text = "♔", .x = 330, .y = 600, .font = "fonts/Roboto-Regular.ttf", .fontSize = 30};
    auto king = d.newText(sp.p->stage.sceneLayer(), symbol);

    auto lines = wrapped.textLines();
    ASSERT_GE(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_LE(d.measureText(right.font, right.fontSize, l), 160.5) << l;
    // Without a wrapping width, the text is as wide as its single measured line.
    EXPECT_NEAR(title.width(), d.measureText(single.font, single.fontSize, "Tarvenon"), 1e-9);
    EXPECT_GT(title.width(), 80);
    // Twice the text, twice the width (UTF-8 counted by glyph, not by byte).
    double one = d.measureText(right.font, 18, "é");
    EXPECT_GT(one, 0);
    EXPECT_NEAR(d.measureText(right.font, 18, "éé"), 2 * one, 1.0);

    sp.backend->setCaptureFrames(true);
    sp.p->frame();
    const FramePixels& f = *sp.backend->lastFrame();
    ASSERT_TRUE(f.savePng("sdl_render_text.png"));
    // Takes the lines to share the box's height evenly, which lets each be scanned alone.
    double lineH = wrapped.height() / static_cast<double>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The box is centred on y 100. With three lines of 21 units it would start at 100 - 31.5 =
        // 68.5, and the second line's scan at 89. Units serve directly as pixels here, which holds
        // only at scale 1 without margins.
        int y0 = static_cast<int>(100 - wrapped.height() / 2 + i * lineH);
        int y1 = static_cast<int>(y0 + lineH);
        // Scans 10 pixels past the box on both sides, so text sticking out is caught as well as
        // text falling short.
        Ink r = inkIn(f, 90, 270, y0, y1);
        ASSERT_TRUE(r.any());
        // Flush right against the box edge at x 260 (the box spans 100..260).
        EXPECT_GE(r.right, 254);
        EXPECT_LE(r.right, 261);
        int ly0 = y0 + 200, ly1 = y1 + 200;
        Ink l = inkIn(f, 90, 270, ly0, ly1);
        ASSERT_TRUE(l.any());
        EXPECT_GE(l.left, 99);  // flush left against the box edge at x 100
        EXPECT_LE(l.left, 104);
    }
    // Nothing outside the boxes.
    EXPECT_FALSE(inkIn(f, 0, 90, 0, 640).any());
    Ink k = inkIn(f, 300, 360, 580, 620);
    ASSERT_TRUE(k.any());
    // The tolerance allows for the glyph's ink being narrower than the width it is measured by.
    EXPECT_NEAR(k.right - k.left, king.width(), 8);
    // A cache of the test's own, asked for the same font and size with two different texts: the
    // face returned has to depend on the characters to be drawn.
    FontCache fonts(generatedAssets(), [](const std::string&) {});
    TTF_Font* body = fonts.fontFor(symbol.font, 30, "a");
    TTF_Font* wide = fonts.fontFor(symbol.font, 30, "♔");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide, body);
    // 0x2654 is the code point of the king symbol requested above.
    EXPECT_TRUE(TTF_GlyphIsProvided32(wide, 0x2654));
    Ink t = inkIn(f, 0, 360, 480, 520);
    ASSERT_TRUE(t.any());
    EXPECT_NEAR((t.left + t.right) / 2.0, 180, 4);  // anchored at its middle
    EXPECT_NEAR(t.right - t.left, title.width(), 6);
}

TEST(RenderImages, MissingFilesMakeNoObjectAndTheFrameStillDraws) {
    SdlPlatform sp;
    EXPECT_FALSE(
        sp.p->display.newImageRect(sp.p->stage.sceneLayer(), "images/nothere.png", 10, 10));
    EXPECT_FALSE(sp.backend->imageSize("images/nothere.png"));
    // A picture that does exist, so that the empty result above cannot come from imageSize failing
    // for every name.
    auto size = sp.backend->imageSize("images/switch.png");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 200);
    EXPECT_EQ(size->height, 100);
    sp.p->display.newRect(sp.p->stage.sceneLayer(), 50, 50, 20, 20).setFillImage("images/gone.png");
    sp.backend->setCaptureFrames(true);
    sp.p->frame();
    ASSERT_TRUE(sp.backend->lastFrame());
    // A fill whose picture is missing shows up (magenta) instead of vanishing.
    EXPECT_TRUE(near(sp.backend->lastFrame()->at(50, 50), Color{1, 0, 1, 1}));
}

// Shapes with nothing to draw, and objects that draw nothing, leave the frame alone.
TEST(RenderImages, DegenerateObjectsDrawNothingAndBreakNothing) {
    SdlPlatform sp;
    auto& d = sp.p->display;
    auto layer = sp.p->stage.sceneLayer();
    d.newRect(layer, 180, 320, 400, 700).setFillColor(kBackground);
    d.newRect(layer, 10, 10, 0, 0).setFillColor(kRed);
    d.newCircle(layer, 50, 10, 0).setFillColor(kRed);
    auto dot = d.newLine(layer, 70, 10, 70, 10);
    dot.setStrokeWidth(4);
    d.newPolygon(layer, 90, 10, {0, 0, 10, 0}).setFillColor(kRed);
    d.newPolygon(layer, 110, 10, {0, 0, 10, 0, 20, 0}).setFillColor(kRed);  // collinear
    d.newText(layer, {.text = "", .x = 130, .y = 10});
    d.newText(layer, {.text = "\n\n", .x = 150, .y = 10, .fontSize = 0});
    // The child is 50 units wide, but a container without extent has to clip all of it.
    auto empty = d.newContainer(layer, 0, 0);
    d.newRect(empty, 0, 0, 50, 50).setFillColor(kRed);
    auto clear = d.newRect(layer, 200, 10, 20, 20);
    clear.setFillColor(kRed);
    clear.setAlpha(0);
    auto flat = d.newRect(layer, 240, 10, 20, 20);
    flat.setFillColor(kRed);
    // A zero scale leaves the shape no width and its transform without an inverse.
    flat.setScale(0, 1);
    auto ripple = d.newRect(layer, 280, 10, 20, 20);
    ripple.setFillEffect(effects::kRippleMask);  // circleRadius 0: nothing
    sp.backend->setCaptureFrames(true);
    sp.p->frame();
    const FramePixels& f = *sp.backend->lastFrame();
    // The objects lie along y 10 and the largest reaches 25 from its middle, so 40 rows take them
    // all in. The tolerance of 0.02 is about 5 steps of 255, tight enough for faint traces, and
    // ASSERT stops at the first bad pixel.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 360; ++x)
            ASSERT_TRUE(near(f.at(x, y), kBackground, 0.02)) << x << ", " << y;
}

TEST(RenderGame, GeneratedBoardAndPiecesFillTheirSquares) {
    SdlPlatform sp;
    auto& d = sp.p->display;
    auto board = d.newImageRect(sp.p->stage.sceneLayer(),
                                "images/chessboards/default/chessboard.png", 320, 320);
    board.setPosition(180, 320);
    auto king =
        d.newImageRect(sp.p->stage.sceneLayer(), "images/piecesets/default/blackKing.png", 40, 40);
    // The board spans (20, 160) to (340, 480) in squares of 40, so this is (40, 180), the middle
    // of the first square.
    king.setPosition(180 - 160 + 20, 320 - 160 + 20);  // the top-left square
    sp.backend->setCaptureFrames(true);
    sp.p->frame();
    const FramePixels& f = *sp.backend->lastFrame();
    ASSERT_TRUE(f.savePng("sdl_render_board.png"));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < f.height; y += 3)
        for (int x = 0; x < f.width; x += 3) {
            Color c = f.at(x, y);
            // Keeps 5 bits per channel, 0 to 31, packed into one number, so that tiny differences
            // in shade do not count as separate colours.
            colours.insert((std::uint32_t(c.r * 31) << 10) | (std::uint32_t(c.g * 31) << 5) |
                           std::uint32_t(c.b * 31));
        }
    EXPECT_GT(colours.size(), 20u);  // a picture, not a flat fill
    // Two neighbouring squares differ (away from the king).
    Color a = f.at(180 - 160 + 20 + 40 * 3, 320 - 160 + 20 + 40 * 4);
    // The points are (160, 340) and (200, 340), the middles of the fourth and fifth squares in the
    // fifth row.
    Color b = f.at(180 - 160 + 20 + 40 * 4, 320 - 160 + 20 + 40 * 4);
    EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.2);
    // The king's body (drawn dark) covers its square's middle-low part.
    Color body = f.at(40, 160 + 30);
    // The point is 10 below the middle of the king's square; the three channels together could
    // reach 3.
    EXPECT_LT(body.r + body.g + body.b, 1.0);
}

}  // namespace
}  // namespace tarvenon::platform::sdl

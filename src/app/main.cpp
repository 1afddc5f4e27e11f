// build/bin/tarvenon [--documents DIR] [--size WxH] [--frames N --screenshot FILE]
//
// Opens the game window on the SDL backend and runs the frame loop until the window closes
// (or, with --frames, for N frames, saving the last one as a PNG).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/app.h"
#include "platform/sdl/sdlbackend.h"

namespace {

namespace fs = std::filesystem;
namespace pf = tarvenon::platform;

struct LaunchOptions {
    fs::path documents{};
    int width = 0;
    int height = 0;
    int frames = 0;  // 0: until the window closes
    fs::path screenshot{};
};

const char* const kUsage =
    "usage: tarvenon [--documents DIR] [--size WxH] [--frames N --screenshot FILE]\n";

// Parses the command line; nullopt (after a message) when it makes no sense.
std::optional<LaunchOptions> parseOptions(int argc, char** argv) {
    LaunchOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--documents" && (v = value())) {
            o.documents = *v;
        } else if (a == "--size" && (v = value())) {
            int w = 0, h = 0;
            char extra = 0;
            if (std::sscanf(v->c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 100 || h < 100 ||
                w > 8192 || h > 8192) {
                std::fprintf(stderr, "tarvenon: --size wants WxH (100 to 8192), not %s\n",
                             v->c_str());
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--frames" && (v = value())) {
            char* end = nullptr;
            long n = std::strtol(v->c_str(), &end, 10);
            if (*end != 0 || n < 1 || n > 1000000) {
                std::fprintf(stderr, "tarvenon: --frames wants a count from 1, not %s\n",
                             v->c_str());
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--screenshot" && (v = value())) {
            o.screenshot = *v;
        } else {
            std::fprintf(stderr, "tarvenon: unknown or incomplete option %s\n%s", a.c_str(),
                         kUsage);
            return std::nullopt;
        }
    }
    if (!o.screenshot.empty() && o.frames == 0) {
        std::fprintf(stderr, "tarvenon: --screenshot needs --frames N\n");
        return std::nullopt;
    }
    return o;
}

// The generated assets: TARVENON_ASSETS, else the build's folder beside bin/, else an
// "assets" folder next to the executable (an installed copy).
fs::path findAssets() {
    if (const char* env = std::getenv("TARVENON_ASSETS"); env && *env) return env;
    fs::path base;
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    std::error_code ec;
    for (fs::path candidate : {base / ".." / "assets", base / "assets"})
        if (fs::is_regular_file(candidate / "manifest.json", ec))
            return candidate.lexically_normal();
    return base / "assets";
}

// Shown until the start-up sequence exists: the board with the pieces in their start
// squares (drag them about), a title and a line of text, on the wooden backdrop.
class DemonstrationScene : public pf::Scene {
  public:
    explicit DemonstrationScene(pf::Platform& p) : p_(p) {}

    void create(pf::SceneEvent&) override {
        pf::ScreenInfo s = p_.backend().screen();
        double cx = s.contentWidth / 2, cy = s.contentHeight / 2;
        auto& d = p_.display;
        auto back = d.newRect(view(), cx, cy, s.actualContentWidth, s.actualContentHeight);
        back.setFillImage("images/wood.jpg");
        back.setFillColor(0.75f, 0.75f, 0.75f);

        auto title = d.newText(view(), {.text = "Tarvenon",
                                        .x = cx,
                                        .y = cy - s.contentHeight * 0.36,
                                        .font = "fonts/BLKCHCRY.TTF",
                                        .fontSize = 44,
                                        .align = pf::TextAlign::center});
        title.setFillColor(1, 0.95f, 0.85f);

        double side = std::min(s.contentWidth - 20, s.contentHeight * 0.6);
        double square = side / 8;
        auto board =
            d.newImageRect(view(), "images/chessboards/default/chessboard.png", side, side);
        board.setPosition(cx, cy);
        const char* order[] = {"Rook", "Knight", "Bishop", "Queen",
                               "King", "Bishop", "Knight", "Rook"};
        for (int col = 0; col < 8; ++col) {
            double x = cx - side / 2 + (col + 0.5) * square;
            addPiece(std::string("black") + order[col], x, cy - side / 2 + 0.5 * square, square);
            addPiece("blackPawn", x, cy - side / 2 + 1.5 * square, square);
            addPiece("whitePawn", x, cy + side / 2 - 1.5 * square, square);
            addPiece(std::string("white") + order[col], x, cy + side / 2 - 0.5 * square, square);
        }

        auto note = d.newText(view(), {.text = "Real-time chess: no turns, only cool-downs. "
                                               "Drag a piece to try the window.",
                                       .x = cx,
                                       .y = cy + side / 2 + 44,
                                       .width = s.contentWidth - 40,
                                       .font = "fonts/Roboto-Regular.ttf",
                                       .fontSize = 15,
                                       .align = pf::TextAlign::center});
        note.setFillColor(1, 1, 1, 0.9f);
    }

  private:
    void addPiece(const std::string& name, double x, double y, double size) {
        auto piece = p_.display.newImageRect(view(), "images/piecesets/default/" + name + ".png",
                                             size, size);
        piece.setPosition(x, y);
        pf::Platform* p = &p_;
        piece.setTouchListener([p, piece](const pf::TouchEvent& e) mutable {
            if (e.phase == pf::TouchPhase::began) {
                piece.toFront();
                p->input.setFocus(piece, e.id);
                piece.setScale(1.2, 1.2);
            } else if (e.phase == pf::TouchPhase::moved) {
                piece.setPosition(e.x, e.y);
            } else {
                p->input.setFocus({}, e.id);
                piece.setScale(1, 1);
            }
            return true;
        });
    }

    pf::Platform& p_;
};

// What the app shows once the platform stands. The start-up sequence takes this place.
void enterGame(tarvenon::App& app) {
    pf::Platform& p = *app.platform;
    p.composer.registerScene("demonstration",
                             [&p] { return std::make_unique<DemonstrationScene>(p); });
    p.composer.gotoScene("demonstration");
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parseOptions(argc, argv);
    if (!options) return 2;
    try {
        pf::sdl::SdlOptions so;
        so.assets = findAssets();
        so.documents = options->documents;
        so.windowWidth = options->width;
        so.windowHeight = options->height;
        auto backend = std::make_unique<pf::sdl::SdlBackend>(so);
        pf::sdl::SdlBackend& sdl = *backend;
        tarvenon::App app(std::move(backend));
        enterGame(app);

        pf::Platform& p = *app.platform;
        if (options->frames == 0) {
            p.run();
            return 0;
        }
        for (int i = 0; i < options->frames && !p.quitRequested(); ++i) {
            if (i == options->frames - 1 && !options->screenshot.empty())
                sdl.setCaptureFrames(true);
            p.frame();
        }
        if (!options->screenshot.empty()) {
            if (!sdl.lastFrame() || !sdl.lastFrame()->savePng(options->screenshot)) {
                std::fprintf(stderr, "tarvenon: cannot write %s\n",
                             options->screenshot.string().c_str());
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvenon: %s\n", e.what());
        return 1;
    }
}

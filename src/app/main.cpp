// build/bin/tarvenon [--documents DIR] [--server URL] [--size WxH]
//                    [--frames N --screenshot FILE]
//
// Opens the game window on the SDL backend and runs the frame loop until the window closes
// (or, with --frames, for N frames, saving the last one as a PNG). --server names our server
// (ws://HOST:PORT or wss://HOST:PORT), else TARVENON_SERVER, else ws://127.0.0.1:47800.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/startup.h"
#include "platform/sdl/sdlbackend.h"
#include "scenes/registry.h"

namespace {

namespace fs = std::filesystem;
namespace pf = tarvenon::platform;

struct LaunchOptions {
    fs::path documents{};
    int width = 0;
    int height = 0;
    int frames = 0;  // 0: until the window closes
    fs::path screenshot{};
    std::optional<std::string> server{};
};

const char* const kUsage =
    "usage: tarvenon [--documents DIR] [--server URL] [--size WxH] [--frames N --screenshot "
    "FILE]\n"
    "  --server URL  our server, ws://HOST:PORT or wss://HOST:PORT (default: TARVENON_SERVER,\n"
    "                else ws://127.0.0.1:47800)\n";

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
        } else if (a == "--server" && (v = value())) {
            o.server = *v;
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
    const fs::path base = pf::sdl::executableFolder();
    std::error_code ec;
    for (fs::path candidate : {base / ".." / "assets", base / "assets"})
        if (fs::is_regular_file(candidate / "manifest.json", ec))
            return candidate.lexically_normal();
    return base / "assets";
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
        // The full app: start-up -> loading -> menu, from which games start.
        tarvenon::scenes::registerGameScenes(app.sceneContext());
        tarvenon::StartUpOptions start;
        start.server = options->server;
        tarvenon::startUp(app, start);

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

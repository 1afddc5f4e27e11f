#pragma once
// A started App on the real SDL backend (offscreen video, software renderer), in a 360 x 640
// window (or another size) with its own documents folder, and helpers to draw and read its frames.

#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "sdlfixture.h"

namespace tarvenon::testing {

struct SdlApp {
    platform::sdl::testing::TempFolder documents;
    platform::sdl::SdlBackend* backend = nullptr;
    std::unique_ptr<App> app;

    explicit SdlApp(const std::string& documentsPrefix = "tarvenon-sdl-spine-", int width = 360,
                    int height = 640)
        : documents(documentsPrefix) {
        platform::sdl::testing::useHeadlessDrivers();
        auto b = std::make_unique<platform::sdl::SdlBackend>(
            platform::sdl::testing::testOptions(documents.path, width, height));
        backend = b.get();
        app = std::make_unique<App>(std::move(b));
        StartUpOptions so;
        so.env = [](const char*) { return std::optional<std::string>(); };
        startUp(*app, so);
    }
    platform::Platform& p() { return *app->platform; }
    // The frame after `ms` more milliseconds, drawn and saved.
    const platform::sdl::FramePixels& capture(double ms, const std::string& png) {
        p().runFor(ms);
        backend->setCaptureFrames(true);
        p().frame();
        backend->setCaptureFrames(false);
        EXPECT_TRUE(backend->lastFrame()->savePng(png));
        return *backend->lastFrame();
    }
    platform::Color pixelAt(const platform::sdl::FramePixels& f, double x, double y) {
        auto px = backend->view().toPixel(x, y);
        return f.at(static_cast<int>(px.x), static_cast<int>(px.y));
    }
};

}  // namespace tarvenon::testing

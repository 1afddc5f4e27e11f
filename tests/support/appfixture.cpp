#include "appfixture.h"

#include <atomic>
#include <random>

namespace tarvenon::testing {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("tarvenon-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

AppFixture::AppFixture(platform::HeadlessOptions options)
    : owned(std::make_unique<App>(std::make_unique<platform::HeadlessBackend>(options))),
      app(*owned),
      hb(app.platform->backendAs<platform::HeadlessBackend>()),
      p(*app.platform) {}

void AppFixture::start(int frames, app::EnvLookup env) {
    StartUpOptions o;
    o.env = env ? env : [](const char*) { return std::optional<std::string>(); };
    o.seed = 7;
    startUp(app, o);
    p.frames(frames);
}

void AppFixture::tap(double x, double y, long id) {
    hb.touchBegan(x, y, id);
    p.frame();
    hb.touchEnded(x, y, id);
    p.frame();
}

bool AppFixture::consoleHas(const std::string& text) const {
    return consoleCount(text) > 0;
}

int AppFixture::consoleCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : app.platform->runtime.consoleLines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace tarvenon::testing

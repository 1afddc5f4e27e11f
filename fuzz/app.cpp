/*
 * Starts a fixture on the given or a fresh folder and registers the empty scene before calling
 * goIdle, which needs that name to be known.
 */
#include "app.h"

#include "support.h"

namespace tarvenon::fuzz {

namespace {

class IdleScene : public platform::Scene {};

}  // namespace

std::unique_ptr<testing::AppFixture> startApp(const std::filesystem::path& documents) {
    platform::HeadlessOptions options;
    options.documents = documents.empty() ? freshFolder() : documents;
    auto f = std::make_unique<testing::AppFixture>(options);
    f->start();
    f->p.composer.registerScene(kIdleScene, [] { return std::make_unique<IdleScene>(); });
    goIdle(f->app);
    return f;
}

void goIdle(App& app) {
    auto& composer = app.platform->composer;
    if (composer.currentSceneName() != kIdleScene) composer.gotoScene(kIdleScene);
    // Bounded at 100 frames, so a scene change that never finishes cannot hang the run.
    for (int i = 0; i < 100 && composer.isChanging(); ++i) app.platform->frame();
    app.platform->frame();
    app.platform->runtime.clearConsole();
}

}  // namespace tarvenon::fuzz

#include "scenes/loading.h"

#include <cmath>
#include <memory>
#include <utility>

#include "ai/enginebridge.h"
#include "app/app.h"
#include "app/startup.h"
#include "engine/position.h"
#include "platform/easing.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

constexpr double kStepDelayMs = 1;
constexpr double kBarMargin = 30;
constexpr double kBarHeight = 10;
constexpr double kFlickerMs = 100;
constexpr double kFlickerAlpha = 0.85;
constexpr double kMenuFadeMs = 500;

// The status text shown once a step is done; empty keeps the one before.
constexpr const char* kStatusAfter[kLoadingSteps] = {
    "Loading store",
    "",
    "Loading AI script",
    "Running device benchmark",
    "Extras",
    "Unlockables",
    "Leaderboards",
    "Cleaning old scenes if they exist",
    "Last touches",
    "Last touches",
};

LoadingScreen backendScreen(platform::Platform& p) {
    const platform::ScreenInfo s = p.backend().screen();
    const double marginX = (s.actualContentWidth - s.contentWidth) / 2;
    const double marginY = (s.actualContentHeight - s.contentHeight) / 2;
    return {s.contentWidth / 2, s.contentHeight / 2, -marginX, s.contentWidth + marginX,
            s.contentHeight + marginY};
}

}  // namespace

void loadEngineBridge(App& app) {
    if (app.dirovOziveBridge) return;
    platform::Runtime& runtime = app.platform->runtime;
    const auto processorSeconds = [&runtime] { return runtime.processorTime(); };
    app.engine = std::make_unique<engine::Engine>(engine::SearchClock{processorSeconds, {}},
                                                  engine::defaultRandomSource());
    app.dirovOziveBridge = std::make_unique<ai::EngineBridge>(
        *app.engine, app.chessboard, app.moves, app.gameModel,
        ai::BridgeHooks{processorSeconds,
                        [&runtime](const std::string& line) { runtime.print(line); }});
}

LoadingServices appLoadingServices(App& app) {
    LoadingServices s;
    App* a = &app;
    s.screen = [a] {
        return LoadingScreen{a->screenCX, a->screenCY, a->screenL, a->screenR, a->screenB};
    };
    if (!app.defaultGameFont.empty()) s.defaultGameFont = app.defaultGameFont;
    if (!app.readableTextGameFont.empty()) s.readableTextGameFont = app.readableTextGameFont;
    s.storedBenchmark = [a]() -> std::optional<int> {
        if (!a->gameSettings) return std::nullopt;
        return ai::readDeviceBenchmark(*a->gameSettings);
    };
    s.storeBenchmark = [a](int highest) {
        if (a->gameSettings) ai::storeDeviceBenchmark(*a->gameSettings, highest);
    };
    s.loadUnlockables = [a] {
        if (!a->unlockables) a->unlockables = std::make_unique<data::Unlockables>();
    };
    s.loadLeaderboardPaths = [a] {
        if (a->leaderboardPaths) return;
        a->leaderboardPaths = std::make_unique<data::LeaderboardPaths>(
            [a] { return a->platform->native.systemInfo(); }, a->console());
    };
    return s;
}

void registerLoadingScene(App& app, LoadingServices services) {
    app.platform->composer.registerScene(ui::kLoadingScene, [&app, services] {
        return std::make_unique<LoadingScene>(app, services);
    });
}

void registerLoadingScene(App& app) {
    // Read when the scene is made: the start-up sets the fonts and the settings after this.
    app.platform->composer.registerScene(ui::kLoadingScene, [&app] {
        return std::make_unique<LoadingScene>(app, appLoadingServices(app));
    });
}

LoadingScene::LoadingScene(App& app, LoadingServices services)
    : app_(app), services_(std::move(services)) {}

LoadingScene::~LoadingScene() {
    steps_.cancel();
}

void LoadingScene::create(platform::SceneEvent&) {
    platform::Platform& p = *app_.platform;
    screen_ = services_.screen ? services_.screen() : backendScreen(p);
    title_ = p.display.newText(view(), {.text = "Loading",
                                        .x = screen_.screenCX,
                                        .y = screen_.screenCY - 40,
                                        .font = services_.defaultGameFont,
                                        .fontSize = 22,
                                        .align = platform::TextAlign::center});
    status_ = p.display.newText(view(), {.text = "Loading",
                                         .x = screen_.screenCX,
                                         .y = screen_.screenCY,
                                         .font = services_.readableTextGameFont,
                                         .fontSize = 16,
                                         .align = platform::TextAlign::center});
    status_.setFillColor(1, 1, 1);
    bar_ =
        p.display.newRoundedRect(view(), screen_.screenL + kBarMargin,
                                 screen_.screenB - kBarMargin / 2, 0, kBarHeight, kBarHeight / 2);
    bar_.setAnchor(0, 0.5);
    bar_.setFillColor(0.5f, 0.5f, 0.5f);
    p.transition.to(bar_, {.time = kFlickerMs,
                           .transition = platform::easing::inQuad,
                           .props = {{"alpha", kFlickerAlpha}},
                           .iterations = 0});
    p.audio.setVolume(kLoadingVolume);
}

void LoadingScene::show(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::did) return;
    steps_ = app_.platform->runtime.performWithDelay(
        kStepDelayMs, [this](const platform::TimerEvent&) { runStep(); }, kLoadingSteps);
}

void LoadingScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        app_.platform->composer.removeScene(ui::kLoadingScene);
}

void LoadingScene::updateProgress(double fraction) {
    bar_.setWidth(fraction * (screen_.screenR - screen_.screenL - 2 * kBarMargin));
}

void LoadingScene::runStep() {
    if (step_ > kLoadingSteps) return;
    platform::Platform& p = *app_.platform;
    switch (step_) {
        case 4:
            loadEngineBridge(app_);
            break;
        case 5:
            settleBenchmark();
            break;
        case 7:
            if (services_.loadUnlockables) services_.loadUnlockables();
            break;
        case 8:
            if (services_.loadLeaderboardPaths) services_.loadLeaderboardPaths();
            break;
        case 9:
            p.composer.removeHidden();
            break;
        default:
            break;
    }
    if (*kStatusAfter[step_ - 1]) status_.setText(kStatusAfter[step_ - 1]);
    ++step_;

    fraction_ += 1.0 / kLoadingSteps;
    updateProgress(fraction_);
    p.runtime.print(std::to_string(static_cast<int>(std::lround(fraction_ * 100))) + "%");
    // Tenths do not add up to exactly 1; the nearest twentieth does.
    if (!menuOpened_ && std::lround(fraction_ * 20) == 20) {
        menuOpened_ = true;
        p.runtime.print("Load complete");
        openMenu();
    }
}

void LoadingScene::openMenu() {
    const platform::SceneOptions options{.effect = platform::Effect::crossFade,
                                         .time = kMenuFadeMs};
    app::gotoScene(app_, ui::kMenuScene, options);
}

void LoadingScene::settleBenchmark() {
    const std::optional<int> stored =
        services_.storedBenchmark ? services_.storedBenchmark() : std::nullopt;
    if (stored) {
        app_.gameModel.highestDifficulty = *stored;
        return;
    }
    const int result = app_.dirovOziveBridge->getDeviceBenchmark();
    const int highest = ai::EngineBridge::highestDifficultyForBenchmark(result);
    app_.gameModel.highestDifficulty = highest;
    if (services_.storeBenchmark) services_.storeBenchmark(highest);
}

}  // namespace tarvenon::scenes

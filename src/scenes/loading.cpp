/*
 * Runs the start-up work in small timer ticks, so the status text and the bar can change between
 * steps. Showing the scene starts a timer that calls runStep() ten times; step_ selects the work
 * and fraction_ drives the bar. The work reaches the app through LoadingServices, whose hooks read
 * the shared SceneContext. The engine bridge has to exist before the benchmark is settled, and the
 * last tick opens the menu. The menu's own benchmark button uses the same bridge loader.
 */
#include "scenes/loading.h"

#include <cmath>
#include <memory>
#include <utility>

#include "ai/enginebridge.h"
#include "data/leaderboardpaths.h"
#include "data/unlockables.h"
#include "engine/position.h"
#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/moves.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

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

// The actual content area can be larger than the nominal one, with half of the surplus on each
// side. A nominal width of 320 in an actual 360 gives a margin of 20, so the edges are -20 and 340
// while the centre stays at 160.
LoadingScreen backendScreen(platform::Platform& p) {
    const platform::ScreenInfo s = p.backend().screen();
    const double marginX = (s.actualContentWidth - s.contentWidth) / 2;
    const double marginY = (s.actualContentHeight - s.contentHeight) / 2;
    return {s.contentWidth / 2, s.contentHeight / 2, -marginX, s.contentWidth + marginX,
            s.contentHeight + marginY};
}

}  // namespace

void loadEngineBridge(SceneContext& ctx) {
    if (ctx.game.dirovOziveBridge) return;
    platform::Runtime& runtime = ctx.platform.runtime;
    const auto processorSeconds = [&runtime] { return runtime.processorTime(); };
    // The engine comes first because the bridge is built from a reference to it. Both clocks and
    // the print hook hold a reference to the runtime, which therefore has to outlive them.
    ctx.game.engine = std::make_unique<engine::Engine>(engine::SearchClock{processorSeconds, {}},
                                                       engine::defaultRandomSource());
    ctx.game.dirovOziveBridge = std::make_unique<ai::EngineBridge>(
        *ctx.game.engine, ctx.game.chessboard, ctx.game.moves, ctx.game.gameModel,
        ai::BridgeHooks{processorSeconds,
                        [&runtime](const std::string& line) { runtime.print(line); }});
}

LoadingServices appLoadingServices(SceneContext& ctx) {
    LoadingServices s;
    // The hooks keep a pointer to the context and look up its members when they are called, so
    // stores set later are still found. The fonts below are copied right away, and an empty name
    // leaves the default in place.
    SceneContext* a = &ctx;
    s.screen = [a] {
        return LoadingScreen{a->screen.screenCX, a->screen.screenCY, a->screen.screenL,
                             a->screen.screenR, a->screen.screenB};
    };
    if (!ctx.fonts.defaultGameFont.empty()) s.defaultGameFont = ctx.fonts.defaultGameFont;
    if (!ctx.fonts.readableTextGameFont.empty())
        s.readableTextGameFont = ctx.fonts.readableTextGameFont;
    // No settings store reads the same as no stored value, so settleBenchmark() then measures the
    // device.
    s.storedBenchmark = [a]() -> std::optional<int> {
        if (!a->stores.gameSettings) return std::nullopt;
        return ai::readDeviceBenchmark(*a->stores.gameSettings);
    };
    s.storeBenchmark = [a](int highest) {
        if (a->stores.gameSettings) ai::storeDeviceBenchmark(*a->stores.gameSettings, highest);
    };
    s.loadUnlockables = [a] {
        if (!a->stores.unlockables) a->stores.unlockables = std::make_unique<data::Unlockables>();
    };
    s.loadLeaderboardPaths = [a] {
        if (a->stores.leaderboardPaths) return;
        a->stores.leaderboardPaths = std::make_unique<data::LeaderboardPaths>(
            [a] { return a->platform.native.systemInfo(); }, a->console());
    };
    return s;
}

// The factory keeps its own copy of the services, and each scene it makes gets another. Only the
// context is held by reference.
void registerLoadingScene(SceneContext& ctx, LoadingServices services) {
    ctx.platform.composer.registerScene(ui::kLoadingScene, [&ctx, services] {
        return std::make_unique<LoadingScene>(ctx, services);
    });
}

void registerLoadingScene(SceneContext& ctx) {
    // Read when the scene is made: the start-up sets the fonts and the settings after this.
    ctx.platform.composer.registerScene(ui::kLoadingScene, [&ctx] {
        return std::make_unique<LoadingScene>(ctx, appLoadingServices(ctx));
    });
}

LoadingScene::LoadingScene(SceneContext& ctx, LoadingServices services)
    : ctx_(ctx), services_(std::move(services)) {}

// The timer's callback holds this, so a tick after destruction would reach a dead scene.
LoadingScene::~LoadingScene() {
    steps_.cancel();
}

void LoadingScene::create(platform::SceneEvent&) {
    platform::Platform& p = ctx_.platform;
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
    // The bar starts with no width. The anchor on its left end makes setWidth() grow it to the
    // right instead of from the middle.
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
    // Waiting for the did phase keeps the work from starting while the scene is still coming on
    // screen.
    if (event.phase != platform::ScenePhase::did) return;
    steps_ = ctx_.platform.runtime.performWithDelay(
        kStepDelayMs, [this](const platform::TimerEvent&) { runStep(); }, kLoadingSteps);
}

void LoadingScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kLoadingScene);
}

void LoadingScene::updateProgress(double fraction) {
    // On a screen 320 wide the full bar is 260, so a fraction of 0.5 gives 130.
    bar_.setWidth(fraction * (screen_.screenR - screen_.screenL - 2 * kBarMargin));
}

void LoadingScene::runStep() {
    if (step_ > kLoadingSteps) return;
    platform::Platform& p = ctx_.platform;
    // Steps 1, 2, 3, 6 and 10 have no work of their own; they only move the text and the bar on.
    switch (step_) {
        case 4:
            loadEngineBridge(ctx_);
            break;
        case 5:
            // Relies on step 4: without a stored value this dereferences the bridge.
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
    // step_ counts from 1 and the table from 0. The text set here names work still to come: step 3
    // leaves "Loading AI script" on screen, and step 4 then loads the bridge.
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
    ctx_.nav.gotoScene(ui::kMenuScene, options);
}

void LoadingScene::settleBenchmark() {
    const std::optional<int> stored =
        services_.storedBenchmark ? services_.storedBenchmark() : std::nullopt;
    // The test is whether a value is present, not whether it is above zero, so a stored 0 counts
    // as measured and the benchmark is not repeated at every start.
    if (stored) {
        ctx_.game.gameModel.highestDifficulty = *stored;
        return;
    }
    const int result = ctx_.game.dirovOziveBridge->getDeviceBenchmark();
    const int highest = ai::EngineBridge::highestDifficultyForBenchmark(result);
    ctx_.game.gameModel.highestDifficulty = highest;
    if (services_.storeBenchmark) services_.storeBenchmark(highest);
}

}  // namespace tarvenon::scenes

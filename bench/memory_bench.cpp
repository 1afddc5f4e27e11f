// Resident memory over many games played through the game scene on the headless backend: the
// computer plays itself at the lowest level on a short cool-down and the virtual clock until a
// king is taken, the result popup opens, and Play Again's road (the restart scene) builds the
// next game. What a finished game leaves behind must not pile up.
// Target: after 100 games, resident memory within 5 MB of that after the first.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "../tests/support/owncomputer.h"
#include "app/app.h"
#include "app/startup.h"
#include "game/gamemodel.h"
#include "scenes/game.h"
#include "scenes/restart.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace {

using tarvenon::App;
namespace scenes = tarvenon::scenes;

constexpr int kGames = 100;
constexpr int kFramesPerGame = 60 * 60 * 10;  // ten virtual minutes
constexpr double kWallSeconds = 240;

// VmRSS of this process in MB; 0 where /proc does not tell.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

scenes::GameScene* gameScene(App& app) {
    return dynamic_cast<scenes::GameScene*>(
        app.platform->composer.getScene(tarvenon::ui::kGameScene));
}

// Runs frames until the condition holds; false when the frames ran out first.
template <typename Condition>
bool framesUntil(App& app, int limit, Condition done) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        app.platform->frame();
    }
    return done();
}

void BM_ResidentMemoryOverGames(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    tarvenon::StartUpOptions options;
    options.env = [](const char*) { return std::optional<std::string>(); };
    tarvenon::startUp(app, options);
    scenes::registerGameScene(app.sceneContext(),
                              tarvenon::testing::OwnEngineComputer::factory(
                                  app, {.seed = 1, .engineClock = {}, .beforeEachCall = {}}));
    app.platform->frames(2);
    auto& m = app.gameModel;
    m.startWithGameDefault();
    m.mode = tarvenon::game::gamemode::standard;
    m.playerNum = 2;
    m.boardWidth = m.boardHeight = 8;
    m.squareSize = 40;
    m.coolDownTime = 0.25;
    m.controls = {1, 1, -1, -1};
    m.visiblePlayers = {true, true, false, false};
    app.platform->composer.gotoScene(tarvenon::ui::kGameScene);
    app.platform->frames(2);

    const auto start = std::chrono::steady_clock::now();
    auto outOfTime = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
               kWallSeconds;
    };
    double afterFirst = 0, afterLast = 0;
    int games = 0, kingCaptures = 0, moves = 0;
    for (auto _ : state) {
        for (games = 0; games < kGames && !outOfTime(); ++games) {
            if (framesUntil(app, kFramesPerGame, [&] { return app.chessboard.gameOver; })) {
                ++kingCaptures;
            }
            moves += app.logs.playerMoveNumberOf(1) + app.logs.playerMoveNumberOf(2);
            app.platform->runFor(1500);  // the banner drops and the result popup opens
            // Play Again: the restart scene removes this game and builds the next.
            app.platform->composer.gotoScene(
                tarvenon::ui::kRestartScene,
                {.effect = tarvenon::platform::Effect::fade,
                 .time = 100,
                 .params = scenes::restartParams({.goBackToThisScene = tarvenon::ui::kGameScene})});
            if (!framesUntil(app, 600, [&] {
                    return app.platform->composer.currentSceneName() == tarvenon::ui::kGameScene &&
                           gameScene(app) && !app.chessboard.gameOver;
                })) {
                state.SkipWithError("the next game was not built");
                return;
            }
            app.platform->frames(2);
            const double rss = residentMegabytes();
            if (games == 0) afterFirst = rss;
            afterLast = rss;
        }
    }
    if (games < kGames) {
        state.SkipWithError("out of time before the last game");
        return;
    }
    state.counters["games"] = games;
    state.counters["king_captures"] = kingCaptures;
    state.counters["moves_per_game"] = static_cast<double>(moves) / games;
    state.counters["rss_after_first_game_mb"] = afterFirst;
    state.counters["rss_after_last_game_mb"] = afterLast;
    state.counters["rss_growth_mb"] = afterLast - afterFirst;
}
BENCHMARK(BM_ResidentMemoryOverGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

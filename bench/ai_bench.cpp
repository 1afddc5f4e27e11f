// A game between two computer opponents at difficulty 9 in the game scene, frame by frame:
// what a frame costs apart from the engines' own search slices (target: under 0.5 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "../tests/support/owncomputer.h"
#include "app/app.h"
#include "app/startup.h"
#include "game/gamemodel.h"
#include "scenes/game.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace {

using tarvenon::testing::OwnEngineComputer;

// CPU time of the calling thread, so waits and other threads' work don't count. The frame timing
// and the engines' clock both read it, which is what lets one be subtracted from the other.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The engines read this clock; the time between two reads within one call of a controller is
// the engine's own.
struct EngineTime {
    double total = 0;
    // NaN means no earlier read in this call, so the next read only sets the starting point. Reads
    // at 1.0, 1.2 and 1.5 s add 0.5 s to the total.
    double last = std::numeric_limits<double>::quiet_NaN();
    double read() {
        const double now = threadSeconds();
        if (!std::isnan(last)) total += now - last;
        last = now;
        return now;
    }
};

std::unique_ptr<tarvenon::testing::HeadlessApp> newGame(
    const std::shared_ptr<EngineTime>& engineTime, unsigned seed) {
    auto app = std::make_unique<tarvenon::testing::HeadlessApp>();
    tarvenon::StartUpOptions options;
    // Every variable reads as unset, so the machine's environment can't change the start-up
    // through these options.
    options.env = [](const char*) { return std::optional<std::string>(); };
    tarvenon::startUp(*app, options);
    tarvenon::scenes::registerGameScene(
        (*app).sceneContext(),
        OwnEngineComputer::factory(
            *app,
            {.seed = seed,
             .engineClock = [engineTime] { return engineTime->read(); },
             .beforeEachCall =
                 [engineTime] { engineTime->last = std::numeric_limits<double>::quiet_NaN(); }}));
    app->platform->frames(2);
    auto& m = app->gameModel;
    m.startWithGameDefault();
    m.mode = tarvenon::game::gamemode::standard;
    m.playerNum = 2;
    m.boardWidth = m.boardHeight = 8;
    m.squareSize = 40;
    m.controls = {9, 9, -1, -1};
    m.visiblePlayers = {true, true, false, false};
    app->platform->composer.gotoScene(tarvenon::ui::kGameScene);
    return app;
}

void BM_ComputerGameFrameWithoutEngine(benchmark::State& state) {
    auto engineTime = std::make_shared<EngineTime>();
    unsigned seed = 1;
    auto app = newGame(engineTime, seed);
    double engineSeconds = 0;
    int games = 1;
    for (auto _ : state) {
        const double engineBefore = engineTime->total;
        const double t0 = threadSeconds();
        app->platform->frame();
        const double t1 = threadSeconds();
        const double engine = engineTime->total - engineBefore;
        engineSeconds += engine;
        // A 3.0 ms frame with 2.8 ms between engine reads reports 0.2 ms. Work after a call's last
        // read stays in the frame's cost.
        state.SetIterationTime(std::max(0.0, t1 - t0 - engine));
        if (app->chessboard.gameOver) {
            // Outside the timed span, so building a game isn't charged to a frame. The total
            // carries on, as both games share one EngineTime.
            app = newGame(engineTime, ++seed);
            ++games;
        }
    }
    state.counters["engine_ms_per_frame"] =
        benchmark::Counter(engineSeconds * 1000 / static_cast<double>(state.iterations()));
    // Counts games started, including one still unfinished when the run ends.
    state.counters["games"] = games;
}
BENCHMARK(BM_ComputerGameFrameWithoutEngine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20000);

}  // namespace

// A game between two computer opponents at difficulty 9, frame by frame: what a frame costs
// apart from the engine's own search slices (target: under 0.5 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "../tests/support/computergame.h"

namespace {

using tarvenon::testing::ComputerGame;

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The engines read this clock; the time between two reads within one call of the controller
// is the engine's own.
struct EngineTime {
    double total = 0;
    double last = std::numeric_limits<double>::quiet_NaN();
    double read() {
        const double now = threadSeconds();
        if (!std::isnan(last)) total += now - last;
        last = now;
        return now;
    }
};

void BM_ComputerGameFrameWithoutEngine(benchmark::State& state) {
    auto engineTime = std::make_shared<EngineTime>();
    unsigned seed = 1;
    auto newGame = [&] {
        return std::make_unique<ComputerGame>(tarvenon::testing::ComputerGameOptions{
            .whiteDifficulty = 9,
            .blackDifficulty = 9,
            .coolDownTime = 5,
            .seed = seed++,
            .engineClock = [engineTime] { return engineTime->read(); },
            .beforeEachCall =
                [engineTime] { engineTime->last = std::numeric_limits<double>::quiet_NaN(); }});
    };
    auto game = newGame();
    double engineSeconds = 0;
    int games = 1;
    for (auto _ : state) {
        const double engineBefore = engineTime->total;
        const double t0 = threadSeconds();
        game->app.platform->frame();
        const double t1 = threadSeconds();
        const double engine = engineTime->total - engineBefore;
        engineSeconds += engine;
        state.SetIterationTime(std::max(0.0, t1 - t0 - engine));
        if (game->app.chessboard.gameOver || !game->errors.empty()) {
            game = newGame();
            ++games;
        }
    }
    state.counters["engine_ms_per_frame"] =
        benchmark::Counter(engineSeconds * 1000 / static_cast<double>(state.iterations()));
    state.counters["games"] = games;
}
BENCHMARK(BM_ComputerGameFrameWithoutEngine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20000);

}  // namespace

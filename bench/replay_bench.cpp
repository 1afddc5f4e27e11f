// One frame of the replay viewer on the headless backend: 32 replayed pieces, each with a
// history of moves, queued-move records and check warnings, played forwards at double speed
// (every piece redrawn for the new time), and a frame after a jump across the whole game.
// Target: well under 0.5 ms a frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/app.h"
#include "scenes/game.h"
#include "scenes/replay.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace {

namespace game = tarvenon::game;
namespace scenes = tarvenon::scenes;

// Builds the log by arithmetic alone, so each run replays the same data. The last move falls at 40
// * 400 + 31 * 7 = 16217, inside the end time of 18000.
std::shared_ptr<game::ReplayLog> busyLog() {
    auto log = std::make_shared<game::ReplayLog>();
    const int end = 60 * 60 * 5;  // five minutes
    for (int i = 0; i < 32; ++i) {
        auto d = std::make_shared<game::MoveData>();
        d->pieceType = std::string(1, i % 8 == 4 ? 'k' : 'p');
        d->playerOwnershipID = i < 16 ? 1 : 2;
        // Two rows a side: i = 0 to 7 gives y 7, 8 to 15 gives y 8, 16 to 23 gives y 2, 24 to 31
        // gives y 1.
        const game::Square start{i % 8 + 1, i < 16 ? 7 + (i / 8) : 2 - (i - 16) / 8};
        d->moves.push_back({start, true, true, 0, false});
        for (int k = 1; k <= 40; ++k) {
            // The offset of 7 per piece reaches at most 217, less than the 400 between moves, so
            // no two pieces move at the same time.
            const int t = k * 400 + i * 7;
            // Walks along the row and wraps: from x 1, k = 1 gives 3, k = 6 gives 8 and k = 7
            // gives 1.
            const game::Square to{(start.x + k) % 8 + 1, start.y};
            d->queues.push_back({t - 60,
                                 {1, 0},
                                 k % 5 + 1,
                                 {1, 0, 0, 0},
                                 {1, 0, 0, 0},
                                 {2, 1, 0, 0},
                                 {2, 1, 0, 0}});
            d->queues.push_back({t, {0, 0}, -1, {}, {}, {}, {}});
            d->moves.push_back({to, false, false, t, k % 7 == 0});
            d->freakOuts.push_back({5, 1, t + 24, false});
        }
        // One past the end, so no piece dies within the replay.
        d->deathTime = end + 1;
        d->animateDeath = false;
        log->pieces.push_back(d);
    }
    log->endTime = end;
    log->gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log->moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}, {"e2-e4", 400}});
    return log;
}

// The scene must be registered before gotoScene names it, and the 70 frames give the change time
// to finish. The result is null when the composer holds no ReplayScene under that name.
scenes::ReplayScene* openViewer(tarvenon::App& app) {
    scenes::registerReplayScene(app.sceneContext());
    auto params = std::make_shared<tarvenon::platform::Params>();
    params->set(scenes::kLogKey, busyLog());
    app.platform->composer.gotoScene(tarvenon::ui::kReplayScene, {.params = params});
    app.platform->frames(70);
    return dynamic_cast<scenes::ReplayScene*>(
        app.platform->composer.getScene(tarvenon::ui::kReplayScene));
}

void BM_ReplayFramePlaying(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    auto* viewer = openViewer(app);
    if (!viewer || !viewer->errorMessage().empty()) {
        state.SkipWithError("no replay viewer");
        // SkipWithError does not leave the function; without the return a null viewer would be
        // used below.
        return;
    }
    viewer->fastForward();
    for (auto _ : state) {
        // Rewinds at the end, so long measurements keep timing playback rather than a finished
        // replay.
        if (viewer->replayTime() >= *viewer->log()->endTime) viewer->setReplayTime(0);
        app.platform->frame();
    }
}
BENCHMARK(BM_ReplayFramePlaying)->Unit(benchmark::kMicrosecond);

void BM_ReplayFrameAfterAJump(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    auto* viewer = openViewer(app);
    if (!viewer || !viewer->errorMessage().empty()) {
        state.SkipWithError("no replay viewer");
        return;
    }
    viewer->stepBack();
    bool atEnd = false;
    for (auto _ : state) {
        // Flips before use: the first jump goes to 18000, the next to 0, so every timed frame
        // follows a full-length jump.
        atEnd = !atEnd;
        viewer->setReplayTime(atEnd ? *viewer->log()->endTime : 0);
        app.platform->frame();
    }
}
BENCHMARK(BM_ReplayFrameAfterAJump)->Unit(benchmark::kMicrosecond);

}  // namespace

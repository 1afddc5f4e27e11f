// One frame of a game in progress on the headless backend: 32 pieces, each cooling down
// and holding a queued move (arrows, bubbles and cool-down bars all live), the board easing
// and the per-piece updates. Target: well under 0.5 ms a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "data/classicmodedata.h"
#include "game/gamemodel.h"
#include "scenes/game.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace {

using tarvenon::game::Square;

// A target each piece of the start position may queue: legal now (pawns, knights) or
// possibly legal on an empty board (the others).
Square targetFor(const tarvenon::game::ChessPiece& p) {
    const int forward = p.playerOwnershipID == 1 ? -1 : 1;
    switch (p.pieceType) {
        case tarvenon::game::PieceType::Pawn:
            return {p.pos.x, p.pos.y + forward};
        case tarvenon::game::PieceType::Knight:
            return {p.pos.x + 1, p.pos.y + 2 * forward};
        case tarvenon::game::PieceType::King:
            return {p.pos.x, p.pos.y + forward};
        case tarvenon::game::PieceType::Bishop:
            return {p.pos.x + 1, p.pos.y + forward};
        default:
            return {p.pos.x, p.pos.y + 2 * forward};
    }
}

void BM_GameSceneFrame(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    namespace scenes = tarvenon::scenes;
    scenes::registerGameScene(app.sceneContext());
    auto& m = app.gameModel;
    m.startWithGameDefault();
    m.mode = tarvenon::game::gamemode::standard;
    m.playerNum = 2;
    m.boardWidth = m.boardHeight = 8;
    m.squareSize = 40;
    m.controls = {0, 0, -1, -1};
    m.visiblePlayers = {true, true, false, false};
    m.queueMoves = true;
    // Cool-downs far longer than the run, so every move stays queued.
    m.coolDownTime = 1e6;
    tarvenon::game::CoolDownGrid cool(8, std::vector<std::optional<double>>(8));
    for (int r : {0, 1, 6, 7}) {
        for (auto& c : cool[r]) c = 1e6;
    }
    auto params = std::make_shared<tarvenon::platform::Params>();
    params->set(scenes::kCustomLevelKey, tarvenon::data::standardSetup());
    params->set(scenes::kCustomCoolDownsKey, cool);
    app.platform->composer.gotoScene(tarvenon::ui::kGameScene, {.params = params});
    app.platform->frames(2);
    auto* game =
        dynamic_cast<scenes::GameScene*>(app.platform->composer.getScene(tarvenon::ui::kGameScene));
    if (!game) {
        state.SkipWithError("no game scene");
        return;
    }
    for (auto& list : game->pieceLists()) {
        for (auto* p : list) p->requestQueueMove(targetFor(*p));
    }
    if (app.movequeue.queue().size() != 32) {
        state.SkipWithError("not every piece holds a queued move");
        return;
    }
    app.platform->frames(70);  // arrows and bubbles have settled
    for (auto _ : state) {
        app.platform->frame();
    }
    state.counters["queued"] = static_cast<double>(app.movequeue.queue().size());
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

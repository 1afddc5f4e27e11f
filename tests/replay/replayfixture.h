/*
 * Puts single replayed pieces on a two-player board of 40-unit squares and keeps the sounds they
 * ask for, in order, in `sounds`. A test hands a log record to make() and then draws the piece at
 * whatever ticks it likes, forwards or backwards.
 */
#pragma once
// Replay logs built by hand and a replayed piece on a headless App, with its sounds recorded.

#include <memory>
#include <string>
#include <vector>

#include "game/replaylog.h"
#include "replay/logbuilders.h"
#include "replay/logpiece.h"
#include "support/appfixture.h"

namespace tarvenon::testing {

struct LogPieceFixture {
    static constexpr double kS = 40;

    LogPieceFixture() {
        f.start();
        auto& m = f.app.gameModel;
        m.playerNum = 2;
        m.squareSize = kS;
        m.coolDownTime = 5;
        auto& display = f.app.platform->display;
        auto root = display.newGroup(f.app.platform->stage.sceneLayer());
        gameGroup.group = display.newGroup(root);
        gameGroup.group.setPosition(160, 240);
        gameGroup.wantedX = 160;
        gameGroup.wantedY = 240;
        layers = {display.newGroup(gameGroup.group), display.newGroup(gameGroup.group),
                  display.newGroup(gameGroup.group)};
    }

    std::unique_ptr<replay::LogPiece> make(std::shared_ptr<game::MoveData> d) {
        // The piece gets pointers into this fixture, and the sound callback captures `this`, so
        // the fixture must outlive the piece and stay where it is in memory.
        auto p = replay::LogPiece::create(
            {.platform = f.app.platform.get(),
             .gameModel = &f.app.gameModel,
             .playSound = [this](const std::string& s) { sounds.push_back(s); },
             .readableTextGameFont = f.app.readableTextGameFont},
            {.moveData = d, .gameGroup = &gameGroup, .layers = layers});
        p->position({1, 1}, true, true);
        return p;
    }

    static void draw(replay::LogPiece& p, double t, bool showQueues = true,
                     std::array<bool, 4> visible = {true, true, true, true}) {
        p.updateForGameTime(t, showQueues, visible, true);
    }

    // Declared first and so destroyed last: the display groups below belong to its platform.
    AppFixture f;
    game::GameGroup gameGroup;
    replay::LogPieceLayers layers;
    std::vector<std::string> sounds;
};

}  // namespace tarvenon::testing

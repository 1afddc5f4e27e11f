#pragma once
// The one object that holds a run's state: the engine layer, the game's single instances
// and the tables that the start-up sequence sets. Created by main or by a test; two Apps
// can live in one process.

#include <memory>

#include "engine/braskchessbridge.h"
#include "engine/dirovozive.h"
#include "game/chessboard.h"
#include "game/conflictgroups.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tarvenon {

struct App {
    // Tests build an App on the headless backend; main passes the SDL one.
    App() : App(std::make_unique<platform::HeadlessBackend>()) {}
    explicit App(std::unique_ptr<platform::Backend> backend)
        : platform(std::make_unique<platform::Platform>(std::move(backend))) {
        chessboard.setMovesModule(moves);
        // The rules describe and count every executed move through the game log.
        moves.hooks.logMove = [this](game::ChessPiece& piece, game::Square target) {
            logs.logMove(piece, target);
        };
        moves.hooks.playerMoveNumber = [this](int player) {
            return logs.playerMoveNumberOf(player);
        };
    }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    std::unique_ptr<platform::Platform> platform;

    game::GameModel gameModel;
    game::ChessBoard chessboard{gameModel};
    game::Moves moves{chessboard, gameModel};

    // The chess engine and its bridge to the live board; the loading scene makes them.
    std::unique_ptr<engine::Dirovozive> dirovozive;
    std::unique_ptr<engine::BraskChessBridge> dirovOziveBridge;

    // Set while the game is paused: the move queue takes no new move and runs no pass.
    bool isGamePause = false;
    game::ConflictGroups conflictgroups;
    game::MoveQueue movequeue{gameModel, chessboard, conflictgroups, platform->runtime,
                              isGamePause};
    game::GameLog logs{*platform, chessboard, gameModel};
};

}  // namespace tarvenon

#pragma once
// The one object that holds a run's state: the engine layer, the game's single instances
// and the tables that the start-up sequence sets. Created by main or by a test; two Apps
// can live in one process.

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/moves.h"

namespace tarvenon {

struct App {
    App() { chessboard.setMovesModule(moves); }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    game::GameModel gameModel;
    game::ChessBoard chessboard{gameModel};
    game::Moves moves{chessboard, gameModel};
};

}  // namespace tarvenon

/*
 * Builds a playable board without the game scene. The constructor sets up the rules, clock,
 * display groups, hooks and log; setup() fills the board from text rows, and the touch helpers
 * then act on it as a finger would. Tests read the outcome from the lists the hooks append to.
 * Those hooks hold this object's address and the services point at its gameGroup, so a fixture has
 * to stay where it was constructed.
 */
#include "support/piecefixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/boardfixture.h"

namespace tarvenon::testing {

PieceFixture::PieceFixture() : hb(app.platform->backendAs<platform::HeadlessBackend>()) {
    auto& p = *app.platform;
    model.startWithGameDefault();
    model.playerNum = 2;
    model.boardWidth = 8;
    model.boardHeight = 8;
    model.squareSize = kSquare;
    model.controls = {0, 0, 0, 0};
    board.setClock([&p] { return p.runtime.getTimer(); });

    gameGroup.group = p.display.newGroup(p.stage.sceneLayer());
    gameGroup.group.setPosition(160, 240);
    gameGroup.wantedX = 160;
    gameGroup.wantedY = 240;
    lower = p.display.newGroup(gameGroup.group);
    pieces = p.display.newGroup(gameGroup.group);
    gameGroup.selectedByTapping = [this](game::ChessPiece& piece, bool) {
        tapped.push_back(&piece);
    };
    app.pieceServices.gameGroup = &gameGroup;
    app.pieceServices.unlockAchievement = [this](const std::string& name) {
        unlocked.push_back(name);
    };
    app.moves.hooks.kingCaptured = [this](game::ChessPiece& king, int result) {
        kingCaptures.push_back({king.playerOwnershipID, result});
    };

    auto text = p.display.newText(p.stage.sceneLayer(), {.text = "Game start"});
    auto background = p.display.newRect(p.stage.sceneLayer(), 0, 0, 10, 10);
    app.logs.newLog(text, background);
    createPiece =
        game::makePieceCreator(board, app.pieceServices, {lower, pieces},
                               [this](game::ChessPiece& piece) { created.push_back(&piece); });
    // Handed over only once createPiece is filled; pieces made through it by app.moves also land
    // in created.
    app.moves.setCreationReference(createPiece);
}

// Clears the board and its kings first, so it can be called again, but created, tapped, unlocked
// and kingCaptures keep their earlier entries.
void PieceFixture::setup(std::initializer_list<const char*> rows,
                         std::initializer_list<const char*> coolDowns) {
    game::CoolDownGrid cool;
    for (const char* row : coolDowns) {
        std::istringstream in(row);
        std::vector<std::optional<double>> cells;
        for (std::string t; in >> t;) {
            cells.push_back(t == "." ? std::nullopt : std::optional<double>(std::stod(t)));
        }
        cool.push_back(std::move(cells));
    }
    board.board = {};
    board.kings = {};
    auto result = board.createStandardBoardFromCustom(createPiece, cellCodes(rows),
                                                      coolDowns.size() ? &cool : nullptr);
    // A failed assertion returns from here with the clock not started and the queue not reset,
    // while the calling test runs on.
    ASSERT_FALSE(result.isError) << result.message;
    board.startGameTimer();
    app.movequeue.reset();
}

game::ChessPiece* PieceFixture::at(game::Square square) const {
    return board.board.at(square);
}

platform::Point PieceFixture::screenOf(game::Square square) const {
    // Squares count from 1 and the group's origin is the board's middle: column 1 lies at (1 -
    // 4.5) * 40 = -140, which is x = 20 on screen with the group at 160.
    return gameGroup.group.localToContent((square.x - 4.5) * kSquare, (square.y - 4.5) * kSquare);
}

void PieceFixture::press(game::Square square, long id) {
    auto pt = screenOf(square);
    hb.touchBegan(pt.x, pt.y, id);
    app.platform->frame();
}

void PieceFixture::moveTo(game::Square square, long id) {
    auto pt = screenOf(square);
    hb.touchMoved(pt.x, pt.y, id);
    app.platform->frame();
}

void PieceFixture::release(game::Square square, long id) {
    auto pt = screenOf(square);
    hb.touchEnded(pt.x, pt.y, id);
    app.platform->frame();
}

// Takes three frames and jumps straight to the target, with no touch point in between.
void PieceFixture::drag(game::Square from, game::Square to, long id) {
    press(from, id);
    moveTo(to, id);
    release(to, id);
}

void PieceFixture::pause() {
    app.isGamePause = true;
    app.platform->transition.pauseAll();
}

void PieceFixture::resume() {
    app.isGamePause = false;
    app.platform->transition.resumeAll();
}

}  // namespace tarvenon::testing

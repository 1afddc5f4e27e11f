#pragma once
// Two devices of an online match driven as their players drive them: both search from the
// quick-match panel, pass the ready screen, and drag pieces on their own boards; what both
// boards hold can be compared.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/gamesettings.h"
#include "online/quickmatchpanel.h"
#include "scenes/game.h"
#include "scenes/readyscreen.h"
#include "support/onlinefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {

inline scenes::GameScene* gameOf(OnlineDevice& d) {
    return dynamic_cast<scenes::GameScene*>(d.app.platform->composer.getScene(ui::kGameScene));
}

inline scenes::ReadyScreen* readyScreenOf(OnlineDevice& d) {
    return dynamic_cast<scenes::ReadyScreen*>(
        d.app.platform->composer.getScene(ui::kReadyScreenScene));
}

inline platform::Point screenPoint(OnlineDevice& d, game::Square s) {
    scenes::GameScene* g = gameOf(d);
    const platform::Point local = g->squareCentre(s);
    return g->gameGroup().group.localToContent(local.x, local.y);
}

// The pieces and the queued moves, as both devices must agree on them.
inline std::string boardState(OnlineDevice& d) {
    auto& board = d.app.chessboard;
    std::ostringstream out;
    auto [cells, cool] = board.printBoardAsTableWithCooldownTimes(board.board);
    for (std::size_t y = 0; y < cells.size(); ++y) {
        for (std::size_t x = 0; x < cells[y].size(); ++x) out << cells[y][x] << ' ';
        out << '\n';
    }
    for (const game::ChessPiece* p : d.app.movequeue.queue())
        out << "queue " << p->chessPieceID << '>' << p->moveQueued->x << p->moveQueued->y << '\n';
    out << (board.gameOver ? "over" : "on");
    return out.str();
}

struct Match : OnlinePair {
    Match() = default;
    explicit Match(ServerProcess::Options server) : OnlinePair(std::move(server)) {}
    OnlineDevice& white() { return a.facts().P1_IS_WHITE ? a : b; }
    OnlineDevice& black() { return a.facts().P1_IS_WHITE ? b : a; }
    // A move as its player makes it: the piece dragged to its target square.
    void move(OnlineDevice& d, game::Square from, game::Square to) {
        const platform::Point p = screenPoint(d, from), q = screenPoint(d, to);
        d.fixture.hb.touchBegan(p.x, p.y, 1);
        frames(1);
        d.fixture.hb.touchMoved((p.x + q.x) / 2, (p.y + q.y) / 2, 1);
        frames(1);
        d.fixture.hb.touchMoved(q.x, q.y, 1);
        frames(1);
        d.fixture.hb.touchEnded(q.x, q.y, 1);
        frames(1);
    }
    // Each device starts a cool-down when the execute reaches it, so they may differ by the
    // frames between the two arrivals.
    void expectSame() {
        EXPECT_EQ(boardState(a), boardState(b));
        auto coolA = a.app.chessboard.printBoardAsTableWithCooldownTimes(a.app.chessboard.board);
        auto coolB = b.app.chessboard.printBoardAsTableWithCooldownTimes(b.app.chessboard.board);
        for (std::size_t y = 0; y < coolA.second.size(); ++y)
            for (std::size_t x = 0; x < coolA.second[y].size(); ++x)
                if (coolA.second[y][x] && coolB.second[y][x]) {
                    EXPECT_NEAR(*coolA.second[y][x], *coolB.second[y][x], 0.05) << x << "," << y;
                }
    }
    // Both open the quick-match panel and search; the second finds the first one's room.
    void search() {
        for (OnlineDevice* d : {&a, &b}) {
            d->app.gameSettings->setData(game::settingskey::premoves, true);
            d->app.gameSettings->setData(game::settingskey::queueMoves, true);
            d->module().showQuickMatchUI();
            runFor(300);
            tap(*d, centreOf(shownText(d->module().panel(), "Start Search")));
            runFor(300);
        }
    }
    // Paired, past the countdown and the ready screen: both devices in the game.
    void startGame() {
        search();
        runFor(3800);  // the countdown, then the ready screen settles
        for (OnlineDevice* d : {&a, &b}) {
            ASSERT_NE(readyScreenOf(*d), nullptr);
            tap(*d, centreOf(readyScreenOf(*d)->strip()));
        }
        ASSERT_TRUE(framesUntil([&] { return gameOf(a) && gameOf(b); }));
        runFor(2000);
    }
};

}  // namespace tarvenon::testing

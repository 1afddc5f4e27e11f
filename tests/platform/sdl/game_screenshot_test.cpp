// Smoke test of the game scene through the SDL renderer: a started app plays a game in the
// offscreen window, queues moves that wait (their arrows drawn), and the frame is saved as a
// PNG and checked where the arrows and the pieces lie.

#include <gtest/gtest.h>

#include <cmath>

#include "game/pieceview.h"
#include "scenes/game.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

namespace fs = std::filesystem;
using platform::sdl::SdlBackend;

void mouse(Uint32 type, platform::Point px) {
    ASSERT_TRUE(platform::sdl::testing::pushMouse(type, px)) << SDL_GetError();
}

double distance(platform::Color a, platform::Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(GameScreenshotTest, GameInProgressWithQueuedArrows) {
    testing::SdlApp s("tarvenon-game-shot-");
    SdlBackend& sdl = *s.backend;
    App& app = *s.app;
    scenes::registerGameScene(app.sceneContext());
    scenes::startLocalGame(app.sceneContext());
    app.platform->frames(30);
    auto* game = dynamic_cast<scenes::GameScene*>(app.platform->composer.getScene(ui::kGameScene));
    ASSERT_NE(game, nullptr);
    app.gameModel.queueMoves = true;

    auto pixelOf = [&](game::Square sq, double dx = 0, double dy = 0) -> platform::Color {
        const platform::Point local = game->squareCentre(sq);
        const platform::Point c =
            game->gameGroup().group.localToContent(local.x + dx, local.y + dy);
        const platform::Point px = sdl.view().toPixel(c.x, c.y);
        return sdl.lastFrame()->at(static_cast<int>(px.x), static_cast<int>(px.y));
    };
    sdl.setCaptureFrames(true);
    app.platform->frame();
    ASSERT_TRUE(sdl.lastFrame().has_value());
    const platform::Color emptyA3 = pixelOf({1, 6});
    const platform::Color emptyH3 = pixelOf({8, 6});
    const platform::Color emptyE4 = pixelOf({5, 5});

    auto pixelAt = [&](game::Square sq) {
        const platform::Point local = game->squareCentre(sq);
        const platform::Point c = game->gameGroup().group.localToContent(local.x, local.y);
        return sdl.view().toPixel(c.x, c.y);
    };
    auto click = [&](game::Square sq) {
        mouse(SDL_MOUSEBUTTONDOWN, pixelAt(sq));
        app.platform->frame();
        mouse(SDL_MOUSEBUTTONUP, pixelAt(sq));
        app.platform->frame();
    };
    auto drag = [&](game::Square from, game::Square to) {
        mouse(SDL_MOUSEBUTTONDOWN, pixelAt(from));
        app.platform->frame();
        mouse(SDL_MOUSEMOTION, pixelAt(to));
        app.platform->frame();
        mouse(SDL_MOUSEBUTTONUP, pixelAt(to));
        app.platform->frame();
    };
    // With the mouse: e2 clicked, then its dot on e4; the rested pawn moves at once. Then the
    // rooks are dragged to moves that wait behind their own pawns, drawn as arrows.
    auto& board = app.chessboard;
    game::ChessPiece* pawn = board.board.at({5, 7});
    click({5, 7});
    EXPECT_EQ(game->gameGroup().pieceSelected, pawn);
    click({5, 5});
    EXPECT_EQ(board.board.at({5, 5}), pawn);
    drag({1, 8}, {1, 6});
    drag({8, 8}, {8, 6});
    ASSERT_EQ(app.movequeue.queue().size(), 2u);
    app.platform->runFor(1200);
    app.platform->frame();

    // The arrows' end circles sit on the targets: those squares no longer show bare board.
    EXPECT_GT(distance(pixelOf({1, 6}), emptyA3), 0.3);
    EXPECT_GT(distance(pixelOf({8, 6}), emptyH3), 0.3);
    // The moved pawn is drawn on e4, which no longer shows bare board.
    EXPECT_GT(distance(pixelOf({5, 5}), emptyE4), 0.2);
    const fs::path shot = s.documents.path / "game.png";
    ASSERT_TRUE(sdl.lastFrame()->savePng(shot));
    if (const char* keep = std::getenv("TARVENON_KEEP_SHOT")) sdl.lastFrame()->savePng(keep);
    EXPECT_GT(fs::file_size(shot), 1000u);
}

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

// A piece reads as its colour whether it rests or cools down: a black knight that has just
// moved (its cool-down bar at its brightest) stays dark, and a white knight stays light,
// as they are at rest.
TEST(GameScreenshotTest, BothColoursStayLegibleWhileCooling) {
    testing::SdlApp s("tarvenon-cooling-shot-");
    SdlBackend& sdl = *s.backend;
    App& app = *s.app;
    scenes::registerGameScene(app.sceneContext());
    scenes::startLocalGame(app.sceneContext());
    app.platform->frames(30);
    auto* game = dynamic_cast<scenes::GameScene*>(app.platform->composer.getScene(ui::kGameScene));
    ASSERT_NE(game, nullptr);
    // The darkest and the lightest of a few points on the piece's body.
    auto body = [&](game::ChessPiece& p) {
        const platform::Point c = p.getTopGroup().localToContent(0, 0);
        const double s = app.gameModel.squareSize;
        double dark = 1, light = 0;
        for (double dy : {0.0, 0.1, 0.2, 0.3}) {
            const platform::Point px = sdl.view().toPixel(c.x, c.y + dy * s);
            const double b =
                brightness(sdl.lastFrame()->at(static_cast<int>(px.x), static_cast<int>(px.y)));
            dark = std::min(dark, b);
            light = std::max(light, b);
        }
        return std::pair{dark, light};
    };
    auto shot = [&](const char* file) {
        sdl.setCaptureFrames(true);
        app.platform->frame();
        sdl.setCaptureFrames(false);
        ASSERT_TRUE(sdl.lastFrame().has_value());
        EXPECT_TRUE(sdl.lastFrame()->savePng(s.documents.path / file));
        if (const char* keep = std::getenv("TARVENON_KEEP_SHOT"))
            sdl.lastFrame()->savePng(std::string(keep) + "." + file);
    };
    auto& board = app.chessboard;
    game::ChessPiece* white = board.board.at({7, 8});
    game::ChessPiece* black = board.board.at({7, 1});
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black, nullptr);
    shot("rested.png");
    const auto whiteRested = body(*white), blackRested = body(*black);
    EXPECT_LT(blackRested.first, 0.3);
    EXPECT_GT(whiteRested.second, 0.7);

    white->requestQueueMove({6, 6});
    black->requestQueueMove({6, 3});
    ASSERT_EQ(board.board.at({6, 3}), black);
    app.platform->runFor(450);  // landed; the bars are at their brightest
    ASSERT_GT(black->coolDownTime, 4);
    ASSERT_GT(black->view()->pieceTimeRect().alpha(), 0.7);
    shot("cooling.png");
    const auto whiteCooling = body(*white), blackCooling = body(*black);
    EXPECT_LT(blackCooling.first, 0.3);
    EXPECT_GT(whiteCooling.second, 0.7);
    // The two colours still differ as much as they do at rest.
    EXPECT_GT(whiteCooling.second - blackCooling.first, 0.5);
}

}  // namespace
}  // namespace tarvenon

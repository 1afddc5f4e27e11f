#pragma once
// A game of two computer opponents on the headless backend, with the real pieces, the move
// queue and the game log, driven frame by frame as the game scene drives its opponents: a
// decision step when the wait of the last one has run out, then one slice of each search.
// Each side has its own engine (one engine serves one search at a time). Header only, so that
// the benchmarks use the same game.

#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "ai/chessai.h"
#include "app/app.h"
#include "engine/braskchessbridge.h"
#include "engine/dirovozive.h"

namespace tarvenon::testing {

struct ComputerGameOptions {
    int whiteDifficulty = 9;
    int blackDifficulty = 9;
    double coolDownTime = 1;
    unsigned seed = 1;
    // The engines' processor clock; unset: the headless clock, which stands still, so every
    // search ends in its first slice.
    std::function<double()> engineClock;
    // Runs before each decision step and each slice (the benchmark's engine-time bookkeeping).
    std::function<void()> beforeEachCall;
};

class ComputerGame {
  public:
    explicit ComputerGame(ComputerGameOptions options = {}) : options_(std::move(options)) {
        game::GameModel& model = app.gameModel;
        model.startWithGameDefault();
        model.mode = "standard";
        model.playerNum = 2;
        model.boardWidth = model.boardHeight = 8;
        model.squareSize = 40;
        model.coolDownTime = options_.coolDownTime;
        model.controls = {options_.whiteDifficulty, options_.blackDifficulty, 0, 0};

        platform::Platform& p = *app.platform;
        groupRoot = p.display.newGroup(p.stage.sceneLayer());
        gameGroup.group = groupRoot;
        app.pieceServices.gameGroup = &gameGroup;
        const auto lower = p.display.newGroup(groupRoot);
        const auto top = p.display.newGroup(groupRoot);
        app.logs.newLog(p.display.newText(groupRoot, {}), p.display.newRect(groupRoot, 0, 0, 1, 1));
        auto creator = game::makePieceCreator(
            app.chessboard, app.pieceServices, {lower, top},
            [this](game::ChessPiece& piece) { lists[piece.playerOwnershipID].push_back(&piece); });
        app.moves.setCreationReference(creator);
        app.chessboard.createStandardBoard(creator);
        app.chessboard.startNewGameTime();
        app.chessboard.startGameTimer();
        app.movequeue.reset();

        std::mt19937 seeds(options_.seed);
        for (int player = 1; player <= 2; ++player) {
            Side& s = sides[player - 1];
            auto rng = std::make_shared<std::mt19937>(seeds());
            auto random = [rng](int lo, int hi) {
                return std::uniform_int_distribution<int>(lo, hi)(*rng);
            };
            std::function<double()> clock = options_.engineClock;
            if (!clock) clock = [&p] { return p.runtime.processorTime(); };
            s.engine = std::make_unique<engine::Dirovozive>(engine::SearchClock{clock, {}}, random);
            s.bridge = std::make_unique<engine::BraskChessBridge>(*s.engine, app.chessboard,
                                                                  app.moves, app.gameModel);
            s.ai = ai::ChessAI::create(
                {.playerOwnershipID = player,
                 .difficulty = player == 1 ? options_.whiteDifficulty : options_.blackDifficulty,
                 .pieces = &lists[player]},
                {.chessboard = app.chessboard,
                 .moves = app.moves,
                 .gameModel = app.gameModel,
                 .bridge = *s.bridge,
                 .requestQueueMove = {},
                 .gameError = [this](const std::string& title,
                                     const std::string&) { errors.push_back(title); },
                 .random = random});
        }
        listener = p.runtime.addFrameListener([this](const platform::FrameEvent&) { step(); });
    }
    ~ComputerGame() { app.platform->runtime.removeFrameListener(listener); }
    ComputerGame(const ComputerGame&) = delete;
    ComputerGame& operator=(const ComputerGame&) = delete;

    // The game scene's work for the computer opponents in one frame.
    void step() {
        for (Side& s : sides) {
            if (s.counter >= s.wait) {
                s.counter = 0;
                if (options_.beforeEachCall) options_.beforeEachCall();
                s.wait = s.ai->update();
            } else {
                ++s.counter;
            }
        }
        for (Side& s : sides) {
            if (options_.beforeEachCall) options_.beforeEachCall();
            s.ai->resumeCoroutineIfSuspended();
        }
        app.chessboard.forEachPieceOnBoard([](game::ChessPiece& p) { p.enterframe(); });
    }

    // Runs frames until a king is taken, an error is raised or maxFrames have passed; calls
    // eachFrame after every frame. True when a king was taken.
    bool play(int maxFrames, const std::function<void()>& eachFrame = {}) {
        for (frames = 0; frames < maxFrames; ++frames) {
            app.platform->frame();
            if (eachFrame) eachFrame();
            if (app.chessboard.gameOver || !errors.empty()) break;
        }
        return app.chessboard.gameOver;
    }

    // Kings still on the board, by player.
    bool hasKing(int player) const { return app.chessboard.king(player) != nullptr; }

    struct Side {
        std::unique_ptr<engine::Dirovozive> engine;
        std::unique_ptr<engine::BraskChessBridge> bridge;
        std::unique_ptr<ai::ChessAI> ai;
        int counter = 0;
        double wait = 0;
    };

    App app;
    game::GameGroup gameGroup;
    platform::DisplayObject groupRoot;
    std::array<std::vector<game::ChessPiece*>, 3> lists;  // by player 1..2
    std::array<Side, 2> sides;
    std::vector<std::string> errors;
    int frames = 0;

  private:
    ComputerGameOptions options_;
    platform::FrameListenerId listener;
};

}  // namespace tarvenon::testing

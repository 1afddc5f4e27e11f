#pragma once
// A computer opponent of the game scene with an engine of its own, so that two of them can
// play each other (one engine serves one search at a time). Header only: the benchmarks use
// it too.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ai/chessai.h"
#include "ai/enginebridge.h"
#include "app/app.h"
#include "engine/position.h"
#include "scenes/game.h"

namespace tarvenon::testing {

struct OwnComputerOptions {
    unsigned seed = 1;
    // The engine's processor clock; unset: the App's, which stands still on the headless
    // backend, so that every search ends in its first slice.
    std::function<double()> engineClock;
    // Runs before each decision step and each slice (the benchmark's engine-time count).
    std::function<void()> beforeEachCall;
};

class OwnEngineComputer : public scenes::ComputerController {
  public:
    OwnEngineComputer(App& app, int slot, int difficulty, std::vector<game::ChessPiece*>& pieces,
                      OwnComputerOptions options)
        : options_(std::move(options)),
          rng_(std::make_shared<std::mt19937>(options_.seed)),
          engine_(std::make_unique<engine::Engine>(
              engine::SearchClock{options_.engineClock
                                      ? options_.engineClock
                                      : [&app] { return app.platform->runtime.processorTime(); },
                                  {}},
              random())),
          bridge_(*engine_, app.chessboard, app.moves, app.gameModel),
          ai_(ai::ChessAI::create(
              {.playerOwnershipID = slot, .difficulty = difficulty, .pieces = &pieces},
              {.chessboard = app.chessboard,
               .moves = app.moves,
               .gameModel = app.gameModel,
               .bridge = bridge_,
               .requestQueueMove = {},
               .gameError =
                   [&app](const std::string& title, const std::string& text) {
                       if (app.gameError) app.gameError(title, text);
                   },
               .random = random()})) {}

    double update() override {
        if (options_.beforeEachCall) options_.beforeEachCall();
        return ai_->update();
    }
    void resumeCoroutineIfSuspended() override {
        if (options_.beforeEachCall) options_.beforeEachCall();
        ai_->resumeCoroutineIfSuspended();
    }
    void destroy() override { ai_->destroy(); }

    // A factory for the game scene: every computer slot gets one, seeded by its slot.
    static scenes::ComputerFactory factory(App& app, OwnComputerOptions options) {
        return [&app, options](int slot, int difficulty, std::vector<game::ChessPiece*>& pieces) {
            OwnComputerOptions o = options;
            o.seed = options.seed * 10 + static_cast<unsigned>(slot);
            return std::make_unique<OwnEngineComputer>(app, slot, difficulty, pieces, o);
        };
    }

  private:
    std::function<int(int, int)> random() {
        auto rng = rng_;
        return [rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*rng); };
    }

    OwnComputerOptions options_;
    std::shared_ptr<std::mt19937> rng_;
    std::unique_ptr<engine::Engine> engine_;
    ai::EngineBridge bridge_;
    std::unique_ptr<ai::ChessAI> ai_;
};

}  // namespace tarvenon::testing

#pragma once
// The tutorial: a scripted lesson of nine steps on the game board. A text box with a pointing
// arm tells the user what to do; the script places pieces, moves the black pawns itself and
// goes on when the board shows that the user did what was asked.

#include <optional>
#include <string>
#include <vector>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::game {
class GameModel;
}

namespace tarvenon::scenes {

class Tutorial {
  public:
    explicit Tutorial(SceneContext& ctx);
    ~Tutorial();
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    // Begins the lesson at step 1 with the game scene's piece creator; builds the lesson's
    // display group in parent and returns it.
    platform::DisplayObject start(const game::PieceCreator& createPiece,
                                  platform::DisplayObject parent);
    // The per-frame step test: at most one step a frame.
    void enterFrame();
    void setText(const std::string& text);
    void moveTextTo(double x, double y);
    void pointTo(double x, double y);
    void hideArm();
    void showArm();
    // Stops the step test and the pending removals and removes the display group.
    void destroy();

    int progress() const { return progress_; }
    platform::DisplayObject group() const { return group_; }
    platform::DisplayObject backgroundBox() const { return backgroundBox_; }
    platform::DisplayObject boxText() const { return boxText_; }
    platform::DisplayObject circle() const { return circle_; }
    platform::DisplayObject line(int i) const { return lines_.at(i - 1); }

    game::ChessPiece* firstRook = nullptr;
    game::ChessPiece *pawn1 = nullptr, *pawn2 = nullptr, *pawn3 = nullptr;
    game::ChessPiece *queueBishop = nullptr, *queuePawn = nullptr, *queueQueen = nullptr;
    game::ChessPiece *lastOfBasicsRook1 = nullptr, *lastOfBasicsRook2 = nullptr;
    game::ChessPiece *lastOfBasicsKnight = nullptr, *lastOfBasicsKing = nullptr;

  private:
    // A square (fractions allowed) relative to the board's centre.
    platform::Point squarePoint(double x, double y) const;
    game::ChessPiece* create(int owner, game::PieceType type, game::Square square);
    // Out of play at once (no touch, no queued move, off the board grid, not selected);
    // the picture goes 500 ms later.
    void retire(game::ChessPiece* piece);
    void rememberRook();
    bool rookMovedOffMemory() const;

    SceneContext& ctx_;
    game::PieceCreator createPiece_;
    int progress_ = 1;
    int mem1 = 0, mem2 = 0;
    platform::DisplayObject group_, backgroundBox_, boxText_, circle_;
    std::vector<platform::DisplayObject> lines_;
    double boxDestX_ = 0, boxDestY_ = 0, circleDestX_ = 0, circleDestY_ = 0;
    std::optional<platform::FrameListenerId> frameListener_;
    std::vector<platform::Timer> timers_;
};

// The lesson's game: two players on the 8 x 8 board, the user white with nobody on black,
// the default cool-down and queued moves on (the lesson teaches them).
void configureTutorialGame(game::GameModel& model);
// Writes that configuration and enters the game scene.
void startTutorial(SceneContext& ctx);

}  // namespace tarvenon::scenes

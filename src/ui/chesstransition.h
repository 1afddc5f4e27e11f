#pragma once
// The full-screen piece transition: a swarm of piece pictures and a cover picture that fly
// in over every scene and off again; and the endless rain of piece pictures that screens use
// as a backdrop.

#include <random>
#include <vector>

#include "platform/display.h"
#include "ui/uicontext.h"

namespace tarvenon::game {
class GameModel;
}

namespace tarvenon::ui {

class ChessTransition {
  public:
    static constexpr int kCoverPieces = 100;

    // Builds the cover picture and the (empty) cover group above every scene. The pieces
    // are drawn from the model's piece set at its board size.
    ChessTransition(const UiContext& ui, const game::GameModel& model);

    // Starts the cover animation and returns at once.
    void cover();
    // Sends the cover pieces off to the right and fades the cover picture out.
    void uncover();
    // A new group of `count` pieces already falling; `speed` divides every duration and delay.
    // The pieces fall again and again until the group is removed.
    platform::DisplayObject getFallingPieces(int count, double speed = 1);

    platform::DisplayObject coverImage() const { return coverImage_; }
    platform::DisplayObject coverGroup() const { return coverGroup_; }

  private:
    int random(int lo, int hi);
    std::string randomPieceFile();
    void fall(platform::DisplayObject piece, double speed);
    UiContext ui_;
    const game::GameModel& model_;
    platform::DisplayObject coverImage_;
    platform::DisplayObject coverGroup_;
    std::vector<platform::DisplayObject> pieces_;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace tarvenon::ui

#pragma once
// The puzzle mode screen, an overlay standing in for a puzzle mode still to come: a daily-puzzle
// row, the user's puzzle games and the global high scores, all disabled or empty under a notice
// that the mode is under development. Only Back does anything.

#include "platform/composer.h"
#include "platform/widget.h"
#include "scenes/survivallevel.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

class PuzzleLevelScene : public platform::Scene {
  public:
    explicit PuzzleLevelScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    // Removed once hidden: every opening builds it anew.
    void hide(platform::SceneEvent& event) override;

    int levelChosen() const { return level_; }
    const ModePanel& panel() const { return panel_; }
    const ModeBottomRow& bottomRow() const { return bottom_; }
    platform::Button attemptButton() const { return attempt_; }
    platform::DisplayObject cover() const { return cover_; }
    ModeLists& lists() { return lists_; }

  private:
    void close();

    SceneContext& ctx_;
    int level_ = 3;
    ModePanel panel_;
    ModeBottomRow bottom_;
    platform::Button attempt_;
    platform::DisplayObject cover_;
    ModeLists lists_;
};

void registerPuzzleLevelScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

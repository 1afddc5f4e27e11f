#pragma once
// The campaign selection overlay: the difficulty (and, once unlocked, the speed) of the
// classic campaign, what the difficulty means, and Start or Resume of the autosaved
// campaign of that difficulty and speed. Shown as a modal overlay over the menu.

#include <functional>
#include <string>

#include "platform/composer.h"
#include "platform/runtime.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// The Resume label for a record; the speed label shows only while speeds are unlocked.
std::string resumeLabel(int difficulty, int speedIndex, bool withSpeed, int level, int time);

class ClassicLevelScene : public platform::Scene {
  public:
    explicit ClassicLevelScene(SceneContext& ctx) : ctx_(ctx) {}
    ~ClassicLevelScene() override;
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;

    platform::Button difficultyButton(int index) const { return difficulty_[index - 1]; }
    platform::Button speedButton(int index) const { return speed_[index - 1]; }
    bool hasSpeedRow() const { return withSpeed_; }
    platform::Button resumeButton() const { return resume_; }
    platform::Button startButton() const { return start_; }
    platform::Button backButton() const { return back_; }
    platform::DisplayObject description() const { return description_; }
    platform::DisplayObject picture() const { return picture_; }
    platform::DisplayObject arrow() const { return arrow_; }

  private:
    double buttonHeight() const;
    bool isSmall() const;
    platform::DisplayObject newLabel(const char* text, double y);
    platform::Button newButton(const std::string& text, double left, double top, double width,
                               double fontSize, double corner, std::function<void()> onRelease);
    void buildBackdrop();
    platform::DisplayObject buildTitle();
    double buildDifficultyRow(platform::DisplayObject title);
    double buildSpeedRow(double top);
    void buildDescription(double rowBottom);
    void buildButtons();
    void buildArrow();
    void chooseDifficulty(int index);
    void chooseSpeed(int index);
    void refresh();
    void start();
    void resume();
    void placePicture();

    SceneContext& ctx_;
    bool withSpeed_ = false;
    bool leaving_ = false;
    platform::Button difficulty_[3];
    platform::Button speed_[3];
    platform::Button resume_, start_, back_;
    platform::DisplayObject picture_, description_, arrow_;
    double pictureSide_ = 0, pictureY_ = 0;
    platform::Timer arrowTimer_;
};

void registerClassicLevelScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

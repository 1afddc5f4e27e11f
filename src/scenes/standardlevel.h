#pragma once
// The standard-game selection overlay: one game against the computer on the 8 x 8 board at
// a level (1 to 9) and a speed (1, 5 or 15 s of cool-down). Every choice goes to the
// settings at once; Start refuses a locked level and a level above what the device runs.

#include <array>
#include <functional>
#include <string>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// Scene parameter: the menu's benchmark run, taking a kind ("practice" from here).
inline constexpr const char* kRunDeviceBenchmarkKey = "runDeviceBenchmark";
using RunDeviceBenchmark = std::function<void(const std::string& kind)>;

// Level of a slider value 0..100: eight equal eighths, level 9 only at the right end.
int standardLevelOfSliderValue(int value);
// The whole slider value nearest the level's stop, (level - 1) x 100 / 8, rounding halves up
// so that the value maps back to the same level.
int sliderValueOfStandardLevel(int level);

// The stored computer level of standard games (currentPracticeDifficulty), 3 when missing.
int storedPracticeDifficulty(const SceneContext& ctx);
bool isStandardLevelUnlocked(const SceneContext& ctx, int level);
// The native alert that refuses a level still locked.
void showLevelLockedAlert(SceneContext& ctx, int level);
// Writes the configuration of a standard game against the computer at that level and cool-down
// and enters the game scene.
void startStandardGame(SceneContext& ctx, int level, double coolDownTime);

class StandardLevelScene : public platform::Scene {
  public:
    explicit StandardLevelScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    // Removed once hidden: every opening builds it anew from the settings.
    void hide(platform::SceneEvent& event) override;

    // The stored choices (defaults when missing or out of range).
    int level() const;
    int speed() const;

    platform::DisplayObject panel() const { return panel_; }
    platform::DisplayObject title() const { return title_; }
    platform::DisplayObject valueLabel() const { return value_; }
    platform::Slider slider() const { return slider_; }
    const std::array<platform::Button, 3>& speedButtons() const { return speeds_; }
    platform::Button startButton() const { return start_; }
    platform::Button backButton() const { return back_; }
    platform::Button benchmarkButton() const { return benchmark_; }

  private:
    void takeBenchmarkRunner(const platform::ParamsRef& params);
    double bottomRowY() const;
    void buildPanel();
    void buildComputerRow();
    double buildSpeedRow();
    void buildGoal(double secondsY);
    // Back and Start on the bottom row, and the hidden Benchmark.
    void buildButtons();
    void onSlider(int value);
    void refresh();
    void chooseSpeed(int speed);
    void styleSpeeds();
    void onStart();

    SceneContext& ctx_;
    RunDeviceBenchmark runDeviceBenchmark_;
    platform::DisplayObject panel_, title_, value_;
    platform::Slider slider_;
    std::array<platform::Button, 3> speeds_;
    platform::Button start_, back_, benchmark_;
};

void registerStandardLevelScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

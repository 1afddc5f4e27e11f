#pragma once
// The first scene of every run: a title, a status text and a flickering progress bar while ten
// short steps run 1 ms apart (the engine bridge, the device benchmark, the unlock and
// leaderboard tables, freeing hidden scenes). Then the main menu opens. It also sets the
// master volume for the whole run.

#include <functional>
#include <optional>
#include <string>

#include "platform/composer.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr int kLoadingSteps = 10;
inline constexpr double kLoadingVolume = 0.1;

// The screen edges and centre the scene lays itself out by.
struct LoadingScreen {
    double screenCX = 160, screenCY = 240;
    double screenL = 0, screenR = 320, screenB = 480;
};

// What the steps use of the app's services; the start-up wires them.
struct LoadingServices {
    // Unset: the backend's content area.
    std::function<LoadingScreen()> screen;
    std::string defaultGameFont = "fonts/BLKCHCRY.TTF";
    std::string readableTextGameFont = "fonts/Roboto-Regular.ttf";
    // The stored benchmark: the highest difficulty, or none when never measured. Unset: none.
    std::function<std::optional<int>()> storedBenchmark;
    // Keeps a measured highest difficulty (also 0) as measured.
    std::function<void(int highestDifficulty)> storeBenchmark;
    // Load the unlock and leaderboard tables, each unless it is set already.
    std::function<void()> loadUnlockables;
    std::function<void()> loadLeaderboardPaths;
};

// Makes the engine and its bridge unless they exist.
void loadEngineBridge(SceneContext& ctx);

// The services over the context's members (screen metrics, fonts, settings, tables).
LoadingServices appLoadingServices(SceneContext& ctx);
// Registers the scene under the start-up's name for it.
void registerLoadingScene(SceneContext& ctx, LoadingServices services);
void registerLoadingScene(SceneContext& ctx);

class LoadingScene : public platform::Scene {
  public:
    LoadingScene(SceneContext& ctx, LoadingServices services);
    ~LoadingScene() override;

    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;

    // Width of the bar for a fraction 0..1 of the work.
    void updateProgress(double fraction);

    int nextStep() const { return step_; }
    double fractionDone() const { return fraction_; }
    platform::DisplayObject statusText() const { return status_; }
    platform::DisplayObject progressBar() const { return bar_; }

  private:
    void runStep();
    void settleBenchmark();

    SceneContext& ctx_;
    LoadingServices services_;
    LoadingScreen screen_;
    platform::DisplayObject title_;
    platform::DisplayObject status_;
    platform::DisplayObject bar_;
    platform::Timer steps_;
    int step_ = 1;
    double fraction_ = 0;
    bool menuOpened_ = false;
    void openMenu();
};

}  // namespace tarvenon::scenes

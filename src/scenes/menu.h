#pragma once
// The main menu, as far as the game relies on it: it empties the game mode when shown, opens
// on the page named by `currentScreen`, tells the user about a forfeited online game when
// entered with "showYouCantLeaveGameLikeThat", and removes itself when hidden.

#include "platform/composer.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::scenes {

inline constexpr const char* kMenuScene = "menu";

class MenuScene : public platform::Scene {
  public:
    explicit MenuScene(App& app) : app_(app) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    platform::DisplayObject pageTitle() const { return pageTitle_; }

  private:
    App& app_;
    platform::DisplayObject pageTitle_;
};

// Registers the menu unless a fuller one is registered already.
void registerMenuScene(App& app);

}  // namespace tarvenon::scenes

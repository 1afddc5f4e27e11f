#pragma once
// The online ready screen, entered on both devices when the found-opponent countdown ends:
// it sets up the online game, shows both names and the start position from this device's
// side, and gives the players ten seconds to declare themselves ready. Player 1 then sends
// the start message, whose arrival takes each device into the game.

#include <memory>

#include "platform/composer.h"
#include "platform/runtime.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr const char* kReadyScreenText = "READY?";

class ReadyScreen : public platform::Scene {
  public:
    explicit ReadyScreen(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;
    platform::DisplayObject strip() const { return strip_; }
    platform::DisplayObject preview() const { return board_; }
    platform::DisplayObject countdownText() const { return count_; }

  private:
    void buildTitle();
    void buildPreview(double side);
    void buildNames(double side);
    void buildCountdown(double side);
    void listenForLeave();
    void buildReadyButton();
    void tick();
    void sendReady();
    void tapReady();
    void leave();
    SceneContext& ctx_;
    platform::DisplayObject board_, count_, ready_, strip_;
    platform::Timer countdown_, leaveTimer_;
    std::vector<platform::Timer> blink_;
    int count_left_ = 10;
    bool readySent_ = false, tapped_ = false, leaving_ = false;
    // The start message may come after this screen is gone; it must not touch it then.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerReadyScreen(SceneContext& ctx);

}  // namespace tarvenon::scenes

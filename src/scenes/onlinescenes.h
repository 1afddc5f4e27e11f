#pragma once
// Three small online scenes that no screen of the game opens yet: the lobby overlay that
// announces lobbies to come, a log-in splash that passes straight on to the menu, and a
// room-test scene that joins a room under a random name and exchanges chat texts.

#include <string>

#include "platform/composer.h"
#include "platform/runtime.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr const char* kLobbyEmptyText = "Lobby system coming soon.";

// Parameter: "levelChosen" (int, a standard level number).
class LobbyScene : public platform::Scene {
  public:
    explicit LobbyScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;

  private:
    SceneContext& ctx_;
};

class LoginScene : public platform::Scene {
  public:
    explicit LoginScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;

  private:
    SceneContext& ctx_;
};

class RoomTestScene : public platform::Scene {
  public:
    RoomTestScene(SceneContext& ctx, std::string userName)
        : ctx_(ctx), userName_(std::move(userName)) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;
    platform::DisplayObject status() const { return status_; }

  private:
    SceneContext& ctx_;
    std::string userName_;
    platform::DisplayObject status_;
};

// Registers the three; the room-test scene's random name is drawn here, once per run.
void registerOnlineScenes(SceneContext& ctx);

}  // namespace tarvenon::scenes

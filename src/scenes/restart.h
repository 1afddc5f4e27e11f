#pragma once
// The restart scene: shows a short title, removes the scenes it is told to remove and enters
// the wanted one, so that a screen (also the one that was showing) is built with fresh state.
//
// Parameters: "title" (std::string, "Rebuilding game..." when none), "goBackToThisScene"
// (std::string, always removed; entered when no "goToThisScene"), "goToThisScene"
// (std::string, removed and entered), "passParams" (platform::ParamsRef for the entered scene).

#include <string>

#include "platform/composer.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr const char* kRestartDefaultTitle = "Rebuilding game...";

struct RestartRequest {
    std::string title{};  // empty: the default
    std::string goBackToThisScene{};
    std::string goToThisScene{};  // empty: none
    platform::ParamsRef passParams{};
};

// The restart scene's parameters for a request.
platform::ParamsRef restartParams(const RestartRequest& request);

class RestartScene : public platform::Scene {
  public:
    explicit RestartScene(SceneContext& ctx) : ctx_(ctx) {}
    void show(platform::SceneEvent& event) override;
    platform::DisplayObject titleText() const { return title_; }

  private:
    SceneContext& ctx_;
    platform::DisplayObject title_;
};

void registerRestartScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

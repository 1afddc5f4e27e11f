#pragma once
// A small first screen used until the loading scene exists: a title and a dialog.

#include "platform/composer.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

class StandInScene : public platform::Scene {
  public:
    explicit StandInScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;

  private:
    SceneContext& ctx_;
};

void registerStandInScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

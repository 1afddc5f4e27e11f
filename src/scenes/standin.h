#pragma once
// A small first screen used until the loading scene exists: a title and a dialog.

#include "platform/composer.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::scenes {

class StandInScene : public platform::Scene {
  public:
    explicit StandInScene(App& app) : app_(app) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;

  private:
    App& app_;
};

void registerStandInScene(App& app);

}  // namespace tarvenon::scenes

#pragma once
// The credits overlay: who made the game and whose artwork and code it uses, over a dark
// panel, with a "BACK" button that slides it down again. It holds no state and reads nothing.

#include <string>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// The overlay's text block.
const std::string& creditsText();

class CreditsScene : public platform::Scene {
  public:
    explicit CreditsScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;

    platform::DisplayObject panel() const { return panel_; }
    platform::DisplayObject textBlock() const { return text_; }
    platform::Button backButton() const { return back_; }

  private:
    SceneContext& ctx_;
    platform::DisplayObject panel_, text_;
    platform::Button back_;
};

void registerCreditsScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

#pragma once
// The dialog overlays: "popup" (title, body, one to three buttons side by side, an optional
// text field) and "popuplistbuttons" (up to four stacked full-width buttons, an optional text
// box). Callers pass ui::PopupParams under ui::kPopupParamsKey and close the overlay from a
// button's listener; the scenes never close themselves. Every opening builds anew.

#include <memory>
#include <string>

#include "platform/composer.h"
#include "ui/dialog.h"
#include "ui/popupparams.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

class PopupScene : public platform::Scene {
  public:
    explicit PopupScene(SceneContext& ctx) : ctx_(ctx) {}
    void show(platform::SceneEvent& event) override;
    const ui::DialogView& dialog() const { return dialog_; }
    // The group that holds the dialog; its vertical offset is the entrance and the drag.
    platform::DisplayObject group() const { return group_; }

  private:
    SceneContext& ctx_;
    ui::DialogView dialog_;
    platform::DisplayObject group_;
};

class PopupListButtonsScene : public platform::Scene {
  public:
    explicit PopupListButtonsScene(SceneContext& ctx) : ctx_(ctx) {}
    void show(platform::SceneEvent& event) override;
    // button1 .. button4 in that order (missing ones are inert handles).
    const std::vector<platform::Button>& buttons() const { return buttons_; }
    platform::DisplayObject panel() const { return panel_; }
    platform::DisplayObject group() const { return group_; }

  private:
    SceneContext& ctx_;
    platform::DisplayObject group_;
    std::vector<platform::Button> buttons_;
    platform::DisplayObject panel_;
};

void registerPopupScenes(SceneContext& ctx);

// Opens a dialog overlay, modal, with these parameters (through the navigation).
void showPopup(SceneContext& ctx, ui::PopupParams popup, platform::Effect effect, double time,
               const std::string& scene = ui::kPopupScene);

}  // namespace tarvenon::scenes

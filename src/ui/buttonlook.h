#pragma once
// The look every button of the game has: a ripple that grows from the finger and a two-layer
// drop shadow whose depth follows an elevation from 0 to 7. Installed as the platform's
// button factory; the engine's plain button still draws the face and the label.

#include <string>

#include "platform/display.h"
#include "platform/widget.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::ui {

// What the look reads beside the plain button's options.
struct LookOptions {
    platform::Color touchCircleColor{1, 1, 1, 1};
    bool hideShadow = false;
    bool noFade = false;
    double z = 3;
};

class MaterialDesignButtons {
  public:
    static constexpr const char* kShadowImage = "plugin/materialdesignbuttons/shadow.png";
    static constexpr const char* kShadowNoFadeImage =
        "plugin/materialdesignbuttons/shadow_nofade.png";
    static constexpr const char* kShadowCircleImage = "plugin/materialdesignbuttons/shadowcirc.png";
    static constexpr const char* kShadowCircleNoFadeImage =
        "plugin/materialdesignbuttons/shadowcirc_nofade.png";
    static constexpr const char* kRippleEffect = "filter.materialDesignButtons.button";
    // Names of the button's parts, for callers and tests.
    static constexpr const char* kRippleName = "ripple";
    static constexpr const char* kShadow1Name = "shadow1";
    static constexpr const char* kShadow2Name = "shadow2";

    explicit MaterialDesignButtons(platform::Platform& platform);

    // Makes a button with the look (the plain button's options pass through).
    platform::Button newButton(platform::DisplayObject parent, platform::ButtonOptions options,
                               LookOptions look = {});
    // Installs newButton as the platform's button factory.
    void initHooks();

    // The elevation: reading gives it, writing clamps it to 0..7 and restyles the shadows.
    double z(const platform::Button& button) const;
    void setZ(const platform::Button& button, double z);
    // The face, by whose size callers lay buttons out.
    static platform::DisplayObject shape(const platform::Button& button) { return button.face(); }
    static platform::DisplayObject ripple(const platform::Button& button);

  private:
    platform::Platform& p_;
};

}  // namespace tarvenon::ui

#pragma once
// The unlock card: applies the unlock named by "key" when it is created, shows its title,
// text and picture, and a tap on the strip under "TAP HERE TO CONTINUE" enters "nextScene"
// with "nextParams". It removes itself when hidden, so every entry applies and builds anew.
//
// Parameters: "key" (std::string), "nextScene" (std::string), "nextParams"
// (platform::ParamsRef, optional).

#include <string>

#include "platform/composer.h"

namespace tarvenon::scenes {
struct SceneContext;
}
namespace tarvenon::data {
struct Unlockable;
}

namespace tarvenon::scenes {

inline constexpr const char* kUnlockContinueText = "TAP HERE TO CONTINUE";

class UnlockScene : public platform::Scene {
  public:
    explicit UnlockScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    platform::DisplayObject continueText() const { return continue_; }
    platform::DisplayObject strip() const { return strip_; }

  private:
    const data::Unlockable* applyUnlock(const std::string& key);
    void buildBackground();
    double buildHeading();
    double buildTitle(const data::Unlockable* unlock, double headingH);
    double buildDescription(const data::Unlockable* unlock, double titleH);
    double buildPicture(const data::Unlockable& unlock, double top, double titleH);
    void buildContinue(double top, double titleH);
    void buildTapStrip(const platform::ParamsRef& params);
    SceneContext& ctx_;
    platform::DisplayObject title_, continue_, strip_;
    bool leaving_ = false;
};

void registerUnlockScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

#pragma once
// The campaign-complete screen: names the difficulty completed, shows the campaign's time
// and the difficulty's leaderboard picture over falling pieces, posts the time to the
// leaderboard hook, and leads back to the menu. Takes no parameters.

#include <string>

#include "platform/composer.h"

namespace tarvenon::scenes {
struct SceneContext;
}
namespace tarvenon::data {
struct Leaderboard;
}

namespace tarvenon::scenes {

// "EASY MODE COMPLETE" and the like, by the campaign's difficulty.
std::string winClassicSubtitle(int difficulty);

class WinClassicScene : public platform::Scene {
  public:
    explicit WinClassicScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;

    platform::DisplayObject heading() const { return heading_; }
    platform::DisplayObject subtitle() const { return subtitle_; }
    platform::DisplayObject clock() const { return clock_; }
    platform::DisplayObject picture() const { return picture_; }
    platform::DisplayObject backLabel() const { return backLabel_; }
    platform::DisplayObject backStrip() const { return backStrip_; }
    platform::DisplayObject leaderboardLabel() const { return leaderboardLabel_; }

  private:
    const data::Leaderboard& postCampaignTime(int diff, int time);
    void buildBackground();
    void buildHeadings(int diff);
    void buildClock(int time);
    void buildPicture(const std::string& image, double side);
    void buildLinks(double pictureSide);
    void uncover();
    SceneContext& ctx_;
    bool leaving_ = false;
    platform::DisplayObject heading_, subtitle_, clock_, picture_, backLabel_, backStrip_,
        leaderboardLabel_;
};

void registerWinClassicScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

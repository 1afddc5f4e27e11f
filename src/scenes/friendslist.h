#pragma once
// The friends overlays: the friends list (friends with their three ratings, incoming friend
// requests with "Accept", and the user's own requests still waiting) and the add-friend
// overlay (a user search and a friend request with a message). Each opening builds the
// overlay afresh; a step between overlays closes the one on screen before opening the next.

#include <memory>
#include <string>
#include <vector>

#include "online/playerdata.h"
#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr const char* kOverlayToGoBackToKey = "overlayToGoBackTo";

// A name as a row shows it: longer than 17 bytes becomes its first 14 and "...".
std::string shortRowName(const std::string& name);
// A rating's colour: white at 1000, turning red below and green above.
platform::Color ratingColor(double rating);

// Closes the overlay on screen (slide-down) and then opens `next` modally, sliding up.
void swapOverlay(SceneContext& ctx, double closeMs, const std::string& next,
                 platform::ParamsRef params = nullptr,
                 platform::Effect openEffect = platform::Effect::slideUp, double openMs = 400);

class FriendsListScene : public platform::Scene {
  public:
    explicit FriendsListScene(SceneContext& ctx) : ctx_(ctx) {}
    ~FriendsListScene() override { *alive_ = false; }
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;

    platform::ScrollView friendsArea() const { return friends_; }
    platform::ScrollView requestsArea() const { return requests_; }
    platform::Button backButton() const { return back_; }
    platform::Button addFriendButton() const { return add_; }
    const std::vector<platform::Button>& acceptButtons() const { return accepts_; }

  private:
    void refresh();
    void showFriends(const std::vector<online::BuddyEntry>& friends);
    void showRequests(const std::vector<online::BuddyEntry>& incoming);
    void accept(platform::Button b, const std::string& name);
    void clear(platform::ScrollView area);
    platform::DisplayObject text(platform::DisplayObject parent, const std::string& s, double x,
                                 double y, double size, bool title = false, double wrap = 0);

    SceneContext& ctx_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    platform::ScrollView friends_, requests_;
    double friendsH_ = 0, requestsH_ = 0;
    platform::Button back_, add_;
    std::vector<platform::Button> accepts_;
};

class AddFriendScene : public platform::Scene {
  public:
    explicit AddFriendScene(SceneContext& ctx) : ctx_(ctx) {}
    ~AddFriendScene() override { *alive_ = false; }
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;

    platform::TextField searchField() const { return field_; }
    platform::ScrollView resultsArea() const { return results_; }
    platform::Button backButton() const { return back_; }
    const std::vector<platform::Button>& addButtons() const { return adds_; }

  private:
    void search(const std::string& text);
    void showUsers(const std::vector<std::string>& users);
    void askToAdd(const std::string& name);

    SceneContext& ctx_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string goBackTo_;
    std::string searchedLast_;
    platform::TextField field_;
    platform::ScrollView results_;
    platform::Button back_;
    std::vector<platform::Button> adds_;
};

void registerFriendsScenes(SceneContext& ctx);

}  // namespace tarvenon::scenes

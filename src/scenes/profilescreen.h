#pragma once
// The profile overlay: the logged-in user's name, e-mail and three ratings, a way to the
// add-friend overlay, and account deletion after a confirmation and a password check.

#include <functional>
#include <memory>
#include <string>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr const char* kOnlineToStartKey = "onlineToStart";
using OnlineToStart = std::function<void()>;

class ProfileScene : public platform::Scene {
  public:
    explicit ProfileScene(SceneContext& ctx) : ctx_(ctx) {}
    ~ProfileScene() override { *alive_ = false; }
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;

    platform::DisplayObject emailValue() const { return email_; }
    platform::DisplayObject ratingValue(int i) const { return ratings_[i]; }
    platform::Button backButton() const { return back_; }
    platform::Button addFriendButton() const { return add_; }
    platform::Button deleteButton() const { return delete_; }

  private:
    void buildPanel();
    void buildDetails(const std::string& name);
    void buildButtons();
    void fetchDetails(const std::string& name);
    void confirmDeletion();

    SceneContext& ctx_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    platform::DisplayObject email_, ratings_[3];
    platform::Button back_, add_, delete_;
};

// Runs the deletion of the second popup's "Yes" for the typed password.
void deleteAccountWithPassword(SceneContext& ctx, const std::string& password);

void registerProfileScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

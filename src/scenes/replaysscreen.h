#pragma once
// The saved-replays list: an overlay that lists the replays of the saved-replays store in
// the order of saving (the first hundred) and opens any of them in the replay viewer.
// It reads no parameters and closes with a slide down.

#include <vector>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr int kMaxListedReplays = 100;

class ReplaysScreenScene : public platform::Scene {
  public:
    explicit ReplaysScreenScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;

    platform::DisplayObject title() const { return title_; }
    platform::ScrollView list() const { return list_; }
    platform::Button backButton() const { return back_; }
    // One per listed row, row 1 first.
    const std::vector<platform::Button>& watchButtons() const { return watch_; }

  private:
    // Reads the store and lists its replays anew.
    void fill();
    void watch(int index);

    SceneContext& ctx_;
    platform::DisplayObject panel_, title_;
    platform::ScrollView list_;
    platform::Button back_;
    std::vector<platform::DisplayObject> rows_;
    std::vector<platform::Button> watch_;
    double listWidth_ = 0, listHeight_ = 0;
};

void registerReplaysScreenScene(SceneContext& ctx);

}  // namespace tarvenon::scenes

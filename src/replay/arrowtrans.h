#pragma once
// The queued-move arrow of a replayed piece. It has the parts of the live arrow (line from
// the piece's centre, circle on the target, the queue-position bubble at the middle) but no
// tweens: every operation takes the time since the queue record that set the arrow's target
// and sets what the live arrow's 1000 ms out-quart animation shows at that instant. Only the
// line's turn while it is visible eases from what the previous frame left.

#include <memory>
#include <optional>

#include "game/conflictgroups.h"
#include "platform/display.h"
#include "replay/exact.h"

namespace tarvenon::platform {
class Platform;
}
namespace tarvenon::game {
class GameModel;
}

namespace tarvenon::replay {

class ArrowTrans {
  public:
    static constexpr double kTime = 1000;

    struct Options {
        platform::Platform* platform = nullptr;
        const game::GameModel* gameModel = nullptr;  // squareSize
        // The owner's dying flag; without an owner the arrow is never coloured.
        const bool* parentDying = nullptr;
        platform::DisplayObject layer;  // where the arrow's group goes
    };

    static std::unique_ptr<ArrowTrans> create(const Options& options);
    explicit ArrowTrans(const Options& options);
    ArrowTrans(const ArrowTrans&) = delete;
    ArrowTrans& operator=(const ArrowTrans&) = delete;

    // Takes the bubble into the arrow's group, transparent.
    void setQueuePositionBubble(platform::DisplayObject circle, platform::DisplayObject text);
    // Colour shaded 0.2 darker per place after the first (unclamped); black when missing.
    void setColor(std::optional<game::Rgb> color, std::optional<int> place);
    // Every timed operation caps the elapsed ms at 1000; a negative one changes nothing.
    void setTileToPointTo(int dx, int dy, double elapsed);
    void hideTop(double elapsed);
    void showTop(double elapsed);
    void hideBottom(double elapsed);
    void showBottom(double elapsed);
    platform::DisplayObject getGroup() const { return group; }
    void destroy();

    platform::DisplayObject group;
    platform::DisplayObject circle;
    platform::DisplayObject line;
    platform::DisplayObject bubbleCircle;
    platform::DisplayObject bubbleText;
    game::Rgb color{0, 0, 0};
    double number = 0;
    double circleDestX = 0;
    double circleDestY = 0;

  private:
    void applyColor();
    // Sets the eased properties of obj for elapsed ms into a 1000 ms out-quart tween.
    void ease(platform::DisplayObject obj, double elapsed, std::initializer_list<Eased> props);
    double squareSize() const;

    platform::Platform* platform_ = nullptr;
    const game::GameModel* gameModel_ = nullptr;
    const bool* parentDying_ = nullptr;
};

}  // namespace tarvenon::replay

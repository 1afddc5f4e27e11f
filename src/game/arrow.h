#pragma once
// The arrow a piece shows for its queued move: a line from the piece's centre to the target
// square, a circle on the target and the queue-position bubble (made and owned by the piece)
// at the line's middle. Coordinates are relative to the piece's centre; rotations in degrees
// clockwise. Every change is animated over 1000 ms, out-quart.

#include <memory>
#include <optional>

#include "game/conflictgroups.h"
#include "platform/display.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::game {

class ChessPiece;
class GameModel;

// The arrow's drawing, hidden: a group holding the target circle and the line, which points
// down one square from the piece's centre.
struct ArrowShapes {
    platform::DisplayObject group, circle, line;
};
ArrowShapes newArrowShapes(platform::Display& display, platform::DisplayObject layer,
                           double squareSize);

class Arrow {
  public:
    static constexpr double kTime = 1000;

    struct Options {
        platform::Platform* platform = nullptr;
        const GameModel* gameModel = nullptr;  // squareSize, read when built and when pointed
        const ChessPiece* parent = nullptr;    // colours change only while it is not dying
        platform::DisplayObject layer;         // where the arrow's group goes (the piece's
                                               // bottom group)
    };

    // The hidden arrow, coloured black with place 0.
    static std::unique_ptr<Arrow> create(const Options& options);
    explicit Arrow(const Options& options);
    Arrow(const Arrow&) = delete;
    Arrow& operator=(const Arrow&) = delete;

    // Keeps the piece's bubble circle and number and makes both transparent.
    void setQueuePositionBubble(platform::DisplayObject circle, platform::DisplayObject text);
    // Colours circle, line and bubble for a place: 0.2 darker per place after the first
    // (components clamped to 0..1). A missing colour is black, a missing place 0.
    void setColor(std::optional<Rgb> color, std::optional<int> place);
    // Points the arrow at an offset in squares (target minus the piece's square); a visible
    // arrow turns the short way round.
    void setTileToPointTo(int dx, int dy);
    void hideTop();     // bubble out
    void showTop();     // bubble in, at the arrow's middle
    void hideBottom();  // line and circle out
    void showBottom();  // line and circle in
    platform::DisplayObject getGroup() const { return group; }
    // Removes the group (circle and line); the bubble stays with the piece.
    void destroy();

    // The rotation that turns the downward line onto the offset, in -180..180.
    static double rotationFor(int dx, int dy);
    // The colour drawn for a base colour and shade offset, clamped to 0..1.
    static Rgb shaded(Rgb color, double offset);
    // Shade offset of a place: 0 for 0 and 1, then -0.2 per place.
    static double shadeFor(int place);

    platform::DisplayObject group;
    platform::DisplayObject circle;
    platform::DisplayObject line;
    platform::DisplayObject bubbleCircle;
    platform::DisplayObject bubbleText;
    Rgb color{0, 0, 0};
    double number = 0;  // shade offset last applied
    double circleDestX = 0;
    double circleDestY = 0;

  private:
    void applyColor();
    bool parentAlive() const;
    double squareSize() const;

    platform::Platform* platform_ = nullptr;
    const GameModel* gameModel_ = nullptr;
    const ChessPiece* parent_ = nullptr;
};

}  // namespace tarvenon::game

#pragma once
// The display node: the data behind a DisplayObject handle. Game code uses DisplayObject;
// backends read nodes (const) when they render. A parent owns its children; a node's token
// is cleared when it is removed, which turns every handle on it inert.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"

namespace tarvenon::platform {

class Stage;
class DisplayObject;
struct TouchEvent;
struct TapEvent;

enum class Kind { group, container, rect, roundedRect, circle, line, polygon, text, image };
enum class TextAlign { left, center, right };

// A frame grid cut from one image file (frames left to right, then top to bottom).
struct ImageSheet {
    std::string file{};
    double frameWidth = 0;
    double frameHeight = 0;
    int numFrames = 1;
};

// How a shape is filled (or stroked). Kind none draws nothing. For an image object `color`
// is the tint. An effect ("filter.vignetteMask", or a custom one registered by the game)
// takes numeric parameters that transitions can drive ("fill.effect.innerRadius").
struct Paint {
    enum class Type { none, color, image, sheetFrame };
    Type type = Type::color;
    Color color{};
    std::string image{};
    std::shared_ptr<const ImageSheet> sheet{};
    int frame = 1;  // 1-based
    std::string effect{};
    std::map<std::string, double> effectParams{};
};

namespace detail {

struct Node;

// Liveness token shared with every handle. node is cleared on removal.
struct Token {
    Node* node = nullptr;
};

// Widget behaviour attached to a group (button, switch, scroll view, ...).
struct WidgetBase {
    virtual ~WidgetBase() = default;
    // A scroll view answers true when a touch held by one of its descendants has moved far
    // enough for it to take the touch over (the holder then receives cancelled).
    virtual bool wantsTakeOver(const TouchEvent&) { return false; }
};

struct Node {
    Kind kind = Kind::group;
    Stage* stage = nullptr;  // the stage that owns the tree (not owned)
    Node* parent = nullptr;  // not owned
    std::vector<std::unique_ptr<Node>> children{};
    std::shared_ptr<Token> token{};
    std::uint64_t serial = 0;  // unique per stage, for debugging and stable ordering

    // Transform and visibility.
    double x = 0, y = 0;
    double xScale = 1, yScale = 1;
    double rotation = 0;  // degrees, clockwise (y grows downwards)
    double alpha = 1;
    bool isVisible = true;
    bool isHitTestable = false;           // takes touches even while invisible or alpha 0
    double anchorX = 0.5, anchorY = 0.5;  // not used by groups

    // Geometry. rect / roundedRect / image / container / text box: width, height.
    double width = 0, height = 0;
    double cornerRadius = 0;
    double radius = 0;            // circle
    std::vector<Point> points{};  // line: points relative to (x, y); polygon: vertices centred
    Paint fill{};
    Paint stroke{Paint::Type::color, Color{0, 0, 0, 1}, {}, {}, 1, {}, {}};
    double strokeWidth = 0;

    // Text.
    std::string text{};
    std::string font{};
    double fontSize = 14;
    TextAlign align = TextAlign::left;
    double wrapWidth = 0;              // 0: one line per explicit line break
    double boxHeight = 0;              // fixed box height; 0: as tall as the lines
    std::vector<std::string> lines{};  // laid out
    double lineHeight = 0;

    // Image (file, or a frame of a sheet).
    std::string image{};
    std::shared_ptr<const ImageSheet> sheet{};
    int frame = 1;

    // Listeners: return true to take the event.
    std::function<bool(const TouchEvent&)> onTouch{};
    std::function<bool(const TapEvent&)> onTap{};
    std::function<void()> onFinalize{};

    std::string name{};                                // free label (debugging, tests)
    std::unordered_map<std::string, double> custom{};  // named numbers the game tweens
    std::unique_ptr<WidgetBase> widget{};
    // A group that reports one part's bounds as its own (a button whose shadows reach beyond
    // its face); while the part lives, the rest is left out of the group's size.
    std::weak_ptr<Token> boundsFrom{};

    bool isGroupLike() const { return kind == Kind::group || kind == Kind::container; }
};

}  // namespace detail
}  // namespace tarvenon::platform

#pragma once
// The display list. DisplayObject is a weak, copyable handle on a node: once the node is
// removed (or its parent is), every call on the handle is a no-op and every getter returns
// a neutral value (0, false, empty). Parents own their children.
//
// Coordinates: content units, y downwards, rotation in degrees clockwise. A shape's (x, y)
// is its anchor point (anchorX/anchorY, default 0.5 = centre); a group's is its origin.
//
// Named properties (property / setProperty), shared by transitions and setManually:
//   x y xScale yScale rotation alpha width height anchorX anchorY radius cornerRadius
//   strokeWidth fontSize  fill.r fill.g fill.b fill.a  stroke.r stroke.g stroke.b stroke.a
//   fill.effect.<param>   and any other name: a custom number kept on the object.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/node.h"

namespace tarvenon::platform {

class Backend;
class Runtime;

// Resolved property name (fast path for transitions).
enum class Prop {
    x,
    y,
    xScale,
    yScale,
    rotation,
    alpha,
    width,
    height,
    anchorX,
    anchorY,
    radius,
    cornerRadius,
    strokeWidth,
    fontSize,
    fillR,
    fillG,
    fillB,
    fillA,
    strokeR,
    strokeG,
    strokeB,
    strokeA,
    effectParam,
    custom
};
struct PropKey {
    Prop prop = Prop::custom;
    std::string name{};  // effect parameter or custom name
};
PropKey resolveProp(std::string_view name);

class DisplayObject {
  public:
    DisplayObject() = default;

    bool isValid() const { return node() != nullptr; }
    explicit operator bool() const { return isValid(); }
    friend bool operator==(const DisplayObject& a, const DisplayObject& b) {
        return a.node() == b.node();
    }

    Kind kind() const;
    DisplayObject parent() const;

    // Transform and look.
    double x() const;
    double y() const;
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    void translate(double dx, double dy);
    double xScale() const;
    double yScale() const;
    void setScale(double xs, double ys);
    void setXScale(double v);
    void setYScale(double v);
    double rotation() const;
    void setRotation(double deg);
    void rotate(double deg);
    double alpha() const;
    void setAlpha(double a);
    bool isVisible() const;
    void setVisible(bool v);
    bool isHitTestable() const;
    void setHitTestable(bool v);
    double anchorX() const;
    double anchorY() const;
    void setAnchor(double ax, double ay);

    // Size. Groups report their content size; shapes and images their own size.
    double width() const;
    double height() const;
    void setWidth(double w);
    void setHeight(double h);
    void setSize(double w, double h);
    Bounds contentBounds() const;
    // A group's size and bounds become those of `part`, one of its descendants, while it
    // lives: what lies around the part (a shadow, a glow) still draws but is not measured.
    void setBoundsFrom(DisplayObject part);

    // Fill and stroke. On an image, the fill colour is its tint.
    void setFillColor(Color c);
    void setFillColor(float r, float g, float b, float a = 1) { setFillColor(Color{r, g, b, a}); }
    Color fillColor() const;
    void setFill(Paint p);
    Paint fill() const;
    void setFillImage(const std::string& file);
    void setFillEffect(const std::string& effect);  // "filter.vignetteMask", "" for none
    void setFillEffectParam(const std::string& name, double v);
    double fillEffectParam(const std::string& name) const;
    void setStrokeColor(Color c);
    void setStrokeColor(float r, float g, float b, float a = 1) {
        setStrokeColor(Color{r, g, b, a});
    }
    Color strokeColor() const;
    double strokeWidth() const;
    void setStrokeWidth(double w);

    // Shape specifics.
    double radius() const;
    void setRadius(double r);
    double cornerRadius() const;
    void setCornerRadius(double r);
    void append(double x, double y);  // line: add a point (relative to the first)
    std::vector<Point> points() const;

    // Text.
    std::string text() const;
    void setText(std::string_view text);
    double fontSize() const;
    void setFontSize(double size);
    std::string font() const;
    void setFont(const std::string& font);
    std::vector<std::string> textLines() const;  // as laid out

    // Image / sheet frame.
    void setFrame(int frame);  // 1-based, for images cut from a sheet
    int frame() const;

    // Generic named properties (see the table at the top).
    double property(std::string_view name) const;
    void setProperty(std::string_view name, double v);
    double property(const PropKey& key) const;
    void setProperty(const PropKey& key, double v);

    // Free label, for debugging and tests.
    std::string name() const;
    void setName(std::string n);

    // Hierarchy (groups and containers). insert moves obj here (on top, or at a 0-based index).
    int numChildren() const;
    DisplayObject child(int index) const;  // 0-based, bottom first
    void insert(DisplayObject obj);
    void insert(int index, DisplayObject obj);
    void toFront();
    void toBack();
    int indexInParent() const;
    // Removes the object and its subtree. Handles turn inert; transitions on them end.
    void removeSelf();

    // Coordinates.
    Point localToContent(double x, double y) const;
    // Alpha as drawn: the product of the object's and every ancestor's alpha.
    double contentAlpha() const;
    // Drawn at all: the object and every ancestor visible.
    bool isShownOnStage() const;
    Point contentToLocal(double x, double y) const;

    // Listeners; return true to take the event. Replaces any earlier listener.
    void setTouchListener(std::function<bool(const TouchEvent&)> fn);
    void setTapListener(std::function<bool(const TapEvent&)> fn);
    void setFinalizeListener(std::function<void()> fn);  // runs once when removed
    bool hasTouchListener() const;

    // Backend / widget access to the node (nullptr when removed).
    detail::Node* node() const { return token_ ? token_->node : nullptr; }
    static DisplayObject of(detail::Node* n);

  private:
    explicit DisplayObject(std::shared_ptr<detail::Token> t) : token_(std::move(t)) {}
    std::shared_ptr<detail::Token> token_;
};

struct TextOptions {
    std::string text{};
    double x = 0;
    double y = 0;
    double width = 0;   // wrap width; 0: no wrapping
    double height = 0;  // 0: as tall as the text
    std::string font{};
    double fontSize = 14;
    TextAlign align = TextAlign::left;
};

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after `inner`: first inner, then this.
    Affine operator*(const Affine& inner) const;
};
// The map from a node's local coordinates to its parent's (renderers compose these down the
// tree; shapes draw their geometry around the anchor as ownBox describes).
Affine localTransform(const detail::Node& n);
// A non-group node's box in its own coordinates, anchors applied.
Bounds ownBox(const detail::Node& n);

// Owns the display tree. Layers bottom to top: scenes, overlay, objects above every scene,
// alerts.
class Stage {
  public:
    Stage(Backend& backend);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    DisplayObject root() const;
    DisplayObject sceneLayer() const { return scenes_; }
    DisplayObject overlayLayer() const { return overlay_; }
    DisplayObject aboveLayer() const { return above_; }
    DisplayObject alertLayer() const { return alerts_; }
    const detail::Node& rootNode() const { return *root_; }

    // Deepest-first list of objects under a content point whose listener may take a touch,
    // top-down (children before their groups).
    std::vector<DisplayObject> hitTest(double x, double y) const;
    // True when the point lies on this object (or, for a group, on one of its children),
    // honouring visibility, clipping containers and every transform on the way.
    bool hits(const DisplayObject& obj, double x, double y) const;

    // Runs when a node is removed (transitions and input forget it).
    void setRemovalHook(std::function<void(detail::Node&)> fn) { removalHook_ = std::move(fn); }
    // Runs a finalize listener (the platform wraps it in the error boundary); without one
    // the listener runs bare and whatever it throws is dropped.
    using FinalizeRunner = std::function<void(const std::function<void()>&)>;
    void setFinalizeRunner(FinalizeRunner fn) { finalizeRunner_ = std::move(fn); }

    // Internal, used by DisplayObject and Display.
    std::unique_ptr<detail::Node> makeNode(Kind kind);
    void layoutText(detail::Node& n);
    void destroyNode(std::unique_ptr<detail::Node> n);
    Backend& backend() { return backend_; }

  private:
    Backend& backend_;
    std::unique_ptr<detail::Node> root_;
    DisplayObject scenes_, overlay_, above_, alerts_;
    std::uint64_t nextSerial_ = 1;
    std::function<void(detail::Node&)> removalHook_;
    FinalizeRunner finalizeRunner_;
};

// Factory of display objects. Every new object goes on top of `parent`; with a removed
// parent the call creates nothing and returns an inert handle.
class Display {
  public:
    explicit Display(Stage& stage, Backend& backend);

    Stage& stage() { return stage_; }
    DisplayObject newGroup(DisplayObject parent);
    // A group that clips its children to width x height around its origin (anchor-centred).
    DisplayObject newContainer(DisplayObject parent, double width, double height);
    DisplayObject newRect(DisplayObject parent, double x, double y, double w, double h);
    DisplayObject newRoundedRect(DisplayObject parent, double x, double y, double w, double h,
                                 double cornerRadius);
    DisplayObject newCircle(DisplayObject parent, double x, double y, double radius);
    // A line from (x1, y1) to (x2, y2); more points with append. Stroke colour and width.
    DisplayObject newLine(DisplayObject parent, double x1, double y1, double x2, double y2);
    // Vertices as x, y pairs; the polygon is centred on (x, y).
    DisplayObject newPolygon(DisplayObject parent, double x, double y,
                             const std::vector<double>& vertices);
    DisplayObject newText(DisplayObject parent, const TextOptions& options);
    // An image at its file's size (or width x height when given).
    DisplayObject newImage(DisplayObject parent, const std::string& file, double x = 0,
                           double y = 0);
    DisplayObject newImageRect(DisplayObject parent, const std::string& file, double w, double h);
    std::shared_ptr<const ImageSheet> newImageSheet(const std::string& file, double frameWidth,
                                                    double frameHeight, int numFrames);
    DisplayObject newImageRect(DisplayObject parent, std::shared_ptr<const ImageSheet> sheet,
                               int frame, double w, double h);

    // Content size of one line of text in a style (backend metric).
    double measureText(const std::string& font, double size, std::string_view text);

  private:
    DisplayObject adopt(DisplayObject parent, std::unique_ptr<detail::Node> n);
    Stage& stage_;
    Backend& backend_;
};

}  // namespace tarvenon::platform

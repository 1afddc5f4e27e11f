// The display-object handle: every accessor goes through the node behind the token, so a
// removed node's handle reads neutral values and ignores writes.

#include "platform/display.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "platform/nodegeometry.h"

namespace tarvenon::platform {

using detail::Node;

// Implements the reads and writes behind a display-object handle, plus the mapping from property
// names to keys. Each access fetches the node through the handle's token first, so a null node is
// handled before a field is touched. Named properties take a second route: a name becomes a
// PropKey, two tables of member pointers serve the plain fields and colour channels, and a switch
// sends the rest to the setters or maps with extra rules. Hierarchy changes move the owning
// pointer between child lists, so a node must be detached before it is inserted or destroyed.
// Coordinate conversions walk the parent chain.
PropKey resolveProp(std::string_view name) {
    static constexpr std::pair<std::string_view, Prop> table[] = {
        {"x", Prop::x},
        {"y", Prop::y},
        {"xScale", Prop::xScale},
        {"yScale", Prop::yScale},
        {"rotation", Prop::rotation},
        {"alpha", Prop::alpha},
        {"width", Prop::width},
        {"height", Prop::height},
        {"anchorX", Prop::anchorX},
        {"anchorY", Prop::anchorY},
        {"radius", Prop::radius},
        {"path.radius", Prop::cornerRadius},
        {"cornerRadius", Prop::cornerRadius},
        {"strokeWidth", Prop::strokeWidth},
        {"fontSize", Prop::fontSize},
        {"size", Prop::fontSize},
        {"fill.r", Prop::fillR},
        {"fill.g", Prop::fillG},
        {"fill.b", Prop::fillB},
        {"fill.a", Prop::fillA},
        {"stroke.r", Prop::strokeR},
        {"stroke.g", Prop::strokeG},
        {"stroke.b", Prop::strokeB},
        {"stroke.a", Prop::strokeA},
    };
    // Only a full, case-sensitive match counts. Two pairs of names are aliases: "path.radius" and
    // "cornerRadius" give one key, as do "size" and "fontSize". The returned name stays empty
    // because the key alone identifies the field.
    for (auto& [n, p] : table)
        if (n == name) return {p, {}};
    constexpr std::string_view effect = "fill.effect.";
    // substr clamps the count, so a name shorter than the prefix simply fails to match.
    // "fill.effect.innerRadius" loses its 12-character prefix and gives effectParam with the name
    // "innerRadius".
    if (name.substr(0, effect.size()) == effect)
        return {Prop::effectParam, std::string(name.substr(effect.size()))};
    // An unknown name is not an error: a misspelt "rotatoin" becomes a custom number that reads 0
    // until it is written.
    return {Prop::custom, std::string(name)};
}

namespace {

// What a getter reports: `get` applied to the live node, or the empty value of its type
// (0, false, empty) once the node is gone.
template <class Get>
auto read(const DisplayObject& o, Get&& get) {
    using T = std::remove_cvref_t<std::invoke_result_t<Get&, const Node&>>;
    const Node* n = o.node();
    // T has its reference and const stripped, so the caller receives a copy that stays valid after
    // the node is destroyed. std::invoke lets `get` be either a member pointer or a lambda.
    return n ? T(std::invoke(get, *n)) : T{};
}

template <class Map>
double valueOrZero(const Map& m, const std::string& key) {
    // Uses find rather than operator[], so reading an unset key does not add an entry.
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

// How a written number is held in range.
enum class Range { any, nonNegative, unit };

// Limits a value instead of rejecting it: with unit, 1.3 becomes 1 and -0.2 becomes 0; with
// nonNegative, -3 becomes 0 and 250 stays.
double held(Range r, double v) {
    switch (r) {
        case Range::nonNegative:
            return std::max(0.0, v);
        case Range::unit:
            return std::clamp(v, 0.0, 1.0);
        case Range::any:
            break;
    }
    return v;
}

// The named numbers that are one node field each; property() and setProperty() go straight
// to them (the others have rules of their own).
struct NumberField {
    Prop prop;
    double Node::*member;
    // Applied when setProperty() writes; property() returns the stored value as it is.
    Range range;
};
// Width, height and font size are absent on purpose: writing them can rescale points or lay out
// text again, so they must reach their setters through the switch. A row added here bypasses any
// such side effect.
constexpr NumberField kNumberFields[] = {
    {Prop::x, &Node::x, Range::any},
    {Prop::y, &Node::y, Range::any},
    {Prop::xScale, &Node::xScale, Range::any},
    {Prop::yScale, &Node::yScale, Range::any},
    {Prop::rotation, &Node::rotation, Range::any},
    {Prop::alpha, &Node::alpha, Range::unit},
    {Prop::anchorX, &Node::anchorX, Range::any},
    {Prop::anchorY, &Node::anchorY, Range::any},
    {Prop::radius, &Node::radius, Range::nonNegative},
    {Prop::cornerRadius, &Node::cornerRadius, Range::nonNegative},
    {Prop::strokeWidth, &Node::strokeWidth, Range::nonNegative},
};

// The named colour components: one channel of the fill or the stroke colour.
struct ChannelField {
    Prop prop;
    // Together with `channel` this makes a two-step path: first the node's fill or stroke, then
    // one float of that paint's colour.
    Paint Node::*paint;
    float Color::*channel;
};
constexpr ChannelField kChannelFields[] = {
    {Prop::fillR, &Node::fill, &Color::r},     {Prop::fillG, &Node::fill, &Color::g},
    {Prop::fillB, &Node::fill, &Color::b},     {Prop::fillA, &Node::fill, &Color::a},
    {Prop::strokeR, &Node::stroke, &Color::r}, {Prop::strokeG, &Node::stroke, &Color::g},
    {Prop::strokeB, &Node::stroke, &Color::b}, {Prop::strokeA, &Node::stroke, &Color::a},
};

// Linear search that returns a pointer into the static table, so the result never dangles. A null
// result tells the caller to try the next table or the switch.
template <class Field, size_t N>
const Field* fieldFor(const Field (&table)[N], Prop p) {
    for (auto& f : table)
        if (f.prop == p) return &f;
    return nullptr;
}

Size sizeOf(const std::optional<Bounds>& b) {
    // No bounds, as for an empty group or an empty point list, gives an empty size instead of a
    // failure.
    return b ? Size{b->xMax - b->xMin, b->yMax - b->yMin} : Size{};
}

// What width() and height() report: a circle's diameter, the measured extent of a group or
// a line, otherwise the node's own size.
Size measuredSize(const Node& n) {
    // Containers fall through to the last line and report their set size, not the extent of their
    // children.
    if (n.kind == Kind::circle) return {2 * n.radius, 2 * n.radius};
    if (n.kind == Kind::group || n.kind == Kind::line) return sizeOf(detail::localBounds(n));
    return {n.width, n.height};
}

// Takes a node out of its parent's children, handing over its ownership.
std::unique_ptr<Node> detach(Node& n) {
    // Requires a parent whose list holds the node, since the search result is used unchecked.
    // Callers test n.parent first.
    auto& v = n.parent->children;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &n; });
    std::unique_ptr<Node> owned = std::move(*it);
    // The move leaves an empty slot, which must be erased so that no null child stays in the list.
    // Later siblings shift down by one. n.parent still points at the old parent until the caller
    // changes it.
    v.erase(it);
    return owned;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DisplayObject

DisplayObject DisplayObject::of(Node* n) {
    // Handles made for the same node share its token, which is how they all learn of its removal
    // together.
    return n ? DisplayObject(n->token) : DisplayObject();
}

Kind DisplayObject::kind() const {
    auto n = node();
    // A removed node reads as group, so the kind alone does not prove that a handle is live.
    return n ? n->kind : Kind::group;
}

DisplayObject DisplayObject::parent() const {
    auto n = node();
    return n ? of(n->parent) : DisplayObject();
}

double DisplayObject::x() const {
    return read(*this, &Node::x);
}
double DisplayObject::y() const {
    return read(*this, &Node::y);
}
void DisplayObject::setX(double v) {
    if (auto n = node()) n->x = v;
}
void DisplayObject::setY(double v) {
    if (auto n = node()) n->y = v;
}
void DisplayObject::setPosition(double x, double y) {
    if (auto n = node()) {
        n->x = x;
        n->y = y;
    }
}
void DisplayObject::translate(double dx, double dy) {
    if (auto n = node()) {
        n->x += dx;
        n->y += dy;
    }
}
double DisplayObject::xScale() const {
    return read(*this, &Node::xScale);
}
double DisplayObject::yScale() const {
    return read(*this, &Node::yScale);
}
void DisplayObject::setScale(double xs, double ys) {
    if (auto n = node()) {
        n->xScale = xs;
        n->yScale = ys;
    }
}
void DisplayObject::setXScale(double v) {
    if (auto n = node()) n->xScale = v;
}
void DisplayObject::setYScale(double v) {
    if (auto n = node()) n->yScale = v;
}
double DisplayObject::rotation() const {
    return read(*this, &Node::rotation);
}
void DisplayObject::setRotation(double deg) {
    if (auto n = node()) n->rotation = deg;
}
void DisplayObject::rotate(double deg) {
    if (auto n = node()) n->rotation += deg;
}
double DisplayObject::alpha() const {
    return read(*this, &Node::alpha);
}
void DisplayObject::setAlpha(double a) {
    // Uses the same clamp as writing "alpha" through setProperty(), so both routes keep the field
    // within 0 to 1.
    if (auto n = node()) n->alpha = held(Range::unit, a);
}
bool DisplayObject::isVisible() const {
    return read(*this, &Node::isVisible);
}
void DisplayObject::setVisible(bool v) {
    if (auto n = node()) n->isVisible = v;
}
bool DisplayObject::isHitTestable() const {
    return read(*this, &Node::isHitTestable);
}
void DisplayObject::setHitTestable(bool v) {
    if (auto n = node()) n->isHitTestable = v;
}
double DisplayObject::anchorX() const {
    return read(*this, &Node::anchorX);
}
double DisplayObject::anchorY() const {
    return read(*this, &Node::anchorY);
}
void DisplayObject::setAnchor(double ax, double ay) {
    if (auto n = node()) {
        n->anchorX = ax;
        n->anchorY = ay;
    }
}

double DisplayObject::width() const {
    return read(*this, [](const Node& n) { return measuredSize(n).width; });
}

double DisplayObject::height() const {
    return read(*this, [](const Node& n) { return measuredSize(n).height; });
}

// Changes whatever determines the width of the given kind. Groups and lines are skipped because
// their width is measured from their contents; containers do accept one.
void DisplayObject::setWidth(double w) {
    auto n = node();
    if (!n || n->kind == Kind::group || n->kind == Kind::line) return;
    if (n->kind == Kind::circle) {
        // A circle stores only its radius, so this changes its height as well: a width of 50 gives
        // radius 25.
        n->radius = w / 2;
        return;
    }
    if (n->kind == Kind::polygon) {
        // The scale factor comes from the current extent of the points: 40 wide set to 60
        // multiplies each x by 1.5. A polygon with no horizontal extent keeps its points, which
        // avoids dividing by zero.
        Size s = sizeOf(detail::boundsOf(n->points));
        if (s.width > 0)
            for (auto& p : n->points) p.x *= w / s.width;
    }
    n->width = w;
    if (n->kind == Kind::text) {
        // The new wrap width has to be stored before the layout call, which works from the node.
        n->wrapWidth = w;
        n->stage->layoutText(*n);
    }
}

void DisplayObject::setHeight(double h) {
    auto n = node();
    // Text is refused here, unlike in setWidth(), so setting a height never triggers a new layout.
    if (!n || n->kind == Kind::group || n->kind == Kind::line || n->kind == Kind::text) return;
    if (n->kind == Kind::circle) {
        n->radius = h / 2;
        return;
    }
    if (n->kind == Kind::polygon) {
        Size s = sizeOf(detail::boundsOf(n->points));
        if (s.height > 0)
            for (auto& p : n->points) p.y *= h / s.height;
    }
    n->height = h;
}

// The order matters for circles, where the height wins: setSize(40, 60) sets radius 20, then 30.
// On text only the width has an effect.
void DisplayObject::setSize(double w, double h) {
    setWidth(w);
    setHeight(h);
}

Bounds DisplayObject::contentBounds() const {
    auto n = node();
    if (!n) return {};
    auto b = detail::localBounds(*n);
    if (!b) {
        // Without local bounds the result is a zero-size box at the object's own origin in content
        // coordinates, so callers still get a usable position.
        Point p = localToContent(0, 0);
        return {p.x, p.y, p.x, p.y};
    }
    Bounds r = *b;
    // Works from the node outwards, each parent's space feeding the next. The loop ends at the
    // node without a parent, whose own transform is not applied.
    for (const Node* m = n; m && m->parent; m = m->parent) r = detail::transformBox(*m, r);
    return r;
}

void DisplayObject::setBoundsFrom(DisplayObject part) {
    auto n = node();
    if (!n || n->kind != Kind::group) return;
    // Keeps the token rather than a node pointer, so the part's removal can be noticed later. The
    // call does not check that the part lies inside this group; an empty handle clears the
    // setting. Containers are ignored.
    n->boundsFrom = part.token_;
}

void DisplayObject::setFillColor(Color c) {
    if (auto n = node()) {
        n->fill.color = c;
        // Only an unset paint turns into a plain colour. An image fill keeps its type, so the
        // colour acts on the image instead of replacing it.
        if (n->fill.type == Paint::Type::none) n->fill.type = Paint::Type::color;
    }
}
Color DisplayObject::fillColor() const {
    return read(*this, [](const Node& n) { return n.fill.color; });
}
void DisplayObject::setFill(Paint p) {
    // Replaces the whole paint, including its effect and effect parameters, whereas setFillColor()
    // leaves those alone.
    if (auto n = node()) n->fill = std::move(p);
}
Paint DisplayObject::fill() const {
    return read(*this, &Node::fill);
}
void DisplayObject::setFillImage(const std::string& file) {
    if (auto n = node()) {
        n->fill.type = Paint::Type::image;
        n->fill.image = file;
        // Resets the colour so that an earlier fill colour does not carry over to the image. To
        // tint it, set the colour after this call.
        n->fill.color = Color{};
    }
}
void DisplayObject::setFillEffect(const std::string& effect) {
    auto n = node();
    if (!n) return;
    n->fill.effect = effect;
    // Parameters belong to the effect being replaced, so they go with it. Choose the effect first
    // and set its parameters afterwards, or they are lost.
    n->fill.effectParams.clear();
    if (effect == "filter.vignetteMask") {
        n->fill.effectParams["innerRadius"] = 0.25;
        n->fill.effectParams["outerRadius"] = 0.5;
    }
}
void DisplayObject::setFillEffectParam(const std::string& name, double v) {
    if (auto n = node()) n->fill.effectParams[name] = v;
}
double DisplayObject::fillEffectParam(const std::string& name) const {
    return read(*this, [&](const Node& n) { return valueOrZero(n.fill.effectParams, name); });
}
void DisplayObject::setStrokeColor(Color c) {
    if (auto n = node()) {
        n->stroke.color = c;
        // Unlike the fill, the stroke is switched to a plain colour whatever type it had before.
        n->stroke.type = Paint::Type::color;
    }
}
Color DisplayObject::strokeColor() const {
    return read(*this, [](const Node& n) { return n.stroke.color; });
}
double DisplayObject::strokeWidth() const {
    return read(*this, &Node::strokeWidth);
}
void DisplayObject::setStrokeWidth(double w) {
    if (auto n = node()) n->strokeWidth = held(Range::nonNegative, w);
}
double DisplayObject::radius() const {
    return read(*this, &Node::radius);
}
void DisplayObject::setRadius(double r) {
    if (auto n = node()) n->radius = held(Range::nonNegative, r);
}
double DisplayObject::cornerRadius() const {
    return read(*this, &Node::cornerRadius);
}
void DisplayObject::setCornerRadius(double r) {
    if (auto n = node()) n->cornerRadius = held(Range::nonNegative, r);
}

void DisplayObject::append(double x, double y) {
    auto n = node();
    // Stores the point as an offset from the line's current position: on a line at (10, 20),
    // append(30, 50) adds (20, 30). Moving the line between calls therefore changes what the same
    // arguments mean.
    if (n && n->kind == Kind::line) n->points.push_back({x - n->x, y - n->y});
}

std::vector<Point> DisplayObject::points() const {
    return read(*this, &Node::points);
}

std::string DisplayObject::text() const {
    return read(*this, &Node::text);
}
void DisplayObject::setText(std::string_view text) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->text = std::string(text);
    // The laid-out lines depend on the text, so each setter that changes text, font or size ends
    // with this call.
    n->stage->layoutText(*n);
}
double DisplayObject::fontSize() const {
    return read(*this, &Node::fontSize);
}
void DisplayObject::setFontSize(double size) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->fontSize = held(Range::nonNegative, size);
    n->stage->layoutText(*n);
}
std::string DisplayObject::font() const {
    return read(*this, &Node::font);
}
void DisplayObject::setFont(const std::string& font) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->font = font;
    n->stage->layoutText(*n);
}
std::vector<std::string> DisplayObject::textLines() const {
    return read(*this, &Node::lines);
}

void DisplayObject::setFrame(int frame) {
    auto n = node();
    if (!n || !n->sheet) return;
    // With 8 frames, 0 becomes 1 and 12 becomes 8. The inner max keeps the upper limit at 1 or
    // more, as std::clamp requires its limits in order.
    n->frame = std::clamp(frame, 1, std::max(1, n->sheet->numFrames));
}
int DisplayObject::frame() const {
    return read(*this, &Node::frame);
}

double DisplayObject::property(std::string_view name) const {
    // Searches the name table on each call; repeated access is cheaper with a PropKey resolved
    // once.
    return property(resolveProp(name));
}
void DisplayObject::setProperty(std::string_view name, double v) {
    setProperty(resolveProp(name), v);
}

double DisplayObject::property(const PropKey& key) const {
    auto n = node();
    if (!n) return 0;
    // The tables are tried before the switch, so the switch only needs the keys that neither of
    // them holds.
    if (auto f = fieldFor(kNumberFields, key.prop)) return n->*f->member;
    if (auto c = fieldFor(kChannelFields, key.prop)) return (n->*c->paint).color.*c->channel;
    switch (key.prop) {
        case Prop::width:
            return width();
        case Prop::height:
            return height();
        case Prop::fontSize:
            return n->fontSize;
        case Prop::effectParam:
            return valueOrZero(n->fill.effectParams, key.name);
        case Prop::custom:
            return valueOrZero(n->custom, key.name);
        default:
            return 0;
    }
}

void DisplayObject::setProperty(const PropKey& key, double v) {
    auto n = node();
    if (!n) return;
    if (auto f = fieldFor(kNumberFields, key.prop)) {
        n->*f->member = held(f->range, v);
        return;
    }
    if (auto c = fieldFor(kChannelFields, key.prop)) {
        (n->*c->paint).color.*c->channel = static_cast<float>(v);
        return;
    }
    switch (key.prop) {
        case Prop::width:
            // Goes through the setter so that circles, polygons and text follow their own rules;
            // writing the field directly would skip them.
            setWidth(v);
            break;
        case Prop::height:
            setHeight(v);
            break;
        case Prop::fontSize:
            setFontSize(v);
            break;
        case Prop::effectParam:
            n->fill.effectParams[key.name] = v;
            break;
        case Prop::custom:
            // The first write creates the entry.
            n->custom[key.name] = v;
            break;
        default:
            break;
    }
}

std::string DisplayObject::name() const {
    return read(*this, &Node::name);
}
void DisplayObject::setName(std::string name) {
    if (auto n = node()) n->name = std::move(name);
}

int DisplayObject::numChildren() const {
    return read(*this, [](const Node& n) { return static_cast<int>(n.children.size()); });
}

DisplayObject DisplayObject::child(int index) const {
    auto n = node();
    // The test against the signed size also covers an empty list; a bad index gives an empty
    // handle.
    if (!n || index < 0 || index >= static_cast<int>(n->children.size())) return {};
    return of(n->children[index].get());
}

void DisplayObject::insert(DisplayObject obj) {
    // The count is taken before the object leaves its old place. If it is already one of 3
    // children here, index 3 is clamped to 2 after detaching, which is still the top.
    insert(numChildren(), obj);
}

void DisplayObject::insert(int index, DisplayObject obj) {
    Node* g = node();
    Node* c = obj.node();
    // Refuses to move a node into itself or its own subtree, which would cut a cycle off from the
    // tree, and to move a node without a parent, which detach() could not handle.
    if (!g || !c || !g->isGroupLike() || detail::isAncestorOrSelf(c, g) || !c->parent) return;
    if (c->stage != g->stage) return;
    std::unique_ptr<Node> owned = detach(*c);
    // The index applies to the list after removal, so it is clamped only now. With children A, B,
    // C, insert(2, A) leaves B, C and yields B, C, A.
    index = std::clamp(index, 0, static_cast<int>(g->children.size()));
    // Position, scale and rotation are kept as they are, so the object may appear elsewhere under
    // a parent with a different transform.
    c->parent = g;
    g->children.insert(g->children.begin() + index, std::move(owned));
}

void DisplayObject::toFront() {
    auto n = node();
    if (!n || !n->parent) return;
    // Re-inserting into the same parent does the reordering: the node is detached and put back on
    // top.
    parent().insert(*this);
}

void DisplayObject::toBack() {
    auto n = node();
    if (!n || !n->parent) return;
    parent().insert(0, *this);
}

int DisplayObject::indexInParent() const {
    auto n = node();
    if (!n || !n->parent) return -1;
    auto& v = n->parent->children;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == n) return static_cast<int>(i);
    return -1;
}

void DisplayObject::removeSelf() {
    Node* n = node();
    if (!n || !n->parent || !n->parent->parent) return;  // root and layers stay
    Stage* stage = n->stage;
    // detach() takes the node off its parent's list before destroyNode() receives ownership, so
    // the parent no longer lists it during the teardown.
    stage->destroyNode(detach(*n));
}

Point DisplayObject::localToContent(double x, double y) const {
    auto n = node();
    Point p{x, y};
    // With a removed node the loop does not run and the input point comes back unchanged.
    for (const Node* m = n; m && m->parent; m = m->parent) p = detail::toParent(*m, p);
    return p;
}

double DisplayObject::contentAlpha() const {
    auto n = node();
    if (!n) return 0;
    double a = 1;
    // Includes the topmost node, unlike the coordinate loops. Alpha 0.5 inside a group of 0.5
    // gives 0.25.
    for (const Node* m = n; m; m = m->parent) a *= m->alpha;
    return a;
}

bool DisplayObject::isShownOnStage() const {
    auto n = node();
    if (!n) return false;
    for (const Node* m = n; m; m = m->parent)
        if (!m->isVisible) return false;
    return true;
}

Point DisplayObject::contentToLocal(double x, double y) const {
    auto n = node();
    if (!n) return {x, y};
    std::vector<const Node*> chain;
    for (const Node* m = n; m && m->parent; m = m->parent) chain.push_back(m);
    Point p{x, y};
    // The chain was collected from the node upwards, but the inverse must undo the outermost
    // transform first, hence the reverse walk.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto q = detail::fromParent(**it, p);
        // A level that cannot be inverted ends the walk with the local origin, which callers
        // cannot tell from a real hit at (0, 0).
        if (!q) return {0, 0};
        p = *q;
    }
    return p;
}

void DisplayObject::setTouchListener(std::function<bool(const TouchEvent&)> fn) {
    // Passing an empty function removes the listener, and hasTouchListener() then reports false.
    if (auto n = node()) n->onTouch = std::move(fn);
}
void DisplayObject::setTapListener(std::function<bool(const TapEvent&)> fn) {
    if (auto n = node()) n->onTap = std::move(fn);
}
void DisplayObject::setFinalizeListener(std::function<void()> fn) {
    if (auto n = node()) n->onFinalize = std::move(fn);
}
bool DisplayObject::hasTouchListener() const {
    return read(*this, [](const Node& n) { return static_cast<bool>(n.onTouch); });
}

}  // namespace tarvenon::platform

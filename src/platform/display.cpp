#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/backend.h"

namespace tarvenon::platform {

using detail::Node;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Parent-local point of a node-local point.
Point toParent(const Node& n, Point p) {
    double sx = p.x * n.xScale, sy = p.y * n.yScale;
    if (n.rotation == 0) return {n.x + sx, n.y + sy};
    double r = n.rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {n.x + sx * c - sy * s, n.y + sx * s + sy * c};
}

// Node-local point of a parent-local point; nullopt when the node is scaled to nothing.
std::optional<Point> fromParent(const Node& n, Point p) {
    double dx = p.x - n.x, dy = p.y - n.y;
    if (n.rotation != 0) {
        double r = -n.rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
        double rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx;
        dy = ry;
    }
    if (n.xScale == 0 || n.yScale == 0) return std::nullopt;
    return Point{dx / n.xScale, dy / n.yScale};
}

}  // namespace

// The node's own box in local coordinates (not for groups).
Bounds ownBox(const Node& n) {
    switch (n.kind) {
        case Kind::line: {
            if (n.points.empty()) return {};
            Bounds b{0, 0, 0, 0};
            b.xMin = b.xMax = n.points[0].x;
            b.yMin = b.yMax = n.points[0].y;
            for (auto& p : n.points) {
                b.xMin = std::min(b.xMin, p.x);
                b.xMax = std::max(b.xMax, p.x);
                b.yMin = std::min(b.yMin, p.y);
                b.yMax = std::max(b.yMax, p.y);
            }
            double h = n.strokeWidth / 2;
            return {b.xMin - h, b.yMin - h, b.xMax + h, b.yMax + h};
        }
        case Kind::circle: {
            double d = 2 * n.radius;
            return {-n.anchorX * d, -n.anchorY * d, (1 - n.anchorX) * d, (1 - n.anchorY) * d};
        }
        default: {
            double w = n.width, h = n.height;
            return {-n.anchorX * w, -n.anchorY * h, (1 - n.anchorX) * w, (1 - n.anchorY) * h};
        }
    }
}

namespace {

bool pointInPolygon(const std::vector<Point>& v, double dx, double dy, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double xi = v[i].x + dx, yi = v[i].y + dy, xj = v[j].x + dx, yj = v[j].y + dy;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

Size polygonSize(const std::vector<Point>& v) {
    if (v.empty()) return {};
    double x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (auto& p : v) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x1 - x0, y1 - y0};
}

// Does a local point lie on the node's own shape?
bool shapeHit(const Node& n, Point p) {
    switch (n.kind) {
        case Kind::circle: {
            double cx = (0.5 - n.anchorX) * 2 * n.radius, cy = (0.5 - n.anchorY) * 2 * n.radius;
            double dx = p.x - cx, dy = p.y - cy;
            return dx * dx + dy * dy <= n.radius * n.radius;
        }
        case Kind::polygon: {
            if (n.points.size() < 3) return false;
            double ox = (0.5 - n.anchorX) * n.width, oy = (0.5 - n.anchorY) * n.height;
            return pointInPolygon(n.points, ox, oy, p.x, p.y);
        }
        default:
            return ownBox(n).contains(p.x, p.y);
    }
}

bool takesTouches(const Node& n) {
    if (n.isHitTestable) return true;
    return n.isVisible && n.alpha > 0;
}

void unite(Bounds& acc, bool& any, const Bounds& b) {
    if (!any) {
        acc = b;
        any = true;
        return;
    }
    acc.xMin = std::min(acc.xMin, b.xMin);
    acc.yMin = std::min(acc.yMin, b.yMin);
    acc.xMax = std::max(acc.xMax, b.xMax);
    acc.yMax = std::max(acc.yMax, b.yMax);
}

Bounds transformBox(const Node& n, const Bounds& b) {
    Point c[4] = {toParent(n, {b.xMin, b.yMin}), toParent(n, {b.xMax, b.yMin}),
                  toParent(n, {b.xMin, b.yMax}), toParent(n, {b.xMax, b.yMax})};
    Bounds r{c[0].x, c[0].y, c[0].x, c[0].y};
    for (auto& p : c) {
        r.xMin = std::min(r.xMin, p.x);
        r.yMin = std::min(r.yMin, p.y);
        r.xMax = std::max(r.xMax, p.x);
        r.yMax = std::max(r.yMax, p.y);
    }
    return r;
}

bool isAncestorOrSelf(const Node* a, const Node* n);

// Bounds in the node's own coordinates (groups: union of children, or the part they name).
std::optional<Bounds> localBounds(const Node& n) {
    if (n.kind == Kind::container) return ownBox(n);
    if (n.kind != Kind::group) return ownBox(n);
    if (auto token = n.boundsFrom.lock();
        token && token->node && token->node != &n && isAncestorOrSelf(&n, token->node)) {
        const Node* part = token->node;
        auto b = localBounds(*part);
        if (!b) return std::nullopt;
        Bounds r = *b;
        for (const Node* m = part; m != &n; m = m->parent) r = transformBox(*m, r);
        return r;
    }
    Bounds acc;
    bool any = false;
    for (auto& c : n.children) {
        if (auto b = localBounds(*c)) unite(acc, any, transformBox(*c, *b));
    }
    if (!any) return std::nullopt;
    return acc;
}

bool isAncestorOrSelf(const Node* a, const Node* n) {
    for (; n; n = n->parent)
        if (n == a) return true;
    return false;
}

}  // namespace

Affine Affine::operator*(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

Affine localTransform(const Node& n) {
    double r = n.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    return {cs * n.xScale, sn * n.xScale, -sn * n.yScale, cs * n.yScale, n.x, n.y};
}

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
    for (auto& [n, p] : table)
        if (n == name) return {p, {}};
    constexpr std::string_view effect = "fill.effect.";
    if (name.substr(0, effect.size()) == effect)
        return {Prop::effectParam, std::string(name.substr(effect.size()))};
    return {Prop::custom, std::string(name)};
}

// ---------------------------------------------------------------------------------------
// DisplayObject

DisplayObject DisplayObject::of(Node* n) {
    return n ? DisplayObject(n->token) : DisplayObject();
}

Kind DisplayObject::kind() const {
    auto n = node();
    return n ? n->kind : Kind::group;
}

DisplayObject DisplayObject::parent() const {
    auto n = node();
    return n ? of(n->parent) : DisplayObject();
}

#define NODE_GET(expr, fallback) \
    auto n = node();             \
    return n ? (expr) : (fallback)
#define NODE_SET(stmt)     \
    if (auto n = node()) { \
        stmt;              \
    }

double DisplayObject::x() const {
    NODE_GET(n->x, 0.0);
}
double DisplayObject::y() const {
    NODE_GET(n->y, 0.0);
}
void DisplayObject::setX(double v) {
    NODE_SET(n->x = v)
}
void DisplayObject::setY(double v) {
    NODE_SET(n->y = v)
}
void DisplayObject::setPosition(double x, double y) {
    NODE_SET(n->x = x; n->y = y)
}
void DisplayObject::translate(double dx, double dy) {
    NODE_SET(n->x += dx; n->y += dy)
}
double DisplayObject::xScale() const {
    NODE_GET(n->xScale, 0.0);
}
double DisplayObject::yScale() const {
    NODE_GET(n->yScale, 0.0);
}
void DisplayObject::setScale(double xs, double ys) {
    NODE_SET(n->xScale = xs; n->yScale = ys)
}
void DisplayObject::setXScale(double v) {
    NODE_SET(n->xScale = v)
}
void DisplayObject::setYScale(double v) {
    NODE_SET(n->yScale = v)
}
double DisplayObject::rotation() const {
    NODE_GET(n->rotation, 0.0);
}
void DisplayObject::setRotation(double deg) {
    NODE_SET(n->rotation = deg)
}
void DisplayObject::rotate(double deg) {
    NODE_SET(n->rotation += deg)
}
double DisplayObject::alpha() const {
    NODE_GET(n->alpha, 0.0);
}
void DisplayObject::setAlpha(double a) {
    NODE_SET(n->alpha = std::clamp(a, 0.0, 1.0))
}
bool DisplayObject::isVisible() const {
    NODE_GET(n->isVisible, false);
}
void DisplayObject::setVisible(bool v) {
    NODE_SET(n->isVisible = v)
}
bool DisplayObject::isHitTestable() const {
    NODE_GET(n->isHitTestable, false);
}
void DisplayObject::setHitTestable(bool v) {
    NODE_SET(n->isHitTestable = v)
}
double DisplayObject::anchorX() const {
    NODE_GET(n->anchorX, 0.0);
}
double DisplayObject::anchorY() const {
    NODE_GET(n->anchorY, 0.0);
}
void DisplayObject::setAnchor(double ax, double ay) {
    NODE_SET(n->anchorX = ax; n->anchorY = ay)
}

double DisplayObject::width() const {
    auto n = node();
    if (!n) return 0;
    if (n->kind == Kind::circle) return 2 * n->radius;
    if (n->kind == Kind::group || n->kind == Kind::line) {
        auto b = localBounds(*n);
        return b ? b->xMax - b->xMin : 0;
    }
    return n->width;
}

double DisplayObject::height() const {
    auto n = node();
    if (!n) return 0;
    if (n->kind == Kind::circle) return 2 * n->radius;
    if (n->kind == Kind::group || n->kind == Kind::line) {
        auto b = localBounds(*n);
        return b ? b->yMax - b->yMin : 0;
    }
    return n->height;
}

void DisplayObject::setWidth(double w) {
    auto n = node();
    if (!n || n->kind == Kind::group || n->kind == Kind::line) return;
    if (n->kind == Kind::circle) {
        n->radius = w / 2;
        return;
    }
    if (n->kind == Kind::polygon) {
        Size s = polygonSize(n->points);
        if (s.width > 0)
            for (auto& p : n->points) p.x *= w / s.width;
    }
    n->width = w;
    if (n->kind == Kind::text) {
        n->wrapWidth = w;
        n->stage->layoutText(*n);
    }
}

void DisplayObject::setHeight(double h) {
    auto n = node();
    if (!n || n->kind == Kind::group || n->kind == Kind::line || n->kind == Kind::text) return;
    if (n->kind == Kind::circle) {
        n->radius = h / 2;
        return;
    }
    if (n->kind == Kind::polygon) {
        Size s = polygonSize(n->points);
        if (s.height > 0)
            for (auto& p : n->points) p.y *= h / s.height;
    }
    n->height = h;
}

void DisplayObject::setSize(double w, double h) {
    setWidth(w);
    setHeight(h);
}

Bounds DisplayObject::contentBounds() const {
    auto n = node();
    if (!n) return {};
    auto b = localBounds(*n);
    if (!b) {
        Point p = localToContent(0, 0);
        return {p.x, p.y, p.x, p.y};
    }
    Bounds r = *b;
    for (const Node* m = n; m && m->parent; m = m->parent) r = transformBox(*m, r);
    return r;
}

void DisplayObject::setBoundsFrom(DisplayObject part) {
    auto n = node();
    if (!n || n->kind != Kind::group) return;
    n->boundsFrom = part.token_;
}

void DisplayObject::setFillColor(Color c) {
    NODE_SET(n->fill.color = c;
             if (n->fill.type == Paint::Type::none) n->fill.type = Paint::Type::color)
}
Color DisplayObject::fillColor() const {
    NODE_GET(n->fill.color, Color{});
}
void DisplayObject::setFill(Paint p) {
    if (auto n = node()) n->fill = std::move(p);
}
Paint DisplayObject::fill() const {
    NODE_GET(n->fill, Paint{});
}
void DisplayObject::setFillImage(const std::string& file) {
    NODE_SET(n->fill.type = Paint::Type::image; n->fill.image = file; n->fill.color = Color{})
}
void DisplayObject::setFillEffect(const std::string& effect) {
    NODE_SET(n->fill.effect = effect; n->fill.effectParams.clear();
             if (effect == "filter.vignetteMask") {
                 n->fill.effectParams["innerRadius"] = 0.25;
                 n->fill.effectParams["outerRadius"] = 0.5;
             })
}
void DisplayObject::setFillEffectParam(const std::string& name, double v) {
    NODE_SET(n->fill.effectParams[name] = v)
}
double DisplayObject::fillEffectParam(const std::string& name) const {
    auto n = node();
    if (!n) return 0;
    auto it = n->fill.effectParams.find(name);
    return it == n->fill.effectParams.end() ? 0 : it->second;
}
void DisplayObject::setStrokeColor(Color c) {
    NODE_SET(n->stroke.color = c; n->stroke.type = Paint::Type::color)
}
Color DisplayObject::strokeColor() const {
    NODE_GET(n->stroke.color, Color{});
}
double DisplayObject::strokeWidth() const {
    NODE_GET(n->strokeWidth, 0.0);
}
void DisplayObject::setStrokeWidth(double w) {
    NODE_SET(n->strokeWidth = std::max(0.0, w))
}
double DisplayObject::radius() const {
    NODE_GET(n->radius, 0.0);
}
void DisplayObject::setRadius(double r) {
    NODE_SET(n->radius = std::max(0.0, r))
}
double DisplayObject::cornerRadius() const {
    NODE_GET(n->cornerRadius, 0.0);
}
void DisplayObject::setCornerRadius(double r) {
    NODE_SET(n->cornerRadius = std::max(0.0, r))
}

void DisplayObject::append(double x, double y) {
    auto n = node();
    if (n && n->kind == Kind::line) n->points.push_back({x - n->x, y - n->y});
}

std::vector<Point> DisplayObject::points() const {
    NODE_GET(n->points, std::vector<Point>{});
}

std::string DisplayObject::text() const {
    NODE_GET(n->text, std::string{});
}
void DisplayObject::setText(std::string_view text) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->text = std::string(text);
    n->stage->layoutText(*n);
}
double DisplayObject::fontSize() const {
    NODE_GET(n->fontSize, 0.0);
}
void DisplayObject::setFontSize(double size) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->fontSize = std::max(0.0, size);
    n->stage->layoutText(*n);
}
void DisplayObject::setFont(const std::string& font) {
    auto n = node();
    if (!n || n->kind != Kind::text) return;
    n->font = font;
    n->stage->layoutText(*n);
}
std::vector<std::string> DisplayObject::textLines() const {
    NODE_GET(n->lines, std::vector<std::string>{});
}

void DisplayObject::setFrame(int frame) {
    auto n = node();
    if (!n || !n->sheet) return;
    n->frame = std::clamp(frame, 1, std::max(1, n->sheet->numFrames));
}
int DisplayObject::frame() const {
    NODE_GET(n->frame, 0);
}

double DisplayObject::property(std::string_view name) const {
    return property(resolveProp(name));
}
void DisplayObject::setProperty(std::string_view name, double v) {
    setProperty(resolveProp(name), v);
}

double DisplayObject::property(const PropKey& key) const {
    auto n = node();
    if (!n) return 0;
    switch (key.prop) {
        case Prop::x:
            return n->x;
        case Prop::y:
            return n->y;
        case Prop::xScale:
            return n->xScale;
        case Prop::yScale:
            return n->yScale;
        case Prop::rotation:
            return n->rotation;
        case Prop::alpha:
            return n->alpha;
        case Prop::width:
            return width();
        case Prop::height:
            return height();
        case Prop::anchorX:
            return n->anchorX;
        case Prop::anchorY:
            return n->anchorY;
        case Prop::radius:
            return n->radius;
        case Prop::cornerRadius:
            return n->cornerRadius;
        case Prop::strokeWidth:
            return n->strokeWidth;
        case Prop::fontSize:
            return n->fontSize;
        case Prop::fillR:
            return n->fill.color.r;
        case Prop::fillG:
            return n->fill.color.g;
        case Prop::fillB:
            return n->fill.color.b;
        case Prop::fillA:
            return n->fill.color.a;
        case Prop::strokeR:
            return n->stroke.color.r;
        case Prop::strokeG:
            return n->stroke.color.g;
        case Prop::strokeB:
            return n->stroke.color.b;
        case Prop::strokeA:
            return n->stroke.color.a;
        case Prop::effectParam: {
            auto it = n->fill.effectParams.find(key.name);
            return it == n->fill.effectParams.end() ? 0 : it->second;
        }
        case Prop::custom: {
            auto it = n->custom.find(key.name);
            return it == n->custom.end() ? 0 : it->second;
        }
    }
    return 0;
}

void DisplayObject::setProperty(const PropKey& key, double v) {
    auto n = node();
    if (!n) return;
    switch (key.prop) {
        case Prop::x:
            n->x = v;
            break;
        case Prop::y:
            n->y = v;
            break;
        case Prop::xScale:
            n->xScale = v;
            break;
        case Prop::yScale:
            n->yScale = v;
            break;
        case Prop::rotation:
            n->rotation = v;
            break;
        case Prop::alpha:
            n->alpha = std::clamp(v, 0.0, 1.0);
            break;
        case Prop::width:
            setWidth(v);
            break;
        case Prop::height:
            setHeight(v);
            break;
        case Prop::anchorX:
            n->anchorX = v;
            break;
        case Prop::anchorY:
            n->anchorY = v;
            break;
        case Prop::radius:
            n->radius = std::max(0.0, v);
            break;
        case Prop::cornerRadius:
            n->cornerRadius = std::max(0.0, v);
            break;
        case Prop::strokeWidth:
            n->strokeWidth = std::max(0.0, v);
            break;
        case Prop::fontSize:
            setFontSize(v);
            break;
        case Prop::fillR:
            n->fill.color.r = static_cast<float>(v);
            break;
        case Prop::fillG:
            n->fill.color.g = static_cast<float>(v);
            break;
        case Prop::fillB:
            n->fill.color.b = static_cast<float>(v);
            break;
        case Prop::fillA:
            n->fill.color.a = static_cast<float>(v);
            break;
        case Prop::strokeR:
            n->stroke.color.r = static_cast<float>(v);
            break;
        case Prop::strokeG:
            n->stroke.color.g = static_cast<float>(v);
            break;
        case Prop::strokeB:
            n->stroke.color.b = static_cast<float>(v);
            break;
        case Prop::strokeA:
            n->stroke.color.a = static_cast<float>(v);
            break;
        case Prop::effectParam:
            n->fill.effectParams[key.name] = v;
            break;
        case Prop::custom:
            n->custom[key.name] = v;
            break;
    }
}

std::string DisplayObject::name() const {
    NODE_GET(n->name, std::string{});
}
void DisplayObject::setName(std::string name) {
    NODE_SET(n->name = std::move(name))
}

int DisplayObject::numChildren() const {
    NODE_GET(static_cast<int>(n->children.size()), 0);
}

DisplayObject DisplayObject::child(int index) const {
    auto n = node();
    if (!n || index < 0 || index >= static_cast<int>(n->children.size())) return {};
    return of(n->children[index].get());
}

void DisplayObject::insert(DisplayObject obj) {
    insert(numChildren(), obj);
}

void DisplayObject::insert(int index, DisplayObject obj) {
    Node* g = node();
    Node* c = obj.node();
    if (!g || !c || !g->isGroupLike() || isAncestorOrSelf(c, g) || !c->parent) return;
    if (c->stage != g->stage) return;
    auto& from = c->parent->children;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == c; });
    std::unique_ptr<Node> owned = std::move(*it);
    from.erase(it);
    index = std::clamp(index, 0, static_cast<int>(g->children.size()));
    c->parent = g;
    g->children.insert(g->children.begin() + index, std::move(owned));
}

void DisplayObject::toFront() {
    auto n = node();
    if (!n || !n->parent) return;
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
    auto& v = n->parent->children;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == n; });
    std::unique_ptr<Node> owned = std::move(*it);
    v.erase(it);
    stage->destroyNode(std::move(owned));
}

Point DisplayObject::localToContent(double x, double y) const {
    auto n = node();
    Point p{x, y};
    for (const Node* m = n; m && m->parent; m = m->parent) p = toParent(*m, p);
    return p;
}

double DisplayObject::contentAlpha() const {
    auto n = node();
    if (!n) return 0;
    double a = 1;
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
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto q = fromParent(**it, p);
        if (!q) return {0, 0};
        p = *q;
    }
    return p;
}

void DisplayObject::setTouchListener(std::function<bool(const TouchEvent&)> fn) {
    NODE_SET(n->onTouch = std::move(fn))
}
void DisplayObject::setTapListener(std::function<bool(const TapEvent&)> fn) {
    NODE_SET(n->onTap = std::move(fn))
}
void DisplayObject::setFinalizeListener(std::function<void()> fn) {
    NODE_SET(n->onFinalize = std::move(fn))
}
bool DisplayObject::hasTouchListener() const {
    NODE_GET(static_cast<bool>(n->onTouch), false);
}

#undef NODE_GET
#undef NODE_SET

// ---------------------------------------------------------------------------------------
// Stage

Stage::Stage(Backend& backend) : backend_(backend) {
    root_ = makeNode(Kind::group);
    root_->name = "stage";
    auto layer = [&](const char* name) {
        auto n = makeNode(Kind::group);
        n->name = name;
        n->parent = root_.get();
        Node* raw = n.get();
        root_->children.push_back(std::move(n));
        return DisplayObject::of(raw);
    };
    scenes_ = layer("scenes");
    overlay_ = layer("overlay");
    above_ = layer("above");
    alerts_ = layer("alerts");
}

Stage::~Stage() {
    // Tear down without hooks: the services that registered them may already be gone.
    removalHook_ = nullptr;
    finalizeRunner_ = nullptr;
    std::function<void(Node&)> clear = [&](Node& n) {
        n.token->node = nullptr;
        for (auto& c : n.children) clear(*c);
    };
    clear(*root_);
}

DisplayObject Stage::root() const {
    return DisplayObject::of(root_.get());
}

std::unique_ptr<Node> Stage::makeNode(Kind kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->stage = this;
    n->serial = nextSerial_++;
    n->token = std::make_shared<detail::Token>();
    n->token->node = n.get();
    return n;
}

void Stage::destroyNode(std::unique_ptr<Node> n) {
    // Children first, so a finalize listener still sees its parent.
    std::function<void(Node&)> finalize = [&](Node& m) {
        for (auto& c : m.children) finalize(*c);
        if (removalHook_) removalHook_(m);
        if (m.onFinalize) {
            auto fn = std::move(m.onFinalize);
            m.onFinalize = nullptr;
            if (finalizeRunner_) {
                finalizeRunner_(fn);
            } else {
                try {
                    fn();
                } catch (...) {
                }
            }
        }
        m.token->node = nullptr;
    };
    finalize(*n);
    n.reset();
}

void Stage::layoutText(Node& n) {
    TextStyle style{n.font, n.fontSize};
    n.lineHeight = backend_.lineHeight(style);
    n.lines.clear();
    size_t start = 0;
    std::string_view all = n.text;
    while (true) {
        size_t nl = all.find('\n', start);
        std::string_view para =
            all.substr(start, nl == std::string_view::npos ? all.size() - start : nl - start);
        if (n.wrapWidth <= 0) {
            n.lines.emplace_back(para);
        } else {
            // Greedy word wrap; a word wider than the box stands on its own line.
            std::string line;
            size_t i = 0;
            bool any = false;
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                if (sp == std::string_view::npos) sp = para.size();
                std::string_view word = para.substr(i, sp - i);
                std::string candidate = any ? line + " " + std::string(word) : std::string(word);
                if (any && backend_.measureTextWidth(style, candidate) > n.wrapWidth) {
                    n.lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = candidate;
                }
                any = true;
                i = sp + 1;
            }
            n.lines.push_back(line);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    double w = 0;
    for (auto& l : n.lines) w = std::max(w, backend_.measureTextWidth(style, l));
    n.width = n.wrapWidth > 0 ? n.wrapWidth : w;
    double h = n.lineHeight * static_cast<double>(n.lines.size());
    n.height = n.boxHeight > 0 ? n.boxHeight : h;
}

namespace {

void collectHits(const Node& n, Point parentPoint, std::vector<DisplayObject>& out, bool& hitAny) {
    hitAny = false;
    if (!takesTouches(n) && !n.isGroupLike()) return;
    if (n.isGroupLike() && !n.isVisible && !n.isHitTestable) return;
    auto lp = fromParent(n, parentPoint);
    if (!lp) return;
    if (n.kind == Kind::container && !ownBox(n).contains(lp->x, lp->y)) return;
    if (n.isGroupLike()) {
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
            bool childHit = false;
            collectHits(**it, *lp, out, childHit);
            hitAny = hitAny || childHit;
        }
        if (hitAny || (n.kind == Kind::container && n.isHitTestable))
            out.push_back(DisplayObject::of(const_cast<Node*>(&n)));
        return;
    }
    if (shapeHit(n, *lp)) {
        hitAny = true;
        out.push_back(DisplayObject::of(const_cast<Node*>(&n)));
    }
}

}  // namespace

std::vector<DisplayObject> Stage::hitTest(double x, double y) const {
    std::vector<DisplayObject> out;
    bool any = false;
    collectHits(*root_, Point{x, y}, out, any);
    return out;
}

bool Stage::hits(const DisplayObject& obj, double x, double y) const {
    const Node* n = obj.node();
    if (!n) return false;
    // Every ancestor must be shown (and containers must not clip the point away).
    std::vector<const Node*> chain;
    for (const Node* m = n; m && m->parent; m = m->parent) chain.push_back(m);
    Point p{x, y};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node& m = **it;
        if (!m.isVisible && !m.isHitTestable) return false;
        auto q = fromParent(m, p);
        if (!q) return false;
        p = *q;
        if (m.kind == Kind::container && !ownBox(m).contains(p.x, p.y)) return false;
    }
    if (n->isGroupLike()) {
        std::vector<DisplayObject> out;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
            bool h = false;
            collectHits(**it, p, out, h);
            if (h) return true;
        }
        return n->kind == Kind::container && n->isHitTestable;
    }
    return takesTouches(*n) && shapeHit(*n, p);
}

// ---------------------------------------------------------------------------------------
// Display

Display::Display(Stage& stage, Backend& backend) : stage_(stage), backend_(backend) {}

DisplayObject Display::adopt(DisplayObject parent, std::unique_ptr<Node> n) {
    Node* p = parent.node();
    if (!p || !p->isGroupLike() || p->stage != &stage_) return {};
    n->parent = p;
    Node* raw = n.get();
    p->children.push_back(std::move(n));
    return DisplayObject::of(raw);
}

DisplayObject Display::newGroup(DisplayObject parent) {
    return adopt(parent, stage_.makeNode(Kind::group));
}

DisplayObject Display::newContainer(DisplayObject parent, double width, double height) {
    auto n = stage_.makeNode(Kind::container);
    n->width = width;
    n->height = height;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newRect(DisplayObject parent, double x, double y, double w, double h) {
    auto n = stage_.makeNode(Kind::rect);
    n->x = x;
    n->y = y;
    n->width = w;
    n->height = h;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newRoundedRect(DisplayObject parent, double x, double y, double w, double h,
                                      double cornerRadius) {
    auto n = stage_.makeNode(Kind::roundedRect);
    n->x = x;
    n->y = y;
    n->width = w;
    n->height = h;
    n->cornerRadius = cornerRadius;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newCircle(DisplayObject parent, double x, double y, double radius) {
    auto n = stage_.makeNode(Kind::circle);
    n->x = x;
    n->y = y;
    n->radius = radius;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newLine(DisplayObject parent, double x1, double y1, double x2, double y2) {
    auto n = stage_.makeNode(Kind::line);
    n->x = x1;
    n->y = y1;
    n->points = {{0, 0}, {x2 - x1, y2 - y1}};
    n->strokeWidth = 1;
    n->stroke.color = Color{1, 1, 1, 1};
    n->anchorX = n->anchorY = 0;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newPolygon(DisplayObject parent, double x, double y,
                                  const std::vector<double>& vertices) {
    auto n = stage_.makeNode(Kind::polygon);
    n->x = x;
    n->y = y;
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
        n->points.push_back({vertices[i], vertices[i + 1]});
    // Centre the vertices on their bounding box.
    if (!n->points.empty()) {
        double x0 = n->points[0].x, x1 = x0, y0 = n->points[0].y, y1 = y0;
        for (auto& p : n->points) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        for (auto& p : n->points) {
            p.x -= (x0 + x1) / 2;
            p.y -= (y0 + y1) / 2;
        }
        n->width = x1 - x0;
        n->height = y1 - y0;
    }
    return adopt(parent, std::move(n));
}

DisplayObject Display::newText(DisplayObject parent, const TextOptions& o) {
    auto n = stage_.makeNode(Kind::text);
    n->x = o.x;
    n->y = o.y;
    n->text = o.text;
    n->font = o.font;
    n->fontSize = o.fontSize;
    n->align = o.align;
    n->wrapWidth = o.width;
    n->boxHeight = o.height;
    stage_.layoutText(*n);
    return adopt(parent, std::move(n));
}

DisplayObject Display::newImage(DisplayObject parent, const std::string& file, double x, double y) {
    auto size = backend_.imageSize(file);
    if (!size) return {};
    auto n = stage_.makeNode(Kind::image);
    n->image = file;
    n->x = x;
    n->y = y;
    n->width = size->width;
    n->height = size->height;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newImageRect(DisplayObject parent, const std::string& file, double w,
                                    double h) {
    if (!backend_.imageSize(file)) return {};
    auto n = stage_.makeNode(Kind::image);
    n->image = file;
    n->width = w;
    n->height = h;
    return adopt(parent, std::move(n));
}

std::shared_ptr<const ImageSheet> Display::newImageSheet(const std::string& file, double frameWidth,
                                                         double frameHeight, int numFrames) {
    if (!backend_.imageSize(file)) return nullptr;
    auto s = std::make_shared<ImageSheet>();
    s->file = file;
    s->frameWidth = frameWidth;
    s->frameHeight = frameHeight;
    s->numFrames = std::max(1, numFrames);
    return s;
}

DisplayObject Display::newImageRect(DisplayObject parent, std::shared_ptr<const ImageSheet> sheet,
                                    int frame, double w, double h) {
    if (!sheet) return {};
    auto n = stage_.makeNode(Kind::image);
    n->image = sheet->file;
    n->frame = std::clamp(frame, 1, sheet->numFrames);
    n->sheet = std::move(sheet);
    n->width = w;
    n->height = h;
    return adopt(parent, std::move(n));
}

double Display::measureText(const std::string& font, double size, std::string_view text) {
    return backend_.measureTextWidth(TextStyle{font, size}, text);
}

}  // namespace tarvenon::platform

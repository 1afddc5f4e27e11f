// The stage: owner of the display tree, its layers and node life cycle, and hit testing.

#include <functional>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/nodegeometry.h"
#include "platform/textlayout.h"

namespace tarvenon::platform {

using detail::Node;

// The layers are added in the order scenes, overlay, above, alerts. Hit testing walks children
// from last to first, so alerts is asked first and scenes last.
Stage::Stage(Backend& backend) : backend_(backend) {
    root_ = makeNode(Kind::group);
    root_->name = "stage";
    auto layer = [&](const char* name) {
        auto n = makeNode(Kind::group);
        n->name = name;
        n->parent = root_.get();
        // The raw pointer is taken before the move empties n. It stays good because moving a
        // unique_ptr does not move the node itself.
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
        // Tokens are shared and can outlive their nodes, so each one is emptied before the tree is
        // freed.
        n.token->node = nullptr;
        for (auto& c : n.children) clear(*c);
    };
    clear(*root_);
}

DisplayObject Stage::root() const {
    return DisplayObject::of(root_.get());
}

// The node comes back owned by the caller and without a parent. Its token points back at it until
// destroyNode or the destructor clears that link.
std::unique_ptr<Node> Stage::makeNode(Kind kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->stage = this;
    n->serial = nextSerial_++;
    n->token = std::make_shared<detail::Token>();
    n->token->node = n.get();
    return n;
}

// Takes over a node already detached from its owner. Every hook and listener in the subtree runs
// before any memory is freed.
void Stage::destroyNode(std::unique_ptr<Node> n) {
    // Children first, so a finalize listener still sees its parent.
    std::function<void(Node&)> finalize = [&](Node& m) {
        for (auto& c : m.children) finalize(*c);
        if (removalHook_) removalHook_(m);
        if (m.onFinalize) {
            // The listener is moved out and the field cleared before the call, so it cannot be
            // started a second time from within itself.
            auto fn = std::move(m.onFinalize);
            m.onFinalize = nullptr;
            if (finalizeRunner_) {
                finalizeRunner_(fn);
            } else {
                // A throwing listener must not stop the walk, or the remaining nodes would keep
                // live tokens.
                try {
                    fn();
                } catch (...) {
                }
            }
        }
        // Cleared after the hook and the listener, so both can still reach the node through its
        // token.
        m.token->node = nullptr;
    };
    finalize(*n);
    n.reset();
}

void Stage::layoutText(Node& n) {
    platform::layoutText(n, backend_);
}

// ---------------------------------------------------------------------------------------
// Hit testing

namespace {

// Even-odd rule: each edge crossed to the right of the point flips the answer. For a square from 0
// to 10 and the point (5, 5), only the edge at x = 10 counts, so it is inside. The first test also
// rules out horizontal edges, which would divide by zero.
bool pointInPolygon(const std::vector<Point>& v, double dx, double dy, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double xi = v[i].x + dx, yi = v[i].y + dy, xj = v[j].x + dx, yj = v[j].y + dy;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Does a local point lie on the node's own shape?
bool shapeHit(const Node& n, Point p) {
    switch (n.kind) {
        case Kind::circle: {
            // An anchor of 0.5 puts the centre at the local origin. Anchor 0 with radius 10 puts
            // it at 10.
            double cx = (0.5 - n.anchorX) * 2 * n.radius, cy = (0.5 - n.anchorY) * 2 * n.radius;
            double dx = p.x - cx, dy = p.y - cy;
            return dx * dx + dy * dy <= n.radius * n.radius;
        }
        case Kind::polygon: {
            if (n.points.size() < 3) return false;
            // Points are stored relative to the box centre, so anchor 0 with width 40 shifts them
            // by 20.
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

// Appends hits with children ahead of their group, so the list runs from the deepest node
// outwards. hitAny tells the calling level whether to list itself too.
void collectHits(const Node& n, Point parentPoint, std::vector<DisplayObject>& out, bool& hitAny) {
    hitAny = false;
    // A group passes here even at alpha 0, and its children are then judged on their own alpha.
    // The next check stops hidden groups.
    if (!takesTouches(n) && !n.isGroupLike()) return;
    if (n.isGroupLike() && !n.isVisible && !n.isHitTestable) return;
    auto lp = detail::fromParent(n, parentPoint);
    if (!lp) return;
    // A container clips: a point outside its box reaches none of its children.
    if (n.kind == Kind::container && !ownBox(n).contains(lp->x, lp->y)) return;
    if (n.isGroupLike()) {
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
            bool childHit = false;
            collectHits(**it, *lp, out, childHit);
            hitAny = hitAny || childHit;
        }
        // A plain group has no area of its own and counts only through a child. A hit-testable
        // container also counts where its box is empty.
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
    // Collected from the node upwards, then walked backwards so that p passes from each parent's
    // space into the child's. The root has no parent and is left out.
    for (const Node* m = n; m && m->parent; m = m->parent) chain.push_back(m);
    Point p{x, y};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node& m = **it;
        if (!m.isVisible && !m.isHitTestable) return false;
        auto q = detail::fromParent(m, p);
        if (!q) return false;
        p = *q;
        if (m.kind == Kind::container && !ownBox(m).contains(p.x, p.y)) return false;
    }
    if (n->isGroupLike()) {
        // Only whether a child was hit matters here; the collected list is thrown away.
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

}  // namespace tarvenon::platform

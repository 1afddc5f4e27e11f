/*
 * Maps points and boxes between a node and its parent, and measures the space a node or subtree
 * takes up. localBounds() ties it together: ownBox() gives the box of anything but a plain group,
 * transformBox() carries a box up one level through toParent(), and unite() merges siblings. The
 * Affine functions express the same map as a matrix, so a change to toParent() must be matched in
 * localTransform().
 */
#include "platform/nodegeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display.h"

namespace tarvenon::platform {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
}  // namespace

namespace detail {

// Scales, then turns, then moves. With x 10, y 20, xScale 2 and rotation 90, the point (3, 0)
// becomes (6, 0), then (0, 6), then (10, 26).
Point toParent(const Node& n, Point p) {
    double sx = p.x * n.xScale, sy = p.y * n.yScale;
    if (n.rotation == 0) return {n.x + sx, n.y + sy};
    double r = n.rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {n.x + sx * c - sy * s, n.y + sx * s + sy * c};
}

std::optional<Point> fromParent(const Node& n, Point p) {
    double dx = p.x - n.x, dy = p.y - n.y;
    if (n.rotation != 0) {
        double r = -n.rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
        double rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx;
        dy = ry;
    }
    // Undoing the scale comes last, the reverse of toParent(), and a zero scale cannot be divided
    // out.
    if (n.xScale == 0 || n.yScale == 0) return std::nullopt;
    return Point{dx / n.xScale, dy / n.yScale};
}

std::optional<Bounds> boundsOf(std::span<const Point> points) {
    if (points.empty()) return std::nullopt;
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (auto& p : points) {
        b.xMin = std::min(b.xMin, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.xMax = std::max(b.xMax, p.x);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

Bounds transformBox(const Node& n, const Bounds& b) {
    // A turn can make any corner the outermost, so all four are mapped; a 10 by 10 box at 45
    // degrees comes out about 14.1 wide.
    const Point corners[4] = {toParent(n, {b.xMin, b.yMin}), toParent(n, {b.xMax, b.yMin}),
                              toParent(n, {b.xMin, b.yMax}), toParent(n, {b.xMax, b.yMax})};
    return *boundsOf(corners);
}

namespace {

void unite(Bounds& acc, bool& any, const Bounds& b) {
    // The first box replaces acc, so its starting value never stretches the union.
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

}  // namespace

std::optional<Bounds> localBounds(const Node& n) {
    if (n.kind != Kind::group) return ownBox(n);
    // The part counts only while it lives below this group: naming the group itself would recurse
    // forever, and from a part moved elsewhere the walk up through parent would never meet n.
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
        // Empty groups add nothing, while hidden children still count.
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

}  // namespace detail

Bounds ownBox(const detail::Node& n) {
    switch (n.kind) {
        case Kind::line: {
            auto b = detail::boundsOf(n.points);
            if (!b) return {};
            double h = n.strokeWidth / 2;
            return {b->xMin - h, b->yMin - h, b->xMax + h, b->yMax + h};
        }
        case Kind::circle: {
            double d = 2 * n.radius;
            return {-n.anchorX * d, -n.anchorY * d, (1 - n.anchorX) * d, (1 - n.anchorY) * d};
        }
        default: {
            double w = n.width, h = n.height;
            // With width 100, anchorX 0 spans 0 to 100 and anchorX 0.5 spans -50 to 50.
            return {-n.anchorX * w, -n.anchorY * h, (1 - n.anchorX) * w, (1 - n.anchorY) * h};
        }
    }
}

Affine Affine::operator*(const Affine& m) const {
    // The product applies m first, so a parent's matrix goes on the left of its child's.
    return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

Affine localTransform(const detail::Node& n) {
    double r = n.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    return {cs * n.xScale, sn * n.xScale, -sn * n.yScale, cs * n.yScale, n.x, n.y};
}

}  // namespace tarvenon::platform

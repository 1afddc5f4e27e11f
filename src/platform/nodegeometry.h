#pragma once
// Node-space maths shared by the handle (sizes, bounds, coordinates) and the stage (hit
// testing): one node's map to and from its parent, and the bounds of a subtree. ownBox,
// localTransform and Affine, which the renderers use too, are declared in display.h.

#include <optional>
#include <span>

#include "platform/geometry.h"
#include "platform/node.h"

namespace tarvenon::platform::detail {

// Parent-local point of a node-local point.
Point toParent(const Node& n, Point p);
// Node-local point of a parent-local point; nullopt when the node is scaled to nothing.
std::optional<Point> fromParent(const Node& n, Point p);

// The axis-aligned box around some points; nullopt for none.
std::optional<Bounds> boundsOf(std::span<const Point> points);
// A node-local box seen from the parent: the box around its four mapped corners.
Bounds transformBox(const Node& n, const Bounds& b);
// Bounds in the node's own coordinates (groups: union of children, or the part they name);
// nullopt for a group with nothing in it.
std::optional<Bounds> localBounds(const Node& n);

bool isAncestorOrSelf(const Node* a, const Node* n);

}  // namespace tarvenon::platform::detail

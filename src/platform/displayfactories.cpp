// Display: the factory of display objects, each made by the stage and adopted by a parent.

#include <algorithm>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/nodegeometry.h"

namespace tarvenon::platform {

using detail::Node;

namespace {

// A w x h node anchored at (x, y).
std::unique_ptr<Node> boxNode(Stage& stage, Kind kind, double x, double y, double w, double h) {
    auto n = stage.makeNode(kind);
    n->x = x;
    n->y = y;
    n->width = w;
    n->height = h;
    return n;
}

}  // namespace

Display::Display(Stage& stage, Backend& backend) : stage_(stage), backend_(backend) {}

// The common last step of the factory methods. The parent must be live, able to hold children and
// on this stage. Otherwise the unique_ptr goes out of scope with the new node and the caller gets
// an empty handle.
DisplayObject Display::adopt(DisplayObject parent, std::unique_ptr<Node> n) {
    Node* p = parent.node();
    if (!p || !p->isGroupLike() || p->stage != &stage_) return {};
    n->parent = p;
    // The raw pointer is taken before the move, because `n` is empty once the parent's list owns
    // the node.
    Node* raw = n.get();
    p->children.push_back(std::move(n));
    return DisplayObject::of(raw);
}

DisplayObject Display::newGroup(DisplayObject parent) {
    return adopt(parent, stage_.makeNode(Kind::group));
}

// No position is taken, so the caller places the container afterwards.
DisplayObject Display::newContainer(DisplayObject parent, double width, double height) {
    auto n = stage_.makeNode(Kind::container);
    n->width = width;
    n->height = height;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newRect(DisplayObject parent, double x, double y, double w, double h) {
    return adopt(parent, boxNode(stage_, Kind::rect, x, y, w, h));
}

DisplayObject Display::newRoundedRect(DisplayObject parent, double x, double y, double w, double h,
                                      double cornerRadius) {
    auto n = boxNode(stage_, Kind::roundedRect, x, y, w, h);
    n->cornerRadius = cornerRadius;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newCircle(DisplayObject parent, double x, double y, double radius) {
    auto n = stage_.makeNode(Kind::circle);
    n->x = x;
    n->y = y;
    // Width and height are left alone, since a circle's size is read from its radius.
    n->radius = radius;
    return adopt(parent, std::move(n));
}

DisplayObject Display::newLine(DisplayObject parent, double x1, double y1, double x2, double y2) {
    auto n = stage_.makeNode(Kind::line);
    n->x = x1;
    n->y = y1;
    // Points are offsets from the start: a line from (10, 20) to (40, 60) sits at (10, 20) with
    // points (0, 0) and (30, 40). DisplayObject::append() relies on the same convention.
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
    // Testing i + 1 drops an odd trailing number and also copes with an empty list, where size() -
    // 1 would wrap around.
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
        n->points.push_back({vertices[i], vertices[i + 1]});
    // Centre the vertices on their bounding box.
    if (auto b = detail::boundsOf(n->points)) {
        // Vertices running from 0 to 40 in x are shifted by 20 and end up at -20 to 20, so where
        // the caller put their origin does not matter.
        for (auto& p : n->points) {
            p.x -= (b->xMin + b->xMax) / 2;
            p.y -= (b->yMin + b->yMax) / 2;
        }
        // The box was measured before the shift, but its extent is the same after it. With no
        // complete pair there is no box, and the size stays as the stage made it.
        n->width = b->xMax - b->xMin;
        n->height = b->yMax - b->yMin;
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
    // Must follow the assignments above, since the layout reads the node. It runs before adoption,
    // so the text joins its parent already laid out.
    stage_.layoutText(*n);
    return adopt(parent, std::move(n));
}

DisplayObject Display::newImage(DisplayObject parent, const std::string& file, double x, double y) {
    auto size = backend_.imageSize(file);
    // An image whose size the backend cannot give yields an empty handle, before a node is made.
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
    // The size serves only as a check that the image is available; the node takes w and h even if
    // they change its proportions.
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
    // At least one frame is guaranteed, so the clamp to 1..numFrames in newImageRect() has valid
    // limits. A null sheet from the check above is also accepted there and gives an empty handle.
    s->numFrames = std::max(1, numFrames);
    return s;
}

DisplayObject Display::newImageRect(DisplayObject parent, std::shared_ptr<const ImageSheet> sheet,
                                    int frame, double w, double h) {
    if (!sheet) return {};
    auto n = stage_.makeNode(Kind::image);
    n->image = sheet->file;
    n->frame = std::clamp(frame, 1, sheet->numFrames);
    // Moved only after the file and frame count have been read, because `sheet` is empty from here
    // on. The node shares ownership, so the sheet lives as long as an image uses it.
    n->sheet = std::move(sheet);
    n->width = w;
    n->height = h;
    return adopt(parent, std::move(n));
}

double Display::measureText(const std::string& font, double size, std::string_view text) {
    // Asks the backend directly, without creating a node or applying a wrap width.
    return backend_.measureTextWidth(TextStyle{font, size}, text);
}

}  // namespace tarvenon::platform

/*
 * Draws the arrow for one instant of the replay by setting the state its animations would have
 * reached. Operations pass start and end values through ease, which caps the time and hands them
 * to setExact, so a time of 1000 or more gives the end state at once. setColor keeps the unshaded
 * colour and the shade apart, and applyColor combines them on the shapes, the bubble included.
 * Call setTileToPointTo before showBottom, because it reads the line's alpha to decide whether to
 * turn it gradually.
 */
#include "replay/arrowtrans.h"

#include <algorithm>
#include <cmath>

#include "game/arrow.h"
#include "game/gamemodel.h"
#include "platform/platform.h"

namespace tarvenon::replay {

namespace {

platform::Color toColor(game::Rgb c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1};
}

}  // namespace

std::unique_ptr<ArrowTrans> ArrowTrans::create(const Options& options) {
    return std::make_unique<ArrowTrans>(options);
}

ArrowTrans::ArrowTrans(const Options& options)
    : platform_(options.platform),
      gameModel_(options.gameModel),
      parentDying_(options.parentDying) {
    if (!platform_) return;
    auto shapes = game::newArrowShapes(platform_->display, options.layer, squareSize());
    group = shapes.group;
    circle = shapes.circle;
    line = shapes.line;
    setColor(game::Rgb{0, 0, 0}, 0);
}

double ArrowTrans::squareSize() const {
    return gameModel_ ? gameModel_->squareSize : 0;
}

void ArrowTrans::ease(platform::DisplayObject obj, double elapsed,
                      std::initializer_list<Eased> props) {
    if (!platform_ || elapsed < 0) return;
    setExact(platform_->transition, obj,
             {.time = kTime, .delay = 0, .curve = platform::easing::outQuart},
             std::min(kTime, elapsed), props);
}

void ArrowTrans::setQueuePositionBubble(platform::DisplayObject c, platform::DisplayObject text) {
    bubbleCircle = std::move(c);
    bubbleText = std::move(text);
    group.insert(bubbleCircle);
    group.insert(bubbleText);
    bubbleCircle.setAlpha(0);
    bubbleText.setAlpha(0);
}

void ArrowTrans::setColor(std::optional<game::Rgb> c, std::optional<int> place) {
    if (!parentDying_ || *parentDying_) return;
    const int p = place.value_or(0);
    // Place 3 gives -(3 - 1) * 0.2 = -0.4, so a channel of 1 is drawn as 0.6. Place 0, or none,
    // leaves the colour unshaded.
    number = p == 0 ? 0 : -(p - 1) * 0.2;
    color = c.value_or(game::Rgb{0, 0, 0});
    applyColor();
}

void ArrowTrans::applyColor() {
    const game::Rgb shaded{color.r + number, color.g + number, color.b + number};
    circle.setFillColor(toColor(shaded));
    line.setStrokeColor(toColor(shaded));
    if (bubbleCircle) bubbleCircle.setFillColor(toColor(shaded));
    if (bubbleText) {
        // The shaded sum picks the text colour: white at place 2 gives 3 - 0.6 = 2.4 and black
        // text, at place 3 it gives 1.8 and white text.
        const bool dark = color.r + color.g + color.b + 3 * number > 2;
        bubbleText.setFillColor(dark ? platform::Color{0, 0, 0, 1} : platform::Color{1, 1, 1, 1});
    }
}

void ArrowTrans::setTileToPointTo(int dx, int dy, double elapsed) {
    const double e = std::min(kTime, elapsed);
    // An offset of (0, 0) leaves the geometry alone, so an arrow that is fading out keeps pointing
    // at its last target.
    if ((dx != 0 || dy != 0) && e >= 0) {
        const double s = squareSize();
        circle.setPosition(dx * s, dy * s);
        const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double angle = game::Arrow::rotationFor(dx, dy);
        if (line.alpha() > 0) {
            // The short way round: bring the present rotation within half a turn first.
            double r = line.rotation();
            // From 350 to 10 the difference is 340, which rounds to one full turn, so r becomes
            // -10 and the line turns 20 degrees instead of 340.
            r -= 360 * std::round((r - angle) / 360);
            ease(line, e, {{"yScale", length, length}, {"rotation", r, angle}});
            circle.setScale(0.5, 0.5);
            circle.setAlpha(0.5);
            ease(circle, e, {{"xScale", 0.5, 1}, {"yScale", 0.5, 1}, {"alpha", 0, 1}});
        } else {
            line.setYScale(length);
            line.setRotation(angle);
        }
        // The point half-way to the target, kept because showTop places the bubble there again.
        circleDestX = dx * s * 0.5;
        circleDestY = dy * s * 0.5;
        for (auto& b : {bubbleCircle, bubbleText}) {
            ease(b, e, {{"x", circleDestX, circleDestX}, {"y", circleDestY, circleDestY}});
        }
    }
    applyColor();
}

void ArrowTrans::hideTop(double elapsed) {
    for (auto& b : {bubbleCircle, bubbleText}) ease(b, elapsed, {{"alpha", 1, 0}});
}

void ArrowTrans::showTop(double elapsed) {
    for (auto& b : {bubbleCircle, bubbleText}) {
        ease(b, elapsed,
             {{"alpha", 0, 1}, {"x", circleDestX, circleDestX}, {"y", circleDestY, circleDestY}});
    }
}

void ArrowTrans::hideBottom(double elapsed) {
    ease(circle, elapsed, {{"alpha", 1, 0}, {"xScale", 1, 0.5}, {"yScale", 1, 0.5}});
    ease(line, elapsed, {{"alpha", 1, 0}, {"strokeWidth", 3, 1}});
}

void ArrowTrans::showBottom(double elapsed) {
    ease(circle, elapsed, {{"alpha", 0, 1}, {"xScale", 0.5, 1}, {"yScale", 0.5, 1}});
    ease(line, elapsed, {{"alpha", 0, 1}, {"strokeWidth", 1, 3}});
}

void ArrowTrans::destroy() {
    group.removeSelf();
}

}  // namespace tarvenon::replay

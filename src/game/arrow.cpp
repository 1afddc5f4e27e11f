/*
 * Draws an arrow in two halves that fade separately: the line and target circle, built here inside
 * one group, and a bubble handed in later. Pointing sets the direction and length and stores the
 * line's middle, which showTop reads again, so an arrow should be pointed before its bubble is
 * shown. Pointing a hidden arrow does not reveal it; the show methods do. The base colour and
 * shade are kept in fields so that the drawn colours can be worked out again at any time. Without
 * a platform nothing is built and the animating methods do nothing.
 */
#include "game/arrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/platform.h"

namespace tarvenon::game {

namespace {

platform::TweenParams outQuart(platform::PropList props) {
    platform::TweenParams p;
    p.time = Arrow::kTime;
    p.transition = platform::easing::outQuart;
    p.props = std::move(props);
    return p;
}

// Always opaque; fading is done through each object's own alpha.
platform::Color toColor(Rgb c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1};
}

}  // namespace

std::unique_ptr<Arrow> Arrow::create(const Options& options) {
    return std::make_unique<Arrow>(options);
}

ArrowShapes newArrowShapes(platform::Display& display, platform::DisplayObject layer, double s) {
    ArrowShapes a;
    a.group = display.newGroup(layer);
    a.circle = display.newCircle(a.group, 0, s, 0.25 * s);
    a.circle.setAlpha(0);
    a.circle.setScale(0.5, 0.5);
    // Anchored at its start, so that the length factor stretches it away from the piece and
    // the rotation turns it about the piece's centre.
    a.line = display.newLine(a.group, 0, 0, 0, s);
    a.line.setAnchor(0.5, 0);
    a.line.setPosition(0, 0);
    // The line is built one square long, so its y scale is the arrow's length in squares. It stays
    // almost flat until the arrow is pointed.
    a.line.setYScale(0.01);
    a.line.setStrokeWidth(1);
    a.line.setAlpha(0);
    return a;
}

Arrow::Arrow(const Options& options)
    : platform_(options.platform), gameModel_(options.gameModel), parent_(options.parent) {
    // Without a platform the display handles stay as default-constructed.
    if (!platform_) return;
    auto shapes = newArrowShapes(platform_->display, options.layer, squareSize());
    group = shapes.group;
    circle = shapes.circle;
    line = shapes.line;
    setColor(Rgb{0, 0, 0}, 0);
}

double Arrow::squareSize() const {
    return gameModel_ ? gameModel_->squareSize : 0;
}

bool Arrow::parentAlive() const {
    return parent_ && !parent_->dying;
}

// The bubble is neither placed nor coloured here; the next pointing does both.
void Arrow::setQueuePositionBubble(platform::DisplayObject c, platform::DisplayObject text) {
    bubbleCircle = std::move(c);
    bubbleText = std::move(text);
    bubbleCircle.setAlpha(0);
    bubbleText.setAlpha(0);
}

double Arrow::shadeFor(int place) {
    return place <= 0 ? 0 : -0.2 * (place - 1);
}

Rgb Arrow::shaded(Rgb c, double offset) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {clamp(c.r + offset), clamp(c.g + offset), clamp(c.b + offset)};
}

// Once the parent is dying the call is dropped whole, so the stored colour and shade also keep
// their last values.
void Arrow::setColor(std::optional<Rgb> c, std::optional<int> place) {
    if (!parentAlive()) return;
    color = c.value_or(Rgb{0, 0, 0});
    number = shadeFor(place.value_or(0));
    applyColor();
}

void Arrow::applyColor() {
    const platform::Color drawn = toColor(shaded(color, number));
    circle.setFillColor(drawn);
    line.setStrokeColor(drawn);
    bubbleCircle.setFillColor(drawn);
    // The number reads black on bright colours, white on dark ones.
    const bool bright = color.r + color.g + color.b + 3 * number > 2;
    bubbleText.setFillColor(bright ? platform::Color{0, 0, 0, 1} : platform::Color{1, 1, 1, 1});
}

double Arrow::rotationFor(int dx, int dy) {
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double toDegrees = 180 / std::numbers::pi;
    // Down is 0, right -90, left 90 and straight up -180; one right and one down gives 45 - 90 =
    // -45. Testing dy for 0 first also keeps a zero offset from dividing by a zero length.
    if (dx >= 0) return dy == 0 ? -90 : std::asin(dy / length) * toDegrees - 90;
    return dy == 0 ? 90 : 90 - std::asin(dy / length) * toDegrees;
}

void Arrow::setTileToPointTo(int dx, int dy) {
    // A zero offset has no direction, so the arrow keeps its present one and only the colours are
    // applied again.
    if (platform_ && (dx != 0 || dy != 0)) {
        auto& transition = platform_->transition;
        const double s = squareSize();
        circle.setPosition(dx * s, dy * s);
        const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double rotation = rotationFor(dx, dy);
        if (line.alpha() > 0) {
            // Turn the short way: bring the present rotation within half a turn first.
            const double present = line.rotation();
            // Going from 135 to -135, the difference of 270 rounds to one turn, so the line
            // restarts at -225, which looks the same, and turns 90 degrees instead of 270.
            const double turns = std::round((present - rotation) / 360);
            line.setRotation(present - 360 * turns);
            transition.to(line, outQuart({{"yScale", length}, {"rotation", rotation}}));
            // The circle has already jumped to the new target, so it grows and fades in there
            // instead of sliding across.
            circle.setScale(0.5, 0.5);
            circle.setAlpha(0.5);
            transition.to(circle, outQuart({{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}));
        } else {
            // Nothing of a hidden line can be seen, so it is set at once and is already in place
            // when shown.
            line.setYScale(length);
            line.setRotation(rotation);
        }
        // Despite the names, this is the bubble's goal, halfway to the target circle.
        circleDestX = dx * s * 0.5;
        circleDestY = dy * s * 0.5;
        transition.to(bubbleCircle, outQuart({{"x", circleDestX}, {"y", circleDestY}}));
        transition.to(bubbleText, outQuart({{"x", circleDestX}, {"y", circleDestY}}));
    }
    if (parentAlive()) applyColor();
}

void Arrow::hideTop() {
    if (!platform_) return;
    auto& transition = platform_->transition;
    transition.cancel(bubbleCircle);
    transition.cancel(bubbleText);
    transition.to(bubbleCircle, outQuart({{"alpha", 0}}));
    transition.to(bubbleText, outQuart({{"alpha", 0}}));
}

void Arrow::showTop() {
    if (!platform_) return;
    auto& transition = platform_->transition;
    transition.cancel(bubbleCircle);
    transition.cancel(bubbleText);
    // The position is sent again because the cancel above, or the one in hideTop, may have stopped
    // the bubble on its way to the middle.
    const platform::PropList props{{"alpha", 1}, {"x", circleDestX}, {"y", circleDestY}};
    transition.to(bubbleCircle, outQuart(props));
    transition.to(bubbleText, outQuart(props));
}

void Arrow::hideBottom() {
    if (!platform_) return;
    auto& transition = platform_->transition;
    // Running animations are stopped first so that an earlier fade-in or turn does not compete
    // with the fade-out.
    transition.cancel(circle);
    transition.cancel(line);
    transition.to(circle, outQuart({{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}}));
    transition.to(line, outQuart({{"alpha", 0}, {"strokeWidth", 1}}));
}

void Arrow::showBottom() {
    if (!platform_) return;
    auto& transition = platform_->transition;
    transition.to(circle, outQuart({{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}));
    transition.to(line, outQuart({{"alpha", 1}, {"strokeWidth", 3}}));
}

void Arrow::destroy() {
    group.removeSelf();
}

}  // namespace tarvenon::game

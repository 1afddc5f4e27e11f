/*
 * Draws a pulsing disc as the emblem of a Counter and replaces the amount by cross-fading two text
 * objects. The pulse runs on the emblem's group, so both circles scale together and the amount is
 * unaffected.
 */
#include "ui/pointsobject.h"

#include "platform/platform.h"

namespace tarvenon::ui {

using platform::easing::inOutQuad;

PointsObject::PointsObject(const UiContext& ui, platform::DisplayObject parent,
                           CounterOptions options)
    : Counter(ui, parent, std::move(options)) {
    auto& d = ui.platform.display;
    emblem_ = d.newGroup(group_);
    emblem_.setX(options_.height / 2);
    emblem_.setName("disc");
    // imageHeightMod scales the disc but not its slot: at height 45 and a modifier of 1 the radii
    // are 22.5 and 11.25, centred at x = 22.5.
    const double r = options_.height / 2 * options_.imageHeightMod;
    auto outer = d.newCircle(emblem_, 0, 0, r);
    outer.setFillColor(0.5f, 0, 0.5f, 0.85f);
    auto inner = d.newCircle(emblem_, 0, 0, r / 2);
    inner.setFillColor(1, 1, 1);
    // 0.195 of its size, not 0.95: the disc nearly vanishes at each beat.
    loop_ = ui.platform.transition.to(emblem_, {.time = 1400,
                                                .transition = platform::easing::loop(inOutQuad),
                                                .props = {{"xScale", 0.195}, {"yScale", 0.195}},
                                                .iterations = 0});
}

void PointsObject::set(const CounterAmount& amount) {
    options_.amount = amount;
    auto& tr = ui_.platform.transition;
    // Keeps a handle to the outgoing text, since text_ is about to point to the new one. Both
    // exist until the old text's fade completes, 800 ms later, and it removes itself.
    auto old = text_;
    tr.to(old, {.time = 600,
                .delay = 200,
                .transition = platform::easing::outQuad,
                .props = {{"alpha", 0}},
                .onComplete = [](platform::DisplayObject o) { o.removeSelf(); }});
    text_ = newAmountText(amount);
    text_.setAlpha(0);
    tr.to(text_, {.time = 600, .transition = platform::easing::outQuad, .props = {{"alpha", 1}}});
}

// Measures without creating a text or changing the amount: a text 30 wide gives 30 + 12 + 45 = 87
// with the default options.
double PointsObject::getWidthIfItHadThisText(const std::string& text) {
    return ui_.platform.display.measureText(ui_.readableTextGameFont, options_.fontSize, text) +
           options_.spacing + options_.height;
}

}  // namespace tarvenon::ui

/*
 * Shows an amount beside an emblem, with a rocking crown as the emblem for crowns. Counter creates
 * the group and the text, and CrownsObject adds its picture to that group and stores its animation
 * in loop_, which pause and resume act on. newCounter chooses the class from the item name.
 */
#include "ui/crownsobject.h"

#include "platform/platform.h"
#include "ui/pointsobject.h"

namespace tarvenon::ui {

using platform::easing::inOutQuad;

// Numbers become plain digits, so 1200 gives "1200"; a text amount is shown unchanged.
std::string Counter::format(const CounterAmount& amount) {
    if (const auto* n = std::get_if<long long>(&amount)) return std::to_string(*n);
    return std::get<std::string>(amount);
}

Counter::Counter(const UiContext& ui, platform::DisplayObject parent, CounterOptions options)
    : ui_(ui), options_(std::move(options)), group_(ui.platform.display.newGroup(parent)) {
    text_ = newAmountText(options_.amount);
}

platform::DisplayObject Counter::newAmountText(const CounterAmount& amount) {
    auto t = ui_.platform.display.newText(group_, {.text = format(amount),
                                                   .x = options_.height + options_.spacing,
                                                   .font = ui_.readableTextGameFont,
                                                   .fontSize = options_.fontSize});
    // Anchored at its left edge, the text grows to the right as digits are added and never moves
    // toward the emblem.
    t.setAnchor(0, 0.5);
    t.setName("amount");
    return t;
}

// An amount held as text counts as 0, even if it spells a number.
long long Counter::amountNumber() const {
    const auto* n = std::get_if<long long>(&options_.amount);
    return n ? *n : 0;
}

void Counter::set(const CounterAmount& amount) {
    options_.amount = amount;
    text_.setText(format(amount));
}

void Counter::setAndShake(const CounterAmount& amount) {
    options_.amount = amount;
    // A transition stopped midway could leave the text partly faded, so alpha is set back to 1 by
    // hand.
    ui_.platform.transition.cancel(text_);
    text_.setAlpha(1);
    text_.setText(format(amount));
}

void Counter::pause() {
    ui_.platform.transition.pause(loop_);
}

void Counter::resume() {
    ui_.platform.transition.resume(loop_);
}

CrownsObject::CrownsObject(const UiContext& ui, platform::DisplayObject parent,
                           CounterOptions options)
    : Counter(ui, parent, std::move(options)) {
    // The factor enlarges the picture but not its place: height 40 and factor 1.2 give a side of
    // 48, still centred at 20.
    const double side = options_.height * options_.imageHeightMod;
    emblem_ = ui.platform.display.newImageRect(group_, "images/crown.png", side, side);
    emblem_.setX(options_.height / 2);
    emblem_.setName("crown");
    // Set before the transition starts, so the swing runs between -5 and 5.
    emblem_.setRotation(-5);
    loop_ = ui.platform.transition.to(emblem_, {.time = 1800,
                                                .transition = platform::easing::loop(inOutQuad),
                                                .props = {{"rotation", 5}},
                                                .iterations = 0});
}

std::unique_ptr<Counter> newCounter(const UiContext& ui, platform::DisplayObject parent,
                                    const std::string& item, CounterOptions options) {
    if (item == "crowns") return std::make_unique<CrownsObject>(ui, parent, std::move(options));
    // Any item other than "crowns" gets the points counter, unknown names included.
    return std::make_unique<PointsObject>(ui, parent, std::move(options));
}

}  // namespace tarvenon::ui

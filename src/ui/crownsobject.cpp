#include "ui/crownsobject.h"

#include "app/app.h"
#include "ui/pointsobject.h"

namespace tarvenon::ui {

using platform::easing::inOutQuad;

std::string Counter::format(const CounterAmount& amount) {
    if (const auto* n = std::get_if<long long>(&amount)) return std::to_string(*n);
    return std::get<std::string>(amount);
}

Counter::Counter(App& app, platform::DisplayObject parent, CounterOptions options)
    : app_(app), options_(std::move(options)), group_(app.platform->display.newGroup(parent)) {
    text_ = newAmountText(options_.amount);
}

platform::DisplayObject Counter::newAmountText(const CounterAmount& amount) {
    auto t = app_.platform->display.newText(group_, {.text = format(amount),
                                                     .x = options_.height + options_.spacing,
                                                     .font = app_.readableTextGameFont,
                                                     .fontSize = options_.fontSize});
    t.setAnchor(0, 0.5);
    t.setName("amount");
    return t;
}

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
    app_.platform->transition.cancel(text_);
    text_.setAlpha(1);
    text_.setText(format(amount));
}

void Counter::pause() {
    app_.platform->transition.pause(loop_);
}

void Counter::resume() {
    app_.platform->transition.resume(loop_);
}

CrownsObject::CrownsObject(App& app, platform::DisplayObject parent, CounterOptions options)
    : Counter(app, parent, std::move(options)) {
    const double side = options_.height * options_.imageHeightMod;
    emblem_ = app.platform->display.newImageRect(group_, "images/crown.png", side, side);
    emblem_.setX(options_.height / 2);
    emblem_.setName("crown");
    emblem_.setRotation(-5);
    loop_ = app.platform->transition.to(emblem_, {.time = 1800,
                                                  .transition = platform::easing::loop(inOutQuad),
                                                  .props = {{"rotation", 5}},
                                                  .iterations = 0});
}

std::unique_ptr<Counter> newCounter(App& app, platform::DisplayObject parent,
                                    const std::string& item, CounterOptions options) {
    if (item == "crowns") return std::make_unique<CrownsObject>(app, parent, std::move(options));
    return std::make_unique<PointsObject>(app, parent, std::move(options));
}

}  // namespace tarvenon::ui

/*
 * Provides alerts, toasts, a busy indicator, scheduled notifications and an analytics log on top
 * of the display, input and file services. An open alert is spread over three vectors, alerts_,
 * alertViews_ and alertListeners_, which share one index; showAlert fills them, and the buttons,
 * the backdrop, the back key and scripted answers all end in closeAlert, which empties them. While
 * an alert is open, the alert layer swallows touches meant for the layers below. frameStep has to
 * run regularly, as it plays scripted answers and delivers the notifications that have come due.
 */
#include "platform/native.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace tarvenon::platform {

Native::Native(Runtime& runtime, Display& display, Input& input, Files& files, Backend& backend)
    : runtime_(runtime), display_(display), input_(input), files_(files), backend_(backend) {
    // As on a phone, the back key cancels the newest alert; while one is open the key goes
    // no further. Registered with the platform, so it comes before the app's own listeners.
    input_.addKeyListener([this](const KeyEvent& e) {
        if (e.keyName != "back" || alerts_.empty()) return false;
        // The alert closes on release, but the press is consumed as well, so listeners further on
        // see neither half of the key.
        if (e.phase == KeyPhase::up) closeAlert(alerts_.size() - 1, AlertEvent{0, true});
        return true;
    });
}

// Runs before the alert is in alerts_, so the listeners made here keep its id and look up its
// place when they fire. Text comes first, because the panel height depends on how the text wraps.
DisplayObject Native::buildAlertView(const AlertRecord& a) {
    ScreenInfo s = backend_.screen();
    double w = s.actualContentWidth, h = s.actualContentHeight;
    double cx = s.contentWidth / 2, cy = s.contentHeight / 2;
    DisplayObject g = display_.newGroup(display_.stage().alertLayer());
    g.setName("alert");
    // The dim backdrop takes every touch, so nothing below reacts while the alert is up; a
    // tap on it, outside the panel, cancels the alert as on a phone.
    DisplayObject dim = display_.newRect(g, cx, cy, w, h);
    dim.setFillColor(0, 0, 0, 0.5);
    // Input calls a copy of the listener, so the pressed id lives behind a shared pointer; a plain
    // captured value would be changed in the copy and lost. -1 means no press is under way.
    auto pressed = std::make_shared<long>(-1);
    dim.setTouchListener([this, id = a.id, pressed](const TouchEvent& e) {
        if (e.phase == TouchPhase::began) {
            *pressed = e.id;
        } else if (e.phase == TouchPhase::ended && *pressed == e.id) {
            *pressed = -1;
            // Reached only if the same touch began and ended on the backdrop; a finger that slides
            // off the panel and lifts here does not cancel the alert.
            cancelAlert(AlertHandle{id});
        } else if (e.phase != TouchPhase::moved) {
            *pressed = -1;
        }
        return true;
    });
    dim.setTapListener([](const TapEvent&) { return true; });
    // A 320 wide screen gives a panel of 272; from about 330 on the width stays at 280.
    double pw = std::min(280.0, w * 0.85);
    double fontSize = 16;
    DisplayObject title =
        display_.newText(g, {a.title, cx, 0, pw - 20, 0, {}, fontSize + 2, TextAlign::center});
    DisplayObject msg =
        display_.newText(g, {a.message, cx, 0, pw - 20, 0, {}, fontSize, TextAlign::center});
    double bh = 44;
    // Margins, both texts and the button row: a title 22 high and a message 38 high give 20 + 22 +
    // 10 + 38 + 20 + 44 = 154.
    double ph = 20 + title.height() + 10 + msg.height() + 20 + bh;
    DisplayObject panel = display_.newRoundedRect(g, cx, cy, pw, ph, 12);
    panel.setFillColor(0.95f, 0.95f, 0.95f, 1);
    panel.setTouchListener([](const TouchEvent&) { return true; });
    // The panel and backdrop go behind the texts in this order, so the backdrop ends up lowest.
    // The buttons are created later and lie on top.
    panel.toBack();
    dim.toBack();
    double top = cy - ph / 2;
    title.setY(top + 20 + title.height() / 2);
    title.setFillColor(0, 0, 0);
    msg.setY(top + 20 + title.height() + 10 + msg.height() / 2);
    msg.setFillColor(0.2f, 0.2f, 0.2f);
    // At least one, so an alert without buttons does not divide by zero. It shows no button and
    // can still be closed by the backdrop or the back key.
    size_t n = std::max<size_t>(1, a.buttons.size());
    double bw = pw / static_cast<double>(n);
    for (size_t i = 0; i < a.buttons.size(); ++i) {
        // Centre of slot i, counted from the left edge of the panel. With cx 160, a panel of 272
        // and two buttons, the slots are 136 wide and their centres lie at 92 and 228.
        double bx = cx - pw / 2 + bw * (static_cast<double>(i) + 0.5);
        double by = cy + ph / 2 - bh / 2;
        DisplayObject b = display_.newRect(g, bx, by, bw, bh);
        b.setFillColor(0.9f, 0.9f, 0.9f, 1);
        b.setName("alertButton" + std::to_string(i + 1));
        DisplayObject label =
            display_.newText(g, {a.buttons[i], bx, by, 0, 0, {}, fontSize, TextAlign::center});
        label.setFillColor(0, 0.4f, 0.9f);
        std::uint64_t id = a.id;
        // Buttons count from 1, because 0 goes with a cancelled alert.
        int index = static_cast<int>(i) + 1;
        // A press needs the touch to begin and end on the button, as with any button.
        auto holder = std::make_shared<long>(-1);
        b.setTouchListener([this, id, index, b, holder](const TouchEvent& e) {
            switch (e.phase) {
                case TouchPhase::began:
                    *holder = e.id;
                    // With the focus, the release comes here even when the finger has left the
                    // button, so the press can be ended and judged by the bounds below.
                    input_.setFocus(b, e.id);
                    break;
                case TouchPhase::moved:
                    break;
                case TouchPhase::cancelled:
                    *holder = -1;
                    break;
                case TouchPhase::ended: {
                    bool pressed = *holder == e.id && b.contentBounds().contains(e.x, e.y);
                    *holder = -1;
                    if (!pressed) break;
                    // Looked up by id at the time of release, since other alerts may have closed
                    // and shifted the indexes. The loop must stop after closeAlert, which changes
                    // the vectors it walks.
                    for (size_t k = 0; k < alerts_.size(); ++k)
                        if (alerts_[k].id == id) {
                            closeAlert(k, AlertEvent{index, false});
                            break;
                        }
                    break;
                }
            }
            return true;
        });
    }
    return g;
}

AlertHandle Native::showAlert(const std::string& title, const std::string& message,
                              std::vector<std::string> buttons,
                              std::function<void(const AlertEvent&)> listener) {
    AlertRecord a{nextAlertId_++, title, message, std::move(buttons)};
    // The history keeps its own copy, which closing the alert leaves alone.
    alertHistory_.push_back(a);
    alertViews_.push_back(buildAlertView(a));
    alerts_.push_back(std::move(a));
    alertListeners_.push_back(std::move(listener));
    // Opening the first alert also cancels touches in progress on the layers below. For further
    // alerts the gate is already closed, so nothing is cancelled again.
    input_.setSwallowBelow(display_.stage().alertLayer(), true);
    return {alerts_.back().id};
}

// Takes the alert out of all three vectors and updates the gate before the listener runs. The
// listener may therefore show or close alerts itself and finds consistent state; it is moved out
// first because the erase would destroy it. An index out of range does nothing.
void Native::closeAlert(size_t index, AlertEvent e) {
    if (index >= alerts_.size()) return;
    auto listener = std::move(alertListeners_[index]);
    alertViews_[index].removeSelf();
    alerts_.erase(alerts_.begin() + static_cast<long>(index));
    alertListeners_.erase(alertListeners_.begin() + static_cast<long>(index));
    alertViews_.erase(alertViews_.begin() + static_cast<long>(index));
    // Touches reach the layers below again only when the last open alert has gone.
    input_.setSwallowBelow(display_.stage().alertLayer(), !alerts_.empty());
    if (listener) runtime_.dispatch("alert", [&] { listener(e); });
}

void Native::cancelAlert(AlertHandle h) {
    for (size_t i = 0; i < alerts_.size(); ++i)
        if (alerts_[i].id == h.id) {
            closeAlert(i, AlertEvent{0, true});
            return;
        }
}

// Acts on the newest alert, with 0 for cancel and 1 for the first button. Returns false, leaving
// the alert open, if the index names no button, or if there is no alert.
bool Native::pressAlertButton(int index) {
    if (alerts_.empty()) return false;
    size_t last = alerts_.size() - 1;
    if (index == 0) {
        closeAlert(last, AlertEvent{0, true});
        return true;
    }
    if (index < 1 || index > static_cast<int>(alerts_[last].buttons.size())) return false;
    closeAlert(last, AlertEvent{index, false});
    return true;
}

void Native::showToast(const std::string& text, double ms) {
    toasts_.push_back(text);
    ScreenInfo s = backend_.screen();
    double cx = s.contentWidth / 2;
    // An eighth of the height above the bottom edge: 420 on a screen 480 high.
    double y = s.contentHeight - s.contentHeight / 8;
    DisplayObject g = display_.newGroup(display_.stage().alertLayer());
    g.setName("toast");
    DisplayObject label =
        display_.newText(g, {text, cx, y, s.contentWidth * 0.8, 0, {}, 14, TextAlign::center});
    // Made after the label, whose wrapped size it needs, with 12 units to spare left and right and
    // 8 above and below. It is then sent behind the label.
    DisplayObject bg =
        display_.newRoundedRect(g, cx, y, label.width() + 24, label.height() + 16, 8);
    // A backing that stands out from a black screen and hides what lies under the message.
    bg.setFillColor(0.26f, 0.26f, 0.26f, 0.97f);
    bg.setStrokeColor(1, 1, 1, 0.45f);
    bg.setStrokeWidth(1);
    bg.toBack();
    // The timer owns its own handle to the group, so several toasts can be up at once and each
    // removes just itself.
    runtime_.performWithDelay(ms, [g](const TimerEvent&) mutable { g.removeSelf(); });
}

// A plain switch, not a counter: after two calls with true, a single false ends the indicator.
void Native::setActivityIndicator(bool on) {
    if (on == activity_) return;
    activity_ = on;
    if (!on) {
        // The frame listener goes before the view, so no frame turns a spinner that has been
        // removed.
        runtime_.removeFrameListener(activitySpin_);
        activityView_.removeSelf();
        activityView_ = {};
        return;
    }
    ScreenInfo s = backend_.screen();
    double cx = s.contentWidth / 2, cy = s.contentHeight / 2;
    DisplayObject g = display_.newGroup(display_.stage().alertLayer());
    g.setName("activityIndicator");
    // An invisible cover that takes every touch and tap while the app is busy.
    DisplayObject cover = display_.newRect(g, cx, cy, s.actualContentWidth, s.actualContentHeight);
    cover.setVisible(false);
    cover.setHitTestable(true);
    cover.setTouchListener([](const TouchEvent&) { return true; });
    cover.setTapListener([](const TapEvent&) { return true; });
    DisplayObject box = display_.newRoundedRect(g, cx, cy, 72, 72, 10);
    box.setFillColor(0, 0, 0, 0.6f);
    DisplayObject spinner = display_.newGroup(g);
    spinner.setName("spinner");
    spinner.setPosition(cx, cy);
    constexpr int kDots = 8;
    for (int i = 0; i < kDots; ++i) {
        // The dots stand 45 degrees apart and grow more opaque along the circle, which reads as a
        // trail. Dot 0 has alpha 0.3, and dot 2, at (0, 20), has 0.475.
        double a = 2 * std::numbers::pi * i / kDots;
        DisplayObject dot = display_.newCircle(spinner, 20 * std::cos(a), 20 * std::sin(a), 4);
        dot.setFillColor(1, 1, 1, 0.3f + 0.7f * static_cast<float>(i) / kDots);
    }
    activityView_ = g;
    // One turn a second, in steps of one dot.
    const double start = runtime_.frameTime();
    activitySpin_ = runtime_.addFrameListener([spinner, start](const FrameEvent& e) mutable {
        // A step lasts 125 ms. After 300 ms, 2.4 is cut to 2 steps, or 90 degrees; after 1000 ms
        // the remainder is 0 and the turn starts over.
        double steps = std::floor((e.time - start) / (1000.0 / kDots));
        spinner.setRotation(std::fmod(steps, kDots) * (360.0 / kDots));
    });
}

bool Native::openURL(const std::string& url) {
    return backend_.openURL(url);
}

SystemInfo Native::systemInfo() const {
    return backend_.systemInfo();
}

void Native::setStatusBarHidden(bool hidden) {
    statusBarHidden_ = hidden;
    backend_.setStatusBarHidden(hidden);
}

Insets Native::safeAreaInsets() const {
    return backend_.screen().safeArea;
}
ScreenInfo Native::screen() const {
    return backend_.screen();
}

// The id and fire time in n are overwritten by the ones set here. fireTime is on the calendar
// clock, not the launch timer, and a time already past comes due at the next frameStep.
std::uint64_t Native::scheduleNotification(double fireTime, Notification n) {
    n.id = nextNotificationId_++;
    n.fireTime = fireTime;
    notifications_.push_back(std::move(n));
    return notifications_.back().id;
}

void Native::cancelNotification(std::uint64_t id) {
    std::erase_if(notifications_, [&](const Notification& n) { return n.id == id; });
}

void Native::cancelAllNotifications() {
    notifications_.clear();
}

// Plays at most one scripted answer per call, so an alert opened by the answer's listener waits
// for a later step.
void Native::frameStep() {
    if (!scriptedAnswers_.empty() && !alerts_.empty()) {
        int answer = scriptedAnswers_.front();
        scriptedAnswers_.erase(scriptedAnswers_.begin());
        // An answer that names no button cancels the alert instead, so 3 on an alert with two
        // buttons still closes it.
        if (!pressAlertButton(answer)) pressAlertButton(0);
    }
    if (notifications_.empty()) return;
    // Read once, so the copying and the erasing below pick exactly the same notifications.
    double now = runtime_.calendarTime();
    std::vector<Notification> due;
    for (auto& n : notifications_)
        if (n.fireTime <= now) due.push_back(n);
    if (due.empty()) return;
    // Removed before delivery, so a listener can schedule or cancel without disturbing the loop,
    // and nothing fires twice. Due ones go out in the order they were scheduled, and are dropped
    // if no listener is set.
    std::erase_if(notifications_, [&](const Notification& n) { return n.fireTime <= now; });
    for (auto& n : due) {
        if (notificationListener_) {
            auto fn = notificationListener_;
            runtime_.dispatch("notification", [&] { fn(n); });
        }
    }
}

std::optional<Notification> Native::launchNotification() const {
    std::string text = backend_.launchNotification();
    if (text.empty()) return std::nullopt;
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not an object");
        Notification n;
        // A missing key takes its default, but one of the wrong type, such as text for the badge,
        // throws, and the whole notification is then ignored with a printed note.
        n.alert = j.value("alert", std::string());
        n.badge = j.value("badge", 0);
        n.sound = j.value("sound", std::string());
        n.custom = j.value("custom", nlohmann::json());
        return n;
    } catch (const std::exception& e) {
        runtime_.print(std::string("launch notification ignored: ") + e.what());
        return std::nullopt;
    }
}

// Without indentation the dump has no line breaks, and those inside strings are escaped, so one
// record stays on one line. Invalid UTF-8 is replaced rather than raising an exception.
std::string jsonLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Native::analyticsWrite(nlohmann::json line) {
    line["time"] = runtime_.calendarTime();
    const std::string text = jsonLine(line);
    auto current = files_.pathFor(kAnalyticsFile), old = files_.pathFor(kAnalyticsOldFile);
    std::error_code ec;
    // For a missing file file_size sets ec and returns the largest possible value, so ec must be
    // checked after the comparison. The rename replaces the older file, which leaves at most two;
    // the size is tested before the write, so the last line may pass the limit.
    if (!current.isError && !old.isError &&
        std::filesystem::file_size(*current.value, ec) > kAnalyticsMaxBytes && !ec)
        std::filesystem::rename(*current.value, *old.value, ec);
    // A failed write is only printed, so logging does not stop the caller.
    auto r = files_.appendLine(kAnalyticsFile, text);
    if (r.isError) runtime_.print("analytics: " + r.message);
}

void Native::analyticsSetUserId(const std::string& id) {
    analyticsWrite({{"type", "userId"}, {"userId", id}});
}

void Native::analyticsInit() {
    analyticsWrite({{"type", "init"}});
}

void Native::analyticsSetCurrentScreen(const std::string& name) {
    analyticsWrite({{"type", "screen"}, {"screen", name}});
}

void Native::analyticsSetCurrentScreen(const std::string& name, const std::string& screenClass) {
    analyticsWrite({{"type", "screen"}, {"screen", name}, {"screenClass", screenClass}});
}

// The parameters are nested under their own key, so their names cannot clash with type, name or
// time.
void Native::analyticsLogEvent(const std::string& name, const nlohmann::json& params) {
    analyticsWrite({{"type", "event"}, {"name", name}, {"params", params}});
}

}  // namespace tarvenon::platform

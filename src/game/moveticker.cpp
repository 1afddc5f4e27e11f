/*
 * Lays out a line of move descriptions and slides it into place, with tweens in a live game or as
 * a frame computed from the replay time. One of the attach calls has to hand over the text and its
 * box first; without a text nothing is drawn. In a live game showNewest then presents a new entry.
 * In a replay, follow picks the entry for a time, keeps it in fakeLocation_ and lets drawAt paint
 * it.
 */
#include "game/moveticker.h"

#include <algorithm>

#include "platform/platform.h"

namespace tarvenon::game {

namespace {

constexpr double kTickerSlideMs = 500;

platform::TweenParams inOutQuad(platform::PropList props) {
    platform::TweenParams p;
    p.time = kTickerSlideMs;
    p.transition = platform::easing::inOutQuad;
    p.props = std::move(props);
    return p;
}

}  // namespace

MoveTicker::MoveTicker(platform::Platform& platform, std::function<TickerMetrics()> metrics)
    : platform_(platform), metrics_(std::move(metrics)) {}

double MoveTicker::measure(const std::string& s) const {
    return platform_.display.measureText(logText_.font(), logText_.fontSize(), s);
}

std::string MoveTicker::tickerText(const MoveDescriptionHistory& history, int p) {
    std::string out;
    // Positions are 1-based: p = 8 joins entries 3 to 8, p = 2 joins 1 and 2, and a p past the end
    // stops at the last entry.
    for (int i = std::max(1, p - 5); i <= p && i <= static_cast<int>(history.size()); ++i) {
        if (!out.empty()) out += ", ";
        out += history[i - 1].text;
    }
    return out;
}

void MoveTicker::attach(platform::DisplayObject text, platform::DisplayObject background) {
    logText_ = std::move(text);
    logTextBackground_ = std::move(background);
    const TickerMetrics m = metrics_();
    logText_.setText("Game start");
    const double width = logText_.width();
    logText_.setX(-width / 2 + 0.45 * m.screenAW);
    // Four units of margin on both sides: a text 60 wide gets a box 68 wide with the same centre.
    const double boxWidth = width + 8;
    logTextBackground_.setWidth(boxWidth);
    logTextBackground_.setX(0.45 * m.screenAW - boxWidth / 2 + 4 + m.screenCX);
}

void MoveTicker::attachForReplay(platform::DisplayObject text, platform::DisplayObject background) {
    fakeLocation_ = 1;
    attach(std::move(text), std::move(background));
}

void MoveTicker::showNewest(const MoveDescriptionHistory& history) {
    const int n = static_cast<int>(history.size());
    if (n == 0 || !logText_) return;
    const TickerMetrics m = metrics_();
    const double newest = measure(history.back().text) + 4;
    logText_.setText(tickerText(history, n));
    const double width = logText_.width();
    const double rest = -width / 2 + 0.45 * m.screenAW;
    // The new description slides in from the right.
    logText_.setX(rest + newest);
    platform_.transition.to(logText_, inOutQuad({{"x", rest}}));
    platform_.transition.to(
        logTextBackground_,
        inOutQuad({{"width", newest}, {"x", 0.45 * m.screenAW - newest / 2 + 2.5 + m.screenCX}}));
}

void MoveTicker::follow(const MoveDescriptionHistory& history, int t) {
    const int n = static_cast<int>(history.size());
    if (n == 0) return;
    // The search starts from the last position and walks either way, so a rewind works too. It
    // needs entries sorted by time: with times 10, 20, 20 and t = 20 it stops at the third, and
    // before time 10 at the first.
    int p = std::clamp(fakeLocation_, 1, n);
    if (history[p - 1].time > t) {
        while (p > 1 && history[p - 1].time > t) --p;
    } else {
        while (p < n && history[p].time <= t) ++p;
    }
    fakeLocation_ = p;
    drawAt(history, t);
}

void MoveTicker::drawAt(const MoveDescriptionHistory& history, int t) {
    const int n = static_cast<int>(history.size());
    if (n == 0 || !logText_) return;
    const int p = std::clamp(fakeLocation_, 1, n);
    const TickerMetrics m = metrics_();
    // Replay time runs at 60 ticks a second: 15 ticks after the entry give 250 ms, half of the
    // slide.
    const double elapsed = (t - history[p - 1].time) / 60.0 * 1000;
    // The first entry has no predecessor, so its own width serves as the start and the box keeps
    // its size.
    const double w0 = measure(history[(p > 1 ? p - 1 : p) - 1].text) + 4;
    const double w1 = measure(history[p - 1].text) + 4;
    logText_.setText(tickerText(history, p));
    const double width = logText_.width();
    const double rest = -width / 2 + 0.45 * m.screenAW;

    platform::ManualParams text;
    text.time = kTickerSlideMs;
    text.timeElapsed = elapsed;
    text.transition = platform::easing::inOutQuad;
    text.props = {{"x", rest}};
    platform_.transition.setManually(logText_, text, {{"x", rest + w0}});

    platform::ManualParams box = text;
    box.props = {{"width", w1}, {"x", 0.45 * m.screenAW - w1 / 2 + 2.5 + m.screenCX}};
    platform_.transition.setManually(
        logTextBackground_, box,
        {{"width", w0}, {"x", 0.45 * m.screenAW - w0 / 2 + 2.5 + m.screenCX}});
}

}  // namespace tarvenon::game

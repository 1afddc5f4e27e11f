/*
 * Draws one chess piece and its signs: picture, cool-down bar, queue arrow, hover marks, warning
 * flashes and the fall after a capture. Two groups share the piece's position, bottomGroup_ for
 * marks under the picture and topGroup_ for the picture and what goes with it. The constructor
 * builds both once, and later calls change, move or animate what it made. Delayed steps go through
 * after, whose timers are stopped by detach and the destructor. For a capture, detach has to come
 * before playDeath, since it would otherwise cancel the timer that removes the groups.
 */
#include "game/pieceview.h"

#include <cmath>

#include "game/arrow.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/effects.h"
#include "platform/platform.h"

namespace tarvenon::game {

using platform::rgb;

namespace {

// Name of a custom number kept on the bar itself, so that a tween can count the remaining seconds
// down like any other property.
constexpr const char* kCoolDownProp = "coolDownTime";
constexpr platform::Color kYellow{1, 1, 0, 1};
constexpr platform::Color kRed{1, 0, 0, 1};

platform::TweenParams tween(double time, platform::PropList props, platform::Easing easing = {},
                            double delay = 0) {
    platform::TweenParams p;
    p.time = time;
    p.delay = delay;
    p.transition = std::move(easing);
    p.props = std::move(props);
    return p;
}

// The hover marker's fill and the hover line's colour and width.
struct HoverLook {
    platform::Color fill;
    platform::Color line;
    double lineWidth;
};

HoverLook hoverLook(HoverKind kind) {
    if (kind == HoverKind::legal) return {rgb(0.6f, 1, 0), rgb(0.45f, 0.75f, 0), 14};
    return {rgb(1, 1, 0), rgb(0.75f, 0.75f, 0), 4};
}

}  // namespace

platform::DisplayObject newEnPassantBadge(platform::Display& display,
                                          platform::DisplayObject parent, double s,
                                          const PlayerKind& owner, const std::string& font) {
    auto badge = display.newGroup(parent);
    auto rect = display.newRoundedRect(badge, 0.3 * s, -0.2 * s, 0.2 * s, 0.4 * s, 3);
    rect.setFillColor(owner.badgeFill);
    auto text = display.newText(badge, {.text = "e\np",
                                        .x = 0.35 * s,
                                        .y = -0.2 * s,
                                        .font = font,
                                        .fontSize = 8,
                                        .align = platform::TextAlign::center});
    text.setFillColor(owner.badgeText);
    badge.setAlpha(0);
    return badge;
}

QueueBubble newQueueBubble(platform::Display& display, platform::DisplayObject parent, double s,
                           const std::string& font) {
    QueueBubble b;
    b.circle = display.newCircle(parent, 0, 0, 0.2 * s);
    b.text = display.newText(
        parent,
        {.text = "1", .font = font, .fontSize = 0.5 * s, .align = platform::TextAlign::center});
    return b;
}

platform::DisplayObject newCoolDownBar(platform::Display& display, platform::DisplayObject group,
                                       double s) {
    auto bar = display.newRect(group, 0, 0.5 * (s - 3), s - 3, s - 3);
    // Anchored at its bottom edge so that a shrinking y scale drains it downwards. With s = 43 the
    // bar is 40 high, its bottom stays at y = 20, and at scale 0.5 its top lies at y = 0.
    bar.setAnchor(0.5, 1);
    bar.setPosition(0, 0.5 * (s - 3));
    bar.setFillColor(rgb(1, 1, 1));
    bar.setAlpha(0);
    return bar;
}

PieceView::PieceView(const Params& params) : platform_(*params.platform) {
    build(params);
}

PieceView::~PieceView() {
    // The timers go first because their callbacks use the objects removed below.
    cancelTimers();
    if (arrow_) arrow_->destroy();
    bottomGroup_.removeSelf();
    topGroup_.removeSelf();
}

void PieceView::build(const Params& params) {
    auto& display = platform_.display;
    const double s = params.gameModel->squareSize;
    const PlayerKind& owner = params.owner ? *params.owner : kPlayerKinds[0];
    bottomGroup_ = display.newGroup(platform_.stage.sceneLayer());
    topGroup_ = display.newGroup(platform_.stage.sceneLayer());
    bottomGroup_.setName("bottomGroup");
    topGroup_.setName("topGroup");

    // Other piece types leave canEnPassantGroup_ empty.
    if (params.pieceType == PieceType::Pawn) {
        canEnPassantGroup_ = newEnPassantBadge(display, topGroup_, s, owner, params.font);
    }

    // Lines start at the piece's centre; the length factor stretches them away from it.
    auto centreLine = [&](double endY) {
        auto line = display.newLine(bottomGroup_, 0, 0, 0, endY);
        line.setAnchor(0.5, endY > 0 ? 0 : 1);
        line.setPosition(0, 0);
        return line;
    };
    killKingLine_ = centreLine(s);
    killKingLine_.setStrokeColor(rgb(1, 0, 0));
    killKingLine_.setStrokeWidth(10);
    killKingLine_.setYScale(0.01);
    onlineQueueLine_ = centreLine(s);
    onlineQueueLine_.setStrokeColor(rgb(0.5, 0.5, 0.5));
    onlineQueueLine_.setStrokeWidth(2);
    onlineQueueLine_.setYScale(0.01);
    onlineQueueCircle_ = display.newCircle(bottomGroup_, 0, 0, 0.5 * s);
    onlineQueueCircle_.setFillColor(rgb(0, 0, 0, 0));
    onlineQueueCircle_.setStrokeColor(rgb(0.5, 0.5, 0.5));
    onlineQueueCircle_.setStrokeWidth(2);
    onlineQueueCircle_.setVisible(false);

    arrow_ = Arrow::create({.platform = &platform_,
                            .gameModel = params.gameModel,
                            .parent = params.piece,
                            .layer = bottomGroup_});
    // The arrow lies under the picture while its number bubble must lie over it, so the bubble is
    // made in the other group and handed to the arrow.
    const QueueBubble bubble = newQueueBubble(display, topGroup_, s, params.font);
    queuePositionCircle_ = bubble.circle;
    queuePositionText_ = bubble.text;
    arrow_->setQueuePositionBubble(queuePositionCircle_, queuePositionText_);

    currentSquare_ = display.newRect(bottomGroup_, 0, 0, s - 3, s - 3);
    currentSquare_.setFillColor(kYellow);
    currentSquare_.setVisible(false);
    hoverSquare_ = display.newCircle(bottomGroup_, 0, 0, s);
    hoverSquare_.setFillEffect(platform::effects::kVignetteMask);
    hoverSquare_.setFillEffectParam(platform::effects::kInnerRadius, 0.7);
    hoverSquare_.setFillEffectParam(platform::effects::kOuterRadius, 0.1);
    hoverSquare_.setAlpha(0.25);
    hoverSquare_.setVisible(false);
    hoverLine_ = centreLine(-s);
    hoverLine_.setStrokeWidth(3);
    hoverLine_.setAlpha(0.25);
    hoverLine_.setVisible(false);

    // The picture has a group of its own within topGroup_, so a drag can dim and shift it while
    // the bar and the bubble stay on the square.
    piece_ = display.newGroup(topGroup_);
    pieceSquare_ = display.newRect(piece_, 0, 0, s, s);
    pieceSquare_.setFillImage(params.texture);
    // The bubble lies over the picture.
    queuePositionCircle_.toFront();
    queuePositionText_.toFront();

    // The cool-down bar lies under the picture: a white veil over it would make a black piece
    // read as a white one while it cools.
    coolDownGroup_ = display.newGroup(topGroup_);
    // A new group lands on top; inserting it again at the picture's index puts it just below the
    // picture.
    topGroup_.insert(piece_.indexInParent(), coolDownGroup_);
    pieceTimeRect_ = newCoolDownBar(display, coolDownGroup_, s);
    // The refusal sign shows over the picture.
    doNot_ = display.newImageRect(topGroup_, "images/donot.png", s - 2, s - 2);
    doNot_.setAlpha(0);
}

void PieceView::after(double ms, std::function<void()> fn) {
    // Finished timers are dropped here so the list stays short over a long game.
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    timers_.push_back(platform_.runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }));
}

void PieceView::cancelTimers() {
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    coolDownSync_.cancel();
}

void PieceView::placeAt(platform::Point p) {
    bottomGroup_.setPosition(p.x, p.y);
    topGroup_.setPosition(p.x, p.y);
}

// Undoes a rotation of r degrees around the piece. The picture and the number turn back by the
// exact angle, but the bar goes in quarter turns to stay aligned with the squares: r = 30 leaves
// it at 0, r = 50 gives -90, and r = -50 gives 90.
void PieceView::keepUpright(double r) {
    if (!piece_) return;
    piece_.setRotation(-r);
    queuePositionText_.setRotation(-r);
    coolDownGroup_.setRotation(-90 * std::floor((r + 45) / 90));
}

void PieceView::hideQueueMark() {
    arrow_->hideBottom();
    arrow_->hideTop();
}

void PieceView::showQueueMark(int place, int total, Rgb color) {
    arrow_->showBottom();
    if (total == 1) {
        arrow_->hideTop();
    } else {
        queuePositionText_.setText(std::to_string(place));
        arrow_->showTop();
    }
    arrow_->setColor(color, place);
}

void PieceView::pointArrow(int dx, int dy) {
    arrow_->setTileToPointTo(dx, dy);
}

void PieceView::setEnPassantBadgeAlpha(double alpha) {
    canEnPassantGroup_.setAlpha(alpha);
}

// The lines are one square long, so the distance in squares serves as their y scale: an offset of
// (3, 4) gives 5. A zero offset has no direction and hides the line, which flashKillLine uses to
// switch it off.
void PieceView::pointLine(platform::DisplayObject line, int dx, int dy) {
    if (dx == 0 && dy == 0) {
        line.setVisible(false);
        return;
    }
    line.setVisible(true);
    line.setYScale(std::sqrt(double(dx) * dx + double(dy) * dy));
    line.setRotation(Arrow::rotationFor(dx, dy));
}

void PieceView::pointOnlineLine(int dx, int dy) {
    pointLine(onlineQueueLine_, dx, dy);
}

void PieceView::pointKillKingLine(int dx, int dy) {
    pointLine(killKingLine_, dx, dy);
}

void PieceView::setOnlineRingVisible(bool visible) {
    onlineQueueCircle_.setVisible(visible);
}

// Shows a cool-down that may already be partly over: c.fraction is the part that has passed and
// c.seconds the time left. One tween shrinks the bar, a second on the same object counts the
// seconds down, and a frame timer hands that number to onTick until onEnd runs. With c.animate the
// piece also hops to c.to; otherwise it is put there at once.
void PieceView::startCoolDown(const CoolDown& c, std::function<void(double)> onTick,
                              std::function<void()> onEnd) {
    auto& transition = platform_.transition;
    const double r = c.seconds > 0 ? c.seconds : 0;
    const double f = c.fraction;
    const double ms = 1000 * r;

    coolDownSync_.cancel();
    // An earlier cool-down's tweens have to go, or their completion would still call the old
    // onEnd.
    transition.cancel(pieceTimeRect_);
    pieceTimeRect_.setProperty(kCoolDownProp, r);
    // Half way through, f = 0.5 gives a scale of 0.505 and an alpha of 0.6; the tween below
    // continues from there to 0.01 and 0.35.
    pieceTimeRect_.setYScale((1 - f) + 0.01 * f);
    pieceTimeRect_.setAlpha(0.85 * (1 - f) + 0.35 * f);
    // A fresh cool-down keeps the bar hidden until the piece has arrived.
    pieceTimeRect_.setVisible(f > 0);
    // The bar first: both end in the same update, and the end of the cool-down clears the bar.
    transition.to(pieceTimeRect_, tween(ms, {{"yScale", 0.01}, {"alpha", 0.35}}));
    auto clock = tween(ms, {{kCoolDownProp, 0}});
    clock.onComplete = [this, onEnd = std::move(onEnd)](platform::DisplayObject) {
        coolDownSync_.cancel();
        onEnd();
    };
    transition.to(pieceTimeRect_, std::move(clock));
    if (r > 0) {
        // The tween drives the number; the piece follows it once a frame.
        coolDownSync_ = platform_.runtime.performWithDelay(
            1,
            [this, onTick = std::move(onTick)](const platform::TimerEvent&) {
                onTick(pieceTimeRect_.property(kCoolDownProp));
            },
            0);
    }

    // The slide shortens as the cool-down passes: gameCoolDown 10 takes 750 ms at f = 0 and 400 ms
    // at f = 0.5.
    const double rest = c.gameCoolDown * (1 - f);
    const double slide = 70 * rest + 50;
    const platform::Point p = c.to;
    if (c.animate) {
        transition.to(bottomGroup_, tween(slide, {{"x", p.x}, {"y", p.y}}));
        auto top = tween(slide, {{"x", p.x}, {"y", p.y}});
        top.onComplete = [this](platform::DisplayObject) { pieceTimeRect_.setVisible(true); };
        transition.to(topGroup_, std::move(top));
        // The piece swells as it sets off and settles near the end: with rest = 10 it grows for
        // 150 ms and starts to shrink back at 710 ms.
        transition.to(topGroup_,
                      tween(10 * rest + 50, {{"xScale", 1.5}, {"yScale", 1.5}, {"alpha", 0.75}},
                            platform::easing::inOutBounce));
        transition.to(topGroup_, tween(400 * (1 - f), {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                                       platform::easing::outExpo, 66 * rest + 50));
    } else {
        placeAt(p);
        after(slide, [this] { pieceTimeRect_.setVisible(true); });
    }
}

void PieceView::hideCoolDownBar() {
    // Alpha instead of visibility, since the end of a slide may still switch the bar visible.
    // startCoolDown sets the alpha again.
    pieceTimeRect_.setAlpha(0);
}

void PieceView::setTouchListener(std::function<bool(const platform::TouchEvent&)> listener) {
    pieceSquare_.setTouchListener(std::move(listener));
}

void PieceView::startDrag(long touchId) {
    piece_.setAlpha(0.75);
    topGroup_.toFront();
    currentSquare_.setVisible(true);
    touchId_ = touchId;
    // With the focus, the touch keeps reaching this picture after the finger has left it. The
    // stored id lets releaseTouch give it back.
    platform_.input.setFocus(pieceSquare_, touchId);
    animateCurrentSquare();
}

// Resets what a drag changed on screen. The touch focus stays until releaseTouch.
void PieceView::clearDrag() {
    piece_.setAlpha(1);
    piece_.setPosition(0, 0);
    currentSquare_.setVisible(false);
    hoverSquare_.setVisible(false);
    hoverLine_.setVisible(false);
    hoverSquare_.setPosition(0, 0);
}

void PieceView::releaseTouch() {
    if (touchId_ < 0) return;
    auto& input = platform_.input;
    // Focus that has passed to another object in the meantime is left alone. The id then becomes
    // -1, no touch, so a second call does nothing.
    if (input.focus(touchId_) == pieceSquare_) input.setFocus({}, touchId_);
    touchId_ = -1;
}

platform::Point PieceView::touchTargetCentre() const {
    return pieceSquare_.localToContent(0, 0);
}

// Gives the coordinates that placeAt takes, those of topGroup_'s parent. Without a parent the
// point comes back unchanged.
platform::Point PieceView::toBoardLocal(double contentX, double contentY) const {
    const auto parent = topGroup_.parent();
    return parent ? parent.contentToLocal(contentX, contentY) : platform::Point{contentX, contentY};
}

void PieceView::placeHoverMarker(double x, double y) {
    hoverSquare_.setPosition(x, y);
}

void PieceView::showHover(HoverKind kind) {
    const HoverLook look = hoverLook(kind);
    hoverSquare_.setVisible(true);
    hoverLine_.setVisible(true);
    hoverSquare_.setFillColor(look.fill);
    hoverLine_.setStrokeColor(look.line);
    hoverLine_.setStrokeWidth(look.lineWidth);
}

void PieceView::hideHover() {
    hoverSquare_.setVisible(false);
    hoverLine_.setVisible(false);
}

// Unlike pointLine this leaves visibility alone, which belongs to showHover and hideHover; a zero
// offset merely shrinks the line to no length.
void PieceView::pointHoverLine(int dx, int dy) {
    // The hover line is drawn pointing up, the other lines down.
    hoverLine_.setYScale(std::sqrt(double(dx) * dx + double(dy) * dy));
    hoverLine_.setRotation(180 + Arrow::rotationFor(dx, dy));
}

void PieceView::animateCurrentSquare() {
    auto& transition = platform_.transition;
    transition.cancel(currentSquare_);
    currentSquare_.setScale(1.5, 1.5);
    currentSquare_.setAlpha(0.5);
    transition.to(currentSquare_, tween(400, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}));
}

void PieceView::animateHoverSquare() {
    using namespace platform::effects;
    auto& transition = platform_.transition;
    transition.cancel(hoverSquare_);
    transition.cancel(hoverLine_);
    hoverSquare_.setScale(1.25, 1.25);
    hoverSquare_.setAlpha(0.75);
    hoverSquare_.setFillEffectParam(kInnerRadius, 0);
    hoverSquare_.setFillEffectParam(kOuterRadius, 1);
    transition.to(hoverSquare_, tween(400, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}));
    transition.to(hoverSquare_, tween(1000, {{"fill.effect.innerRadius", 0.3},
                                             {"fill.effect.outerRadius", 0.5}}));
    hoverLine_.setAlpha(0.5);
    transition.to(hoverLine_, tween(400, {{"alpha", 0.25}, {"strokeWidth", 1}}));
}

// Shows the refusal in two beats: the sign pops up within 30 ms, then grows and fades for 100 ms,
// after which the picture's alpha and the bar's colour are reset. The bar widens along with it and
// takes 230 ms to return.
void PieceView::doNotFeedback() {
    auto& transition = platform_.transition;
    // Tweens of the sign alone are cancelled. Cancelling those of pieceTimeRect_ would also stop
    // the cool-down clock and lose its onEnd.
    transition.cancel(doNot_);
    piece_.setAlpha(0.5);
    pieceTimeRect_.setFillColor(1, 0.8f, 0.8f);
    pieceTimeRect_.setStrokeColor(1, 0.3f, 0.3f);
    pieceTimeRect_.setStrokeWidth(2);
    doNot_.setScale(1, 1);
    transition.to(doNot_, tween(30, {{"alpha", 0.85}, {"xScale", 0.95}, {"yScale", 0.95}}));
    transition.to(pieceTimeRect_, tween(30, {{"xScale", 1.15}}));
    after(30, [this] {
        auto& t = platform_.transition;
        t.to(pieceTimeRect_, tween(230, {{"xScale", 1}, {"strokeWidth", 0}}));
        auto out = tween(100, {{"xScale", 1.25}, {"yScale", 1.25}, {"alpha", 0}});
        out.onComplete = [this](platform::DisplayObject) {
            piece_.setAlpha(1);
            pieceTimeRect_.setFillColor(1, 1, 1);
        };
        t.to(doNot_, std::move(out));
    });
}

// Flashes red twice, from 0 to 300 ms and from 560 to 860 ms. It borrows the square that marks a
// drag, so the colour goes back to yellow after each flash.
void PieceView::flashCheck() {
    if (!currentSquare_) return;
    auto flash = [this](platform::Color c, bool shown) {
        if (!currentSquare_) return;
        currentSquare_.setFillColor(c);
        currentSquare_.setVisible(shown);
    };
    flash(kRed, true);
    after(300, [flash] { flash(kYellow, false); });
    after(560, [flash] { flash(kRed, true); });
    after(860, [flash] { flash(kYellow, false); });
}

void PieceView::flashKillLine(std::function<Square()> offset) {
    auto point = [this, offset = std::move(offset)](bool shown) {
        // The offset is asked for anew at the second flash, so the line points right even if
        // pieces have moved in between.
        const Square d = shown ? offset() : Square{0, 0};
        pointKillKingLine(d.x, d.y);
    };
    point(true);
    after(300, [point] { point(false); });
    after(560, [point] { point(true); });
    after(860, [point] { point(false); });
}

void PieceView::detach() {
    pieceSquare_.setTouchListener(nullptr);
    if (arrow_) arrow_->destroy();
    cancelTimers();
}

void PieceView::removeNow() {
    bottomGroup_.removeSelf();
    topGroup_.removeSelf();
}

// The fall starts after t milliseconds, and f scales its directions, its spin and the board's
// knock. Tweens that move the piece along one axis follow each other without overlap: x runs from
// t to t + 500 and on to t + 1500, y from t + 100 to t + 600 and again from t + 700 to t + 1700.
void PieceView::playDeath(platform::Point p, double t, const DeathFling& f, GameGroup* board) {
    auto& transition = platform_.transition;
    // An unfinished slide would keep pulling the groups towards its own target.
    transition.cancel(topGroup_);
    transition.cancel(bottomGroup_);
    topGroup_.toFront();
    topGroup_.setAlpha(0.5);
    topGroup_.setPosition(p.x, p.y);
    bottomGroup_.setPosition(p.x, p.y);
    transition.to(bottomGroup_, tween(400, {{"alpha", 0}}));
    transition.to(coolDownGroup_, tween(400, {{"alpha", 0}}));
    transition.to(
        topGroup_,
        tween(1500,
              {{"xScale", 1.5}, {"yScale", 1.5}, {"rotation", topGroup_.rotation() + 1440 * f.dr}},
              platform::easing::outInQuad, t));
    transition.to(topGroup_, tween(500, {{"x", p.x - 30 * f.dx}}, platform::easing::outCubic, t));
    transition.to(topGroup_,
                  tween(500, {{"y", p.y + 30 * f.dy}}, platform::easing::outCubic, t + 100));
    transition.to(topGroup_,
                  tween(1000, {{"x", p.x + 30 * f.dx}}, platform::easing::outCubic, t + 500));
    transition.to(topGroup_, tween(1000, {{"y", p.y - 30 * f.dy}, {"alpha", 0}},
                                   platform::easing::outCubic, t + 700));
    // The fade ends at t + 1700, so it completes before the removal as long as t is at most 300.
    after(2000, [this] { removeNow(); });

    if (!board) return;
    // Targets are taken from the wanted position, not the current one, so repeated knocks don't
    // add up. The board jerks by the full knock within 100 ms and then settles at half of it.
    transition.to(board->group, tween(100,
                                      {{"x", board->wantedX + f.gx},
                                       {"y", board->wantedY + f.gy},
                                       {"rotation", board->wantedRotation + f.gr}},
                                      platform::easing::outElastic, t));
    transition.to(board->group, tween(500,
                                      {{"x", board->wantedX + f.gx / 2},
                                       {"y", board->wantedY + f.gy / 2},
                                       {"rotation", board->wantedRotation + f.gr / 2}},
                                      platform::easing::outElastic, t + 100));
}

}  // namespace tarvenon::game

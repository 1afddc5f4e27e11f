#pragma once
// The look of one live piece on the board: two groups (the bottom one under every piece's top
// group: kill line, pending-request line and ring, arrow, square highlight, hover marker and
// line; the top one: en-passant badge, picture, queue bubble, cool-down bar, refusal sign),
// and the animations that run on them (slide and lift, cool-down bar, drag and hover,
// refusal, check flashes, death with the board shake). Its piece owns it and decides what it
// shows; the view keeps no rules state. Coordinates are relative to the piece's centre, in
// content units; board positions are relative to the board group's centre.
//
// The piece's cool-down clock runs here as a tween, so that pausing every tween (the game's
// pause) freezes it with the bar.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/chessmath.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace tarvenon::platform {
class Platform;
struct TouchEvent;
}  // namespace tarvenon::platform

namespace tarvenon::game {

class Arrow;
class ChessPiece;
class GameModel;
struct GameGroup;
struct PlayerKind;
struct Rgb;
enum class PieceType : char;

// The sideways drift, vertical drift and spin signs of a death, and the board shake (degrees,
// pixels) it gives.
struct DeathFling {
    int dx = 1;
    int dy = 1;
    int dr = 1;
    double gr = 0;
    double gx = 0;
    double gy = 0;
};

// Parts that a replayed piece draws the same way.
// The en-passant badge of a pawn ("e" over "p" on a box in the owner's colours), transparent.
platform::DisplayObject newEnPassantBadge(platform::Display& display,
                                          platform::DisplayObject parent, double squareSize,
                                          const PlayerKind& owner, const std::string& font);
// The queue-position bubble: a circle and the place number over it.
struct QueueBubble {
    platform::DisplayObject circle, text;
};
QueueBubble newQueueBubble(platform::Display& display, platform::DisplayObject parent,
                           double squareSize, const std::string& font);
// The cool-down bar, covering the square and anchored at its bottom edge so that it shrinks
// toward it; transparent.
platform::DisplayObject newCoolDownBar(platform::Display& display, platform::DisplayObject group,
                                       double squareSize);

// How a hovered square reads: a move legal now, or one that may become legal while queued.
enum class HoverKind { legal, possible };

class PieceView {
  public:
    struct Params {
        platform::Platform* platform = nullptr;
        const GameModel* gameModel = nullptr;  // squareSize: when built, and when the arrow turns
        const ChessPiece* piece = nullptr;     // the arrow colours only while it is not dying
        PieceType pieceType{};
        const PlayerKind* owner = nullptr;  // badge colours; none: white's
        std::string texture;
        std::string font;  // the badge's and the bubble's
    };

    explicit PieceView(const Params& params);
    PieceView(const PieceView&) = delete;
    PieceView& operator=(const PieceView&) = delete;
    // Stops every timer and removes both groups with the arrow.
    ~PieceView();

    platform::DisplayObject getTopGroup() const { return topGroup_; }
    platform::DisplayObject getBottomGroup() const { return bottomGroup_; }

    // Both groups at a board position at once.
    void placeAt(platform::Point p);
    // Picture and queue number against the board's turn, the bar by quarter turns.
    void keepUpright(double boardRotation);

    // --- the queued move ---
    void hideQueueMark();
    // Arrow in, coloured for the place; the bubble shows the place unless the move is alone.
    void showQueueMark(int place, int total, Rgb color);
    void pointArrow(int dx, int dy);
    void setEnPassantBadgeAlpha(double alpha);
    // A line at an offset in squares; (0, 0) hides it.
    void pointOnlineLine(int dx, int dy);
    void pointKillKingLine(int dx, int dy);
    void setOnlineRingVisible(bool visible);

    // --- cool-down and slide ---
    struct CoolDown {
        double seconds = 0;   // still to wait
        double fraction = 0;  // of the whole cool-down already run
        double gameCoolDown = 0;
        bool animate = true;  // slide and lift; otherwise placed at once
        platform::Point to;
    };
    // Starts the clock and the bar; onTick gets the seconds left once a frame, onEnd runs when
    // the clock reaches 0.
    void startCoolDown(const CoolDown& c, std::function<void(double)> onTick,
                       std::function<void()> onEnd);
    void hideCoolDownBar();

    // --- touch, drag and hover ---
    void setTouchListener(std::function<bool(const platform::TouchEvent&)> listener);
    // Picture dimmed and on top, the square lit; the touch is captured.
    void startDrag(long touchId);
    // Picture, highlight and hover marker back as at rest.
    void clearDrag();
    // Lets go of the captured touch, if this piece still holds it.
    void releaseTouch();
    // The touch target's centre, in content coordinates.
    platform::Point touchTargetCentre() const;
    // A content point in the coordinates of the layer the piece stands in.
    platform::Point toBoardLocal(double contentX, double contentY) const;
    void placeHoverMarker(double x, double y);
    void showHover(HoverKind kind);
    void hideHover();
    // The hover line from the centre toward an offset in squares.
    void pointHoverLine(int dx, int dy);
    void animateCurrentSquare();
    void animateHoverSquare();
    // A piece that may not move yet: picture dimmed, the refusal sign and the bar shaken.
    void doNotFeedback();

    // --- check warnings ---
    // The square red, then yellow and hidden at 300 ms, red at 560 and gone at 860.
    void flashCheck();
    // The kill line at offset() now, hidden at 300 ms, again at 560 (offset() then) and gone at
    // 860.
    void flashKillLine(std::function<Square()> offset);

    // --- removal ---
    // No more touches, timers or arrow; the groups stay for what follows.
    void detach();
    void removeNow();
    // The fling of a captured piece from board position p, starting after `delay` ms, with the
    // board shake; both groups go at 2000 ms.
    void playDeath(platform::Point p, double delay, const DeathFling& fling, GameGroup* board);

    // What is drawn, for checks.
    platform::DisplayObject piece() const { return piece_; }
    platform::DisplayObject currentSquare() const { return currentSquare_; }
    platform::DisplayObject hoverSquare() const { return hoverSquare_; }
    platform::DisplayObject hoverLine() const { return hoverLine_; }
    platform::DisplayObject killKingLine() const { return killKingLine_; }
    platform::DisplayObject onlineQueueLine() const { return onlineQueueLine_; }
    platform::DisplayObject onlineQueueCircle() const { return onlineQueueCircle_; }
    platform::DisplayObject canEnPassantGroup() const { return canEnPassantGroup_; }
    platform::DisplayObject queuePositionCircle() const { return queuePositionCircle_; }
    platform::DisplayObject queuePositionText() const { return queuePositionText_; }
    platform::DisplayObject coolDownGroup() const { return coolDownGroup_; }
    platform::DisplayObject pieceTimeRect() const { return pieceTimeRect_; }
    platform::DisplayObject doNot() const { return doNot_; }
    const Arrow& arrow() const { return *arrow_; }

  private:
    void build(const Params& params);
    void after(double ms, std::function<void()> fn);
    void cancelTimers();
    void pointLine(platform::DisplayObject line, int dx, int dy);

    platform::Platform& platform_;
    platform::DisplayObject bottomGroup_, topGroup_;
    platform::DisplayObject killKingLine_, onlineQueueLine_, onlineQueueCircle_;
    platform::DisplayObject currentSquare_, hoverSquare_, hoverLine_;
    platform::DisplayObject canEnPassantGroup_;
    platform::DisplayObject piece_, pieceSquare_;
    platform::DisplayObject queuePositionCircle_, queuePositionText_;
    platform::DisplayObject coolDownGroup_, pieceTimeRect_, doNot_;
    std::unique_ptr<Arrow> arrow_;
    std::vector<platform::Timer> timers_;
    platform::Timer coolDownSync_;
    long touchId_ = -1;
};

}  // namespace tarvenon::game

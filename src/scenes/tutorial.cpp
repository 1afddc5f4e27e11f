/*
 * Runs a scripted lesson as a state machine that the frame listener steps. Each case of enterFrame
 * waits on the board or on a piece's state, then places pieces, queues the black pawns' moves,
 * changes the text and arm and lets progress_ advance. start has to run first: it builds the
 * display objects the other methods move. Within a step the order is text, box, arm, because
 * pointTo reads the box height set by setText and the destination stored by moveTextTo. Pieces are
 * held by plain pointers that may be null, so the steps test them before use.
 */
#include "scenes/tutorial.h"

#include <cmath>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::PieceType;
using game::Square;

namespace {

// Box, text, circle and arm lines share this duration and one easing, so they arrive together.
constexpr double kTweenMs = 1500;
constexpr double kRemoveAfterMs = 500;

const char* const kStep1Text =
    "Welcome to Tarvenon!\nThe chess game without turns!\n\nMove the rook continue.\nYou can "
    "tap or drag it.";
const char* const kStep2Text =
    "Nice! Notice how you can only\nmove every 5 seconds. Now \nmove the rook to the circle.";
const char* const kStep3Text = "Now that you know\nhow to move, take out\nthose pawns.";
const char* const kStep4Text =
    "Notice how the enemy moved\nall three pawns at the same time?\nIn this game there are no "
    "turns!";
const char* const kStep5Text = "Finish them off.";
const char* const kStep7Text =
    "You can also queue moves which\nare not currently possible. Without\ntouching your pawn, "
    "attack the black\nqueen with your white bishop.";
const char* const kStep8Text =
    "Great job!\nNotice how the white line indicates the\nbishop's queued move! Now move the\npawn "
    "out of the bishop's way!";
const char* const kStep9Text =
    "You now have the basics down!\n\nTake the king to finish the tutorial.\n\nTake the knight "
    "to learn advanced techniques.";

// A null piece stands nowhere, so a step that waits for a piece to leave a square goes on without
// it, while one that waits for an arrival keeps waiting.
bool on(const ChessPiece* piece, Square square) {
    return piece && piece->pos == square;
}

// A captured piece counts as gone as soon as it is dying, and a piece that was never created
// counts too, so it cannot hold up a step that waits for captures.
bool gone(const ChessPiece* piece) {
    return !piece || piece->dying;
}

// A scale of exactly 0 would make a line degenerate; keep a hair of it.
double lineScale(double length, double side) {
    // The arm lines are built one square long, so the scale is a length in squares: with a side of
    // 40, a length of 100 gives 2.5 and -20 gives -0.5, which turns the line the other way.
    const double s = side > 0 ? length / side : 0;
    return std::abs(s) < 1e-4 ? 1e-4 : s;
}

}  // namespace

Tutorial::Tutorial(SceneContext& ctx) : ctx_(ctx) {}

// The frame listener captures this, so it must be gone before the object is.
Tutorial::~Tutorial() {
    destroy();
}

// The board's centre lies between squares 4 and 5, hence 4.5. With a side of 40, square (5, 6) is
// at (20, 60) and the fractional (4.25, 2.5) at (-10, -80).
platform::Point Tutorial::squarePoint(double x, double y) const {
    const double s = ctx_.game.gameModel.squareSize;
    return {(x - 4.5) * s, (y - 4.5) * s};
}

platform::DisplayObject Tutorial::start(const game::PieceCreator& createPiece,
                                        platform::DisplayObject parent) {
    auto& display = ctx_.platform.display;
    const double s = ctx_.game.gameModel.squareSize;
    progress_ = 1;
    createPiece_ = createPiece;

    group_ = display.newGroup(parent);
    group_.setName("tutorial");
    // This size is provisional; setText fits the box to its text.
    backgroundBox_ = display.newRoundedRect(group_, 0, 0, ctx_.screen.screenAW / 2,
                                            ctx_.screen.screenAH / 10, 3);
    backgroundBox_.setFillColor(0, 0, 0, 0.5f);
    boxText_ = display.newText(group_, {.text = "", .align = platform::TextAlign::center});
    boxText_.setFillColor(1, 1, 1);
    circle_ = display.newCircle(group_, 0, 0, 0.4 * s);
    circle_.setFillColor(0, 0, 0, 0.05f);
    circle_.setStrokeColor(0, 0, 0, 0.25f);
    circle_.setStrokeWidth(8);
    // line1 runs down from its start, line2 to the right, line3 up.
    const double ends[3][2] = {{0, s}, {s, 0}, {0, -s}};
    // pointTo addresses these lines by index, so their order and their length of one square must
    // stay as they are.
    for (const auto& e : ends) {
        auto line = display.newLine(group_, 0, 0, e[0], e[1]);
        line.setStrokeColor(1, 0, 0);
        line.setStrokeWidth(4);
        line.setAlpha(0.5);
        lines_.push_back(line);
    }

    setText(kStep1Text);
    moveTextTo(4.25, 2.5);
    pointTo(5, 6);
    firstRook = create(1, PieceType::Rook, {5, 6});

    // The check keeps a repeated start from adding a second listener, which would run two step
    // tests a frame.
    if (!frameListener_) {
        frameListener_ = ctx_.platform.runtime.addFrameListener(
            [this](const platform::FrameEvent&) { enterFrame(); });
    }
    return group_;
}

ChessPiece* Tutorial::create(int owner, PieceType type, Square square) {
    if (!createPiece_) return nullptr;
    return createPiece_(owner, type, square, false, 0);
}

// Notes where the rook stands as a step ends, so that the next step can wait for a move to
// anywhere instead of to a given square.
void Tutorial::rememberRook() {
    if (!firstRook) return;
    mem1 = firstRook->pos.x;
    mem2 = firstRook->pos.y;
}

bool Tutorial::rookMovedOffMemory() const {
    return firstRook && !on(firstRook, {mem1, mem2});
}

void Tutorial::retire(ChessPiece* piece) {
    // A dying piece is left alone, so it is not destroyed a second time by the timer below.
    if (gone(piece)) return;
    piece->interactionAllowed = false;
    piece->abandonDrag();
    auto* gameGroup = ctx_.game.pieceServices.gameGroup;
    if (gameGroup && gameGroup->pieceSelected == piece && gameGroup->selectedByTapping)
        gameGroup->selectedByTapping(*piece, false);
    piece->dequeueMove();
    // The lesson puts new pieces where this one may stand; it must neither block them nor
    // be moved off a square they hold.
    auto& grid = ctx_.game.chessboard.board;
    // The square is cleared only while it still holds this piece; otherwise another piece's entry
    // would be wiped.
    if (grid.at(piece->pos) == piece) grid.put(piece->pos, nullptr);
    // The handle is kept so that destroy can cancel the removal while it is pending.
    timers_.push_back(ctx_.platform.runtime.performWithDelay(
        kRemoveAfterMs, [piece](const platform::TimerEvent&) { piece->destroy(true); }));
}

// A return leaves progress_ alone, so the same test runs again next frame; a break ends the step
// and advances it by one.
void Tutorial::enterFrame() {
    switch (progress_) {
        case 1:
            if (on(firstRook, {5, 6})) return;
            setText(kStep2Text);
            moveTextTo(5, 3);
            pointTo(7, 7);
            break;
        case 2:
            if (!on(firstRook, {7, 7})) return;
            pawn1 = create(2, PieceType::Pawn, {2, 1});
            pawn2 = create(2, PieceType::Pawn, {3, 2});
            pawn3 = create(2, PieceType::Pawn, {1, 2});
            setText(kStep3Text);
            moveTextTo(3.5, 6.5);
            pointTo(2, 3);
            break;
        case 3:
            if (on(firstRook, {7, 7})) return;
            // All three requests go out in one frame, which is what the next text points out. Each
            // pawn goes one square up in y, for example (2, 1) to (2, 2).
            for (auto [pawn, target] :
                 {std::pair{pawn1, Square{2, 2}}, {pawn2, Square{3, 3}}, {pawn3, Square{1, 3}}}) {
                if (pawn) pawn->requestQueueMove(target);
            }
            setText(kStep4Text);
            moveTextTo(5.5, 2.5);
            hideArm();
            // Taken after the rook has left (7, 7), so step 4 waits for one more move and not for
            // the one just made.
            rememberRook();
            break;
        case 4:
            if (!rookMovedOffMemory()) return;
            if (pawn1) pawn1->requestQueueMove({2, 3});
            setText(kStep5Text);
            moveTextTo(5.5, 2.5);
            rememberRook();
            break;
        case 5:
            if (!rookMovedOffMemory()) return;
            if (pawn2) pawn2->requestQueueMove({3, 4});
            if (pawn3) pawn3->requestQueueMove({1, 4});
            setText("");
            moveTextTo(5.5, 2.5);
            break;
        case 6:
            if (!gone(pawn1) || !gone(pawn2) || !gone(pawn3)) return;
            setText(kStep7Text);
            // The rook may stand on a square the new pieces need, so it leaves the grid before
            // they are created.
            retire(firstRook);
            moveTextTo(4.5, 2.5);
            showArm();
            pointTo(5, 5);
            // Bishop (8, 8), pawn (7, 7) and queen (5, 5) share a diagonal, so the pawn blocks the
            // attack and the bishop's move has to be queued.
            queueBishop = create(1, PieceType::Bishop, {8, 8});
            queuePawn = create(1, PieceType::Pawn, {7, 7});
            queueQueen = create(2, PieceType::Queen, {5, 5});
            // The pawn stays locked until the move is queued; moved earlier, it would open the
            // diagonal and spoil the lesson.
            if (queuePawn) queuePawn->interactionAllowed = false;
            break;
        case 7:
            if (!queueBishop || queueBishop->moveQueued != Square{5, 5}) return;
            setText(kStep8Text);
            moveTextTo(4.5, 2);
            hideArm();
            if (queuePawn) queuePawn->interactionAllowed = true;
            // With the bishop locked the user cannot replace the queued move, and only the pawn is
            // left to move.
            queueBishop->interactionAllowed = false;
            break;
        case 8:
            if (!gone(queueQueen)) return;
            setText(kStep9Text);
            moveTextTo(4.5, 2);
            hideArm();
            // Both pieces leave the grid before the last set is placed, since either could hold
            // one of its squares.
            retire(queueBishop);
            retire(queuePawn);
            // Each rook faces one target along its row: (2, 6) the knight on (7, 6), (2, 7) the
            // king on (7, 7).
            lastOfBasicsRook1 = create(1, PieceType::Rook, {2, 6});
            lastOfBasicsRook2 = create(1, PieceType::Rook, {2, 7});
            lastOfBasicsKnight = create(2, PieceType::Knight, {7, 6});
            lastOfBasicsKing = create(2, PieceType::King, {7, 7});
            if (lastOfBasicsKing) ctx_.game.chessboard.setKing(2, lastOfBasicsKing);
            break;
        default:
            return;  // the script ends at step 9
    }
    ++progress_;
}

// Empty text only hides the box and keeps its old size. Otherwise the text is set first, because
// the box is measured from it: a text of 200 by 80 gives a box of 215 by 105.
void Tutorial::setText(const std::string& text) {
    if (text.empty()) {
        backgroundBox_.setVisible(false);
        boxText_.setVisible(false);
        return;
    }
    boxText_.setText(text);
    backgroundBox_.setSize(boxText_.width() + 15, boxText_.height() + 25);
    backgroundBox_.setVisible(true);
    boxText_.setVisible(true);
}

void Tutorial::moveTextTo(double x, double y) {
    auto& transition = ctx_.platform.transition;
    const platform::Point p = squarePoint(x, y);
    // The destination is stored because the box is still travelling when pointTo needs to know
    // where it will end.
    boxDestX_ = p.x;
    boxDestY_ = p.y;
    for (auto obj : {backgroundBox_, boxText_}) {
        transition.to(obj, {.time = kTweenMs,
                            .transition = platform::easing::outElastic,
                            .props = {{"x", p.x}, {"y", p.y}}});
    }
}

// Joins box and circle by a vertical, a horizontal at half height and another vertical. With a
// side of 40, a box at (-10, -80) and 105 high and a circle at (20, 60) of radius 16, midY is -10,
// boxEdge -27.5 and circleEdge 44. The scales are then 17.5/40 = 0.44, 30/40 = 0.75 and 54/40 =
// 1.35.
void Tutorial::pointTo(double x, double y) {
    auto& transition = ctx_.platform.transition;
    const double s = ctx_.game.gameModel.squareSize;
    const platform::Point c = squarePoint(x, y);
    circleDestX_ = c.x;
    circleDestY_ = c.y;
    const double boxHalf = backgroundBox_.height() / 2;
    const double r = circle_.radius();
    const double midY = (boxDestY_ + circleDestY_) / 2;
    const bool circleHigher = circleDestY_ < boxDestY_;
    // The arm leaves the box on the side that faces the circle. When the circle is higher, both
    // vertical lengths turn negative and the lines flip.
    const double boxEdge = boxDestY_ + (circleHigher ? -boxHalf : boxHalf);
    const double circleEdge = circleDestY_ + (circleHigher ? r : -r);

    auto tween = [&](platform::DisplayObject obj, platform::PropList props) {
        transition.to(obj, {.time = kTweenMs,
                            .transition = platform::easing::outElastic,
                            .props = std::move(props)});
    };
    tween(circle_, {{"x", circleDestX_}, {"y", circleDestY_}});
    tween(lines_[0], {{"x", boxDestX_}, {"y", boxEdge}, {"yScale", lineScale(midY - boxEdge, s)}});
    tween(lines_[1],
          {{"x", boxDestX_}, {"y", midY}, {"xScale", lineScale(circleDestX_ - boxDestX_, s)}});
    tween(lines_[2],
          {{"x", circleDestX_}, {"y", circleEdge}, {"yScale", lineScale(circleEdge - midY, s)}});
}

void Tutorial::hideArm() {
    circle_.setVisible(false);
    for (auto& l : lines_) l.setVisible(false);
}

void Tutorial::showArm() {
    circle_.setVisible(true);
    for (auto& l : lines_) l.setVisible(true);
}

// Clearing the listener id and the timers means a second call finds neither to remove. The timers
// are cancelled because their callbacks hold plain piece pointers that nothing here keeps alive.
void Tutorial::destroy() {
    if (frameListener_) ctx_.platform.runtime.removeFrameListener(*frameListener_);
    frameListener_.reset();
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    group_.removeSelf();
}

void configureTutorialGame(game::GameModel& model) {
    model.startWithTwoPlayerDefault();
    // These fields are written after the defaults call, so its values cannot replace them. The 5
    // matches the seconds named in the step 2 text, and step 7 can only end if moves can be
    // queued.
    model.coolDownTime = 5;
    model.queueMoves = true;
    model.tutorialMode();
}

void startTutorial(SceneContext& ctx) {
    configureTutorialGame(ctx.game.gameModel);
    enterGameScene(ctx);
}

}  // namespace tarvenon::scenes

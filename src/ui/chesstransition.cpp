/*
 * Moves piece pictures across the screen, either as a swarm with a cover picture or as an endless
 * rain. The constructor prepares a hidden cover picture and an empty group; cover fills the group
 * on first use and starts the flight in, and uncover sends those same objects off to the right,
 * ready for reuse. The methods only start platform transitions and do not wait for them. The rain
 * keeps itself going, as each piece's completion callback calls fall again.
 */
#include "ui/chesstransition.h"

#include <cmath>

#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/platform.h"
#include "ui/screenmetrics.h"

namespace tarvenon::ui {

ChessTransition::ChessTransition(const UiContext& ui, const game::GameModel& model)
    : ui_(ui), model_(model) {
    auto& p = ui_.platform;
    auto above = p.stage.aboveLayer();
    coverImage_ = p.display.newImageRect(above, "images/covered.png", ui_.screen.screenAH + 100,
                                         ui_.screen.screenAH);
    coverImage_.setPosition(ui_.screen.screenCX, ui_.screen.screenCY);
    coverImage_.setAlpha(0);
    // Created after the cover picture in the same layer, so the pieces fly in front of it.
    coverGroup_ = p.display.newGroup(above);
}

// Both ends are included, and lo must not exceed hi.
int ChessTransition::random(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

std::string ChessTransition::randomPieceFile() {
    // Owner first, then type, each drawn on its own.
    const char* owner = random(1, 2) == 1 ? "white" : "black";
    // The piece set is read from the model on each call, so a change affects pictures made from
    // then on. Owner and kind are joined without a separator.
    return "images/piecesets/" + model_.pieceset + "/" + owner +
           game::kPieceKinds[random(0, 5)].name + ".png";
}

void ChessTransition::cover() {
    auto& p = ui_.platform;
    for (int i = 0; i < kCoverPieces; ++i) {
        // Pieces are created on the first call; later calls find the list full and animate the
        // existing ones.
        if (i >= static_cast<int>(pieces_.size())) {
            // One eighth of the largest board size, the side of a square: 800 gives 100.
            double side = std::ceil(model_.largestBoardSize / 8);
            pieces_.push_back(p.display.newImageRect(coverGroup_, randomPieceFile(), side, side));
        }
        auto piece = pieces_[i];
        piece.setPosition(random(-300, -100), random(static_cast<int>(ui_.screen.screenT) - 100,
                                                     static_cast<int>(ui_.screen.screenB) + 100));
        piece.setRotation(random(-360, 360));
        piece.setAlpha(0);
        // The draw of 1 to 100 maps to a scale from 1.515 to 3; 50 gives 2.25.
        double s = 1.5 + 1.5 * random(1, 100) / 100.0;
        // The slowest piece arrives at 300 + 1200 = 1500, while the cover picture below is in
        // place at 480 + 800 = 1280.
        p.transition.to(piece, {.time = static_cast<double>(random(850, 1200)),
                                .delay = static_cast<double>(random(0, 300)),
                                .transition = platform::easing::inQuint,
                                .props = {{"alpha", 1},
                                          {"x", random(static_cast<int>(ui_.screen.screenL),
                                                       static_cast<int>(ui_.screen.screenR))},
                                          {"xScale", s},
                                          {"yScale", s},
                                          {"rotation", random(-360, 360)}}});
    }
    coverImage_.setAlpha(0);
    // Starts far to the left and slightly tilted: with a screen height of 800 its centre is 1200
    // left of the middle.
    coverImage_.setX(ui_.screen.screenCX - 1.5 * ui_.screen.screenAH);
    coverImage_.setRotation(5);
    p.transition.to(coverImage_,
                    {.time = 800,
                     .delay = 480,
                     .transition = platform::easing::inQuint,
                     .props = {{"alpha", 1}, {"x", ui_.screen.screenCX}, {"rotation", 0}}});
}

void ChessTransition::uncover() {
    auto& p = ui_.platform;
    const int right = static_cast<int>(ui_.screen.screenR);
    for (auto& piece : pieces_) {
        // A piece may still be flying in; cancelling lets it leave from where it is instead of
        // being pulled both ways. Before any cover the list is empty and this loop does nothing.
        p.transition.cancel(piece);
        // The last piece is gone by 100 + 1000 = 1100, the cover picture by 230 + 500 = 730.
        p.transition.to(piece, {.time = static_cast<double>(random(500, 1000)),
                                .delay = static_cast<double>(random(0, 100)),
                                .transition = platform::easing::inQuint,
                                .props = {{"alpha", 0},
                                          {"x", random(right + 100, right + 300)},
                                          {"xScale", 1},
                                          {"yScale", 1},
                                          {"rotation", random(-360, 360)}}});
    }
    p.transition.to(coverImage_, {.time = 500,
                                  .delay = 230,
                                  .transition = platform::easing::inQuint,
                                  .props = {{"alpha", 0},
                                            {"rotation", -15},
                                            {"x", ui_.screen.screenCX + ui_.screen.screenAH}}});
}

// The speed must be above zero because fall divides by it: 2 gives a fall of 1500 and a delay of
// up to 1600.
platform::DisplayObject ChessTransition::getFallingPieces(int count, double speed) {
    auto& p = ui_.platform;
    auto group = p.display.newGroup(p.stage.sceneLayer());
    for (int i = 0; i < count; ++i)
        fall(p.display.newImageRect(group, randomPieceFile(), 50, 50), speed);
    return group;
}

void ChessTransition::fall(platform::DisplayObject piece, double speed) {
    auto& p = ui_.platform;
    // Once the group is removed its pieces are invalid, and this check ends the chain of repeated
    // falls.
    if (!piece.isValid()) return;
    p.transition.cancel(piece);
    const int top = static_cast<int>(ui_.screen.screenT);
    const int bottom = static_cast<int>(ui_.screen.screenB);
    const double x =
        random(static_cast<int>(ui_.screen.screenL), static_cast<int>(ui_.screen.screenR));
    piece.setPosition(x, random(top - 200, top - 100));
    piece.setRotation(random(-360, 360));
    piece.setScale(1, 1);
    // The rain fans out from the middle of the screen.
    const double half = ui_.screen.screenAW / 2;
    // The distance from the middle is stretched 1 to 2.5 times. With a width of 400, a piece at x
    // 300 and a draw of 200 ends at 100 * 2 + 200 = 400.
    const double endX = (x - half) * random(100, 250) / 100.0 + half;
    const double s = 1.5 + 1.5 * random(1, 100) / 100.0;
    // The end point lies at least 200 below the screen, beyond the reach of a 50 piece at scale 3,
    // so the jump back to the top is not seen. The callback holds a bare this, so this object must
    // outlive the falling pieces.
    p.transition.to(piece,
                    {.time = 3000 / speed,
                     .delay = random(0, 3200) / speed,
                     .props = {{"x", endX},
                               {"y", random(bottom + 200, bottom + 300)},
                               {"xScale", s},
                               {"yScale", s},
                               {"rotation", random(-360, 360)}},
                     .onComplete = [this, speed](platform::DisplayObject o) { fall(o, speed); }});
}

}  // namespace tarvenon::ui

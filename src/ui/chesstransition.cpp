#include "ui/chesstransition.h"

#include <cmath>

#include "app/app.h"

namespace tarvenon::ui {

ChessTransition::ChessTransition(App& app) : app_(app) {
    auto& p = *app_.platform;
    auto above = p.stage.aboveLayer();
    coverImage_ =
        p.display.newImageRect(above, "images/covered.png", app_.screenAH + 100, app_.screenAH);
    coverImage_.setPosition(app_.screenCX, app_.screenCY);
    coverImage_.setAlpha(0);
    coverGroup_ = p.display.newGroup(above);
}

int ChessTransition::random(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

void ChessTransition::cover() {
    auto& p = *app_.platform;
    static constexpr const char* kTypes[] = {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"};
    for (int i = 0; i < kCoverPieces; ++i) {
        if (i >= static_cast<int>(pieces_.size())) {
            double side = std::ceil(app_.gameModel.largestBoardSize / 8);
            std::string file = "images/piecesets/" + app_.gameModel.pieceset + "/" +
                               (random(1, 2) == 1 ? "white" : "black") + kTypes[random(0, 5)] +
                               ".png";
            pieces_.push_back(p.display.newImageRect(coverGroup_, file, side, side));
        }
        auto piece = pieces_[i];
        piece.setPosition(random(-300, -100), random(static_cast<int>(app_.screenT) - 100,
                                                     static_cast<int>(app_.screenB) + 100));
        piece.setRotation(random(-360, 360));
        piece.setAlpha(0);
        double s = 1.5 + 1.5 * random(1, 100) / 100.0;
        p.transition.to(piece, {.time = static_cast<double>(random(850, 1200)),
                                .delay = static_cast<double>(random(0, 300)),
                                .transition = platform::easing::inQuint,
                                .props = {{"alpha", 1},
                                          {"x", random(static_cast<int>(app_.screenL),
                                                       static_cast<int>(app_.screenR))},
                                          {"xScale", s},
                                          {"yScale", s},
                                          {"rotation", random(-360, 360)}}});
    }
    coverImage_.setAlpha(0);
    coverImage_.setX(app_.screenCX - 1.5 * app_.screenAH);
    coverImage_.setRotation(5);
    p.transition.to(coverImage_, {.time = 800,
                                  .delay = 480,
                                  .transition = platform::easing::inQuint,
                                  .props = {{"alpha", 1}, {"x", app_.screenCX}, {"rotation", 0}}});
}

}  // namespace tarvenon::ui

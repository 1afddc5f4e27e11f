#pragma once
// The game scene's pieces on screen and their local move requests: each live piece gets a
// bottom group (its queued-move arrow) and a top group (picture, cool-down bar, queue
// bubble), slides to its square, runs its cool-down as a transition (so pausing every tween
// freezes it) and takes drags and taps when its owner plays on this device. Requests follow
// the local road of a move: the piece's one queued move, the shared move queue, execution
// once rested and legal.

#include <functional>
#include <map>
#include <memory>

#include "game/arrow.h"
#include "game/chesspiece.h"
#include "platform/display.h"
#include "platform/transition.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::scenes {

struct PieceView {
    game::ChessPiece* piece = nullptr;
    platform::DisplayObject bottom;
    platform::DisplayObject top;
    platform::DisplayObject image;
    platform::DisplayObject bar;
    platform::DisplayObject bubbleCircle;
    platform::DisplayObject bubbleText;
    std::unique_ptr<game::Arrow> arrow;
    platform::Tween coolDown;
    double coolDownStart = 0;  // seconds the running cool-down began with
    long touchId = -1;         // the touch dragging the piece, or -1
    game::Square square;       // where the view stands (or slides to)
};

class GamePieces {
  public:
    struct Layers {
        platform::DisplayObject gameGroup;
        platform::DisplayObject lower;
        platform::DisplayObject pieces;
    };
    // A tap on an own piece (released on its square): the scene's `selectedByTapping`.
    std::function<void(game::ChessPiece&)> onTapped;

    GamePieces(App& app, Layers layers);
    ~GamePieces();
    GamePieces(const GamePieces&) = delete;
    GamePieces& operator=(const GamePieces&) = delete;

    // Installs the move queue's and the rules' piece hooks; uninstall() takes them back.
    void install();
    void uninstall();

    // The display of a piece just made and placed on its square.
    void addView(game::ChessPiece& piece);
    PieceView* view(const game::ChessPiece& piece);

    // The local requests.
    void requestQueueMove(game::ChessPiece& piece, game::Square target);
    void queueMoveToFront(game::ChessPiece& piece, game::Square target);
    void dequeueMove(game::ChessPiece& piece);
    bool checkIfQueuedMoveCanExecute(game::ChessPiece& piece);

    // After a placement with a cool-down: the slide from `from` and the cool-down run.
    void placed(game::ChessPiece& piece, game::Square from, bool animate);
    // Pieces that left the live board leave the queue and the screen; pieces the rules moved
    // themselves (a castling rook) slide to their square. The mover of the move being
    // executed, not yet placed, is left alone.
    void sweep(const game::ChessPiece* mover = nullptr);
    // Per frame: cool-down bars and upright pictures.
    void enterFrame(double boardRotation);
    // Everything off the screen at once (the scene goes away).
    void clear();

    // The square under a point of the screen, or none when it lies off the board.
    std::optional<game::Square> squareAt(double contentX, double contentY) const;
    platform::Point squareCentre(game::Square square) const;

  private:
    bool takesTouches(const game::ChessPiece& piece) const;
    bool onTouch(PieceView& v, const platform::TouchEvent& e);
    void setBubbleText(game::ChessPiece& piece, int place, int total, game::Rgb color);
    void startCoolDown(PieceView& v);
    void removeView(std::map<const game::ChessPiece*, PieceView>::iterator it);

    App& app_;
    Layers layers_;
    std::map<const game::ChessPiece*, PieceView> views_;
};

}  // namespace tarvenon::scenes

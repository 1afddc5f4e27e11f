/*
 * Gives each piece its identity, a view when display services exist, and its candidate squares.
 * The constructor decides between a displayed piece and a bare one: without a board, services and
 * a platform there is no view, and the display methods have nothing to act on. makePieceCreator
 * hands new pieces to the board, while testEntry makes bare ones for the test grids. The move
 * queue and the log reach pieces through the hooks set by installPieceHooks. Candidate squares are
 * read from the live board and are wider than the rules, so isMoveValid has the final say.
 */
#include "game/chesspiece.h"

#include "game/chessboard.h"
#include "game/conflictgroups.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "game/pieceview.h"

namespace tarvenon::game {

// Searches kPieceKinds instead of casting the letter, since a cast would turn any char into a
// PieceType. The match is case-sensitive.
std::optional<PieceType> pieceTypeFromLetter(char letter) {
    for (const PieceKind& kind : kPieceKinds)
        if (pieceLetter(kind.type) == letter) return kind.type;
    return std::nullopt;
}

char pieceLetter(PieceType type) {
    return static_cast<char>(type);
}

const char* pieceName(PieceType type) {
    for (const PieceKind& kind : kPieceKinds)
        if (kind.type == type) return kind.name;
    return "";
}

int pieceValue(PieceType type) {
    switch (type) {
        case PieceType::Pawn:
            return 1;
        case PieceType::Rook:
            return 5;
        case PieceType::Knight:
        case PieceType::Bishop:
            return 3;
        case PieceType::Queen:
            return 9;
        case PieceType::King:
            // Outweighs the rest of a starting army together: 9 + 2 * 5 + 4 * 3 + 8 = 39.
            return 100;
    }
    return 0;
}

// Null for an owner outside 1..4, so callers must test the result before using it.
const PlayerKind* playerKind(int owner) {
    return owner >= 1 && owner <= 4 ? &kPlayerKinds[owner - 1] : nullptr;
}

namespace {

const char* colourWord(int owner) {
    const PlayerKind* kind = playerKind(owner);
    return kind ? kind->colourWord : "";
}

// "pawn", "knight", ...: the name as a piece's description words it.
std::string descriptionWord(PieceType type) {
    std::string word = pieceName(type);
    // Shifts an ASCII capital to lower case, 'P' to 'p', so the names in kPieceKinds must start
    // with a capital.
    if (!word.empty()) word[0] = static_cast<char>(word[0] - 'A' + 'a');
    return word;
}

const GameModel* modelOf(const ChessBoard* board) {
    return board ? &board->gameModel() : nullptr;
}

}  // namespace

std::string pieceTexture(const std::string& pieceset, int owner, PieceType type) {
    return "images/piecesets/" + pieceset + "/" + colourWord(owner) + pieceName(type) + ".png";
}

// The initialisers of value, direction, description and texture read pieceType and
// playerOwnershipID, so those two must stay declared ahead of them in the class. services_ is kept
// only when board, services and platform are all present, which lets later code test one pointer
// for all three.
ChessPiece::ChessPiece(const CreateParams& params)
    : chessPieceID(params.chessPieceID),
      id(params.id),
      pieceType(params.pieceType),
      playerOwnershipID(params.playerOwnershipID),
      value(pieceValue(pieceType)),
      direction(playerKind(playerOwnershipID) ? playerKind(playerOwnershipID)->direction : 0),
      description(std::string(colourWord(playerOwnershipID)) + " " + descriptionWord(pieceType)),
      texture(pieceTexture(modelOf(params.board) ? modelOf(params.board)->pieceset : "default",
                           playerOwnershipID, pieceType)),
      board_(params.board),
      services_(params.board && params.services && params.services->platform ? params.services
                                                                             : nullptr) {
    const GameModel* model = modelOf(board_);
    // Puts the origin at the board's centre: 4.5 lies between columns 4 and 5 of 8, 7.5 between 7
    // and 8 of 14.
    double offset = model && model->playerNum == 4 ? 7.5 : 4.5;
    translateOffsetX_ = offset;
    translateOffsetY_ = offset;
    // Bare pieces stop here, without view or moveData. Past this point a board is certain, so
    // model is not null.
    if (!services_) return;
    view_ = std::make_unique<PieceView>(PieceView::Params{.platform = services_->platform,
                                                          .gameModel = model,
                                                          .piece = this,
                                                          .pieceType = pieceType,
                                                          .owner = playerKind(playerOwnershipID),
                                                          .texture = texture,
                                                          .font = services_->readableTextGameFont});
    // No queued move yet; this only hides the arrow and the bubble.
    setBubbleText(0, 0, Rgb{1, 1, 1});
    // Touches reach the piece only when its player's control is 0. The listener captures this, so
    // it must not be called once the piece is gone.
    if (model->controlOf(playerOwnershipID) == 0) {
        view_->setTouchListener([this](const platform::TouchEvent& e) { return touch(e); });
    }
    moveData = std::make_shared<MoveData>();
    moveData->creationTime = gameTime();
    moveData->description = description;
    moveData->pieceType = std::string(1, pieceLetter(pieceType));
    moveData->playerOwnershipID = playerOwnershipID;
}

// The view goes first: its timers and tweens call back into the piece.
ChessPiece::~ChessPiece() {
    view_.reset();
}

std::unique_ptr<ChessPiece> ChessPiece::create(const CreateParams& params) {
    return std::make_unique<ChessPiece>(params);
}

// With no board in the params the entry gets no view, and its size, cool-down and time helpers
// return 0. Its pos is set directly because position is not called for it.
std::unique_ptr<ChessPiece> ChessPiece::testEntry(PieceType type, int owner, Square pos) {
    CreateParams params;
    params.pieceType = type;
    params.playerOwnershipID = owner;
    auto entry = std::make_unique<ChessPiece>(params);
    entry->pos = pos;
    return entry;
}

// The two special owners are tested before the plain comparison, and only on the other piece: a
// dummy is nobody's teammate, a castling marker everybody's. That lets one rules check be run
// against fullBoard or castlingBoard.
bool ChessPiece::isOnMyTeam(const ChessPiece& other) const {
    if (other.playerOwnershipID == kDummyOwner) return false;
    if (other.playerOwnershipID == kCastlingMarkerOwner) return true;
    return other.playerOwnershipID == playerOwnershipID;
}

// Gives the square's centre relative to the middle of the board: with 40 units a square and offset
// 4.5, column 1 is at -140 and column 8 at 140.
ChessPiece::Point ChessPiece::boardPositionToGamePosition(Square square) const {
    const double size = squareSize();
    return {(square.x - translateOffsetX_) * size, (square.y - translateOffsetY_) * size};
}

double ChessPiece::squareSize() const {
    return board_ ? board_->gameModel().squareSize : 0;
}

double ChessPiece::gameCoolDown() const {
    return board_ ? board_->gameModel().coolDownTime : 0;
}

int ChessPiece::gameTime() const {
    return board_ ? board_->getGameTime() : 0;
}

bool ChessPiece::gameOver() const {
    return board_ && board_->gameOver;
}

platform::DisplayObject ChessPiece::getTopGroup() const {
    return view_ ? view_->getTopGroup() : platform::DisplayObject{};
}

platform::DisplayObject ChessPiece::getBottomGroup() const {
    return view_ ? view_->getBottomGroup() : platform::DisplayObject{};
}

void ChessPiece::enterframe() {
    // A view exists only together with services_, so testing view_ first also covers the
    // dereference after it.
    if (!view_ || !services_->gameGroup) return;
    view_->keepUpright(services_->gameGroup->group.rotation());
}

void ChessPiece::pointOnlineLine(int dx, int dy) {
    if (view_) view_->pointOnlineLine(dx, dy);
}

void ChessPiece::pointKillKingLine(int dx, int dy) {
    if (view_) view_->pointKillKingLine(dx, dy);
}

// The place is stored before the hide test, so a 0 also resets relativeQueuePlace_. The mark is
// hidden when there is no queued move or either number is 0, and a pawn then loses its en passant
// badge and log entry too. Does nothing for a dying piece or one without a view.
void ChessPiece::setBubbleText(int place, int total, Rgb color) {
    if (dying || !view_) return;
    relativeQueuePlace_ = place;
    if (!moveQueued || place == 0 || total == 0) {
        view_->hideQueueMark();
        if (pieceType == PieceType::Pawn) {
            view_->setEnPassantBadgeAlpha(0);
            addEnPassantToLog(false, false);
        }
        return;
    }
    if (pieceType == PieceType::Pawn) updateEnPassantIcon();
    view_->showQueueMark(place, total, color);
    if (color == kQueueMasterColor && board_->gameModel().controlOf(playerOwnershipID) == 0 &&
        services_->unlockAchievement) {
        services_->unlockAchievement("Queue-Master");
    }
}

// Predicts whether this pawn's queued diagonal move could become an en passant capture, by playing
// the queue forward on a copy of the board. The badge is full when this pawn's turn comes first,
// and faint when a legal move of its own side stands ahead of it. The live board and the pos of
// the pieces stay unchanged.
void ChessPiece::updateEnPassantIcon() {
    if (!moveQueued || !board_ || !board_->moves || !view_ || !services_->movequeue) return;
    const Square target = *moveQueued;
    if (!board_->gameModel().isPlayerVisible(playerOwnershipID) || !atEnPassantRow() ||
        !pawnRequestedSpaceNotOnSpaceRow(target)) {
        return;
    }
    ChessPiece* enemy = canPotentiallyEnPassantThatPiece(target);
    if (!enemy) return;
    BoardGrid copy = board_->getChessBoardCopy();
    // The enemy pawn's double step, which brings it beside this pawn.
    copy.put(enemy->pos, nullptr);
    // A pawn heading 90 on {5, 4} with target {4, 3} finds the enemy on {4, 2}; if that one heads
    // 270, its double step lands on {4, 4}.
    copy.put(enemy->pos + 2 * chessmath::forwardStep(enemy->direction), enemy);

    // A local list, so the indices in open keep matching while the loop runs.
    const std::vector<ChessPiece*> line = services_->movequeue->queue();
    std::vector<char> open(line.size(), 1);
    for (std::size_t i = 0; i < line.size();) {
        ChessPiece* entry = line[i];
        if (!open[i] || !entry->moveQueued) {
            ++i;
            continue;
        }
        // Own entry reached with no legal friendly move ahead of it.
        if (entry->id == id) {
            view_->setEnPassantBadgeAlpha(1);
            addEnPassantToLog(true, true);
            return;
        }
        const Square to = *entry->moveQueued;
        const bool legal = board_->moves->isMoveValid(*entry, to, false, copy);
        // An enemy move that is legal now is played on the copy and closed. The walk then restarts
        // at the front, because the changed position may have made an earlier, skipped entry
        // legal. Each restart closes one entry, so the loop ends.
        if (legal && !isOnMyTeam(*entry)) {
            copy.put(entry->pos, nullptr);
            copy.put(to, entry);
            open[i] = 0;
            i = 0;
            continue;
        }
        // A legal move of the same side would run first, so the capture is only a possibility.
        // Illegal entries are passed over and stay open for a later round.
        if (legal) {
            view_->setEnPassantBadgeAlpha(0.35);
            addEnPassantToLog(true, false);
            return;
        }
        ++i;
    }
}

// The returned function keeps references to board and services, which must outlive it, and its own
// copies of layers and onCreated. The number is read before adoptPiece changes it; position runs
// last, once the piece is registered, on the live board and in both display layers.
std::function<ChessPiece*(int, PieceType, Square, bool, double)> makePieceCreator(
    ChessBoard& board, PieceServices& services, PieceLayers layers,
    std::function<void(ChessPiece&)> onCreated) {
    return [&board, &services, layers, onCreated](int owner, PieceType type, Square square,
                                                  bool withCoolDown,
                                                  double elapsedFraction) mutable -> ChessPiece* {
        ChessPiece::CreateParams params;
        params.board = &board;
        params.chessPieceID = board.nextPieceID();
        params.pieceType = type;
        params.playerOwnershipID = owner;
        params.id = board.drawPieceUid();
        params.services = &services;
        ChessPiece* piece = board.adoptPiece(ChessPiece::create(params), square);
        layers.lower.insert(piece->getBottomGroup());
        if (onCreated) onCreated(*piece);
        layers.pieces.insert(piece->getTopGroup());
        if (withCoolDown) {
            piece->position(square, false, true, elapsedFraction);
        } else {
            piece->position(square, true, true);
        }
        return piece;
    };
}

// The lambdas capture nothing and work on whichever piece is passed in, so one installation serves
// all pieces, including those made later.
void installPieceHooks(MoveQueue& movequeue, GameLog& logs) {
    movequeue.hooks.checkIfQueuedMoveCanExecute = [](ChessPiece& p) {
        return p.checkIfQueuedMoveCanExecute();
    };
    movequeue.hooks.setBubbleText = [](ChessPiece& p, int place, int total, Rgb color) {
        p.setBubbleText(place, total, color);
    };
    movequeue.hooks.addQueueToLogData = [](ChessPiece& p, const QueueEntry& entry) {
        p.addQueueToLogData(entry);
    };
    logs.hooks.storeInLog = [](ChessPiece& p) { p.storeInLog(); };
}

// A row of 0 marks a player kind without en passant, so it is ruled out before the comparison.
bool ChessPiece::atEnPassantRow() const {
    const PlayerKind* kind = playerKind(playerOwnershipID);
    return kind && kind->enPassantRow != 0 && pos.y == kind->enPassantRow;
}

// Tests only that both column and row change, not that the step is a single diagonal one.
bool ChessPiece::pawnRequestedSpaceNotOnSpaceRow(Square target) const {
    return target.x != pos.x && target.y != pos.y;
}

// Looks one step beyond the target, in this pawn's direction, on the live board: the enemy pawn is
// expected before its double step, not beside this pawn.
ChessPiece* ChessPiece::canPotentiallyEnPassantThatPiece(Square target) const {
    if (!board_) return nullptr;
    ChessPiece* other = board_->board.at(target + chessmath::forwardStep(direction));
    if (!other || other->pieceType != PieceType::Pawn || isOnMyTeam(*other)) return nullptr;
    return other;
}

// Squares beyond the grid count as empty too, so a caller that walks squares needs its own bounds.
bool ChessPiece::isEmptyAt(Square square) const {
    return !board_ || board_->board.at(square) == nullptr;
}

// Walks each line outward from pos until the first occupied square, which is added only for
// attacks, whatever its owner. The bounds in the loop condition are essential: off the board
// isEmptyAt stays true and the walk would not stop. The cut corners of the 14 x 14 board are not
// excluded.
void ChessPiece::addRays(std::vector<Square>& out, bool diagonal, bool withFirstOccupied) const {
    static constexpr Square kOrthogonal[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr Square kDiagonal[4] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    if (!board_) return;
    const GameModel& model = board_->gameModel();
    for (Square step : diagonal ? kDiagonal : kOrthogonal) {
        for (Square s = pos + step;
             s.x >= 1 && s.x <= model.boardWidth && s.y >= 1 && s.y <= model.boardHeight;
             s = s + step) {
            if (!isEmptyAt(s)) {
                if (withFirstOccupied) out.push_back(s);
                break;
            }
            out.push_back(s);
        }
    }
}

// Returns empty squares as candidates, not legal moves. A pawn's double step is offered without
// testing its starting row or the square in between, and pawn and knight squares may lie off the
// board. A king yields nothing here.
std::vector<Square> ChessPiece::getPossiblyValidMoves() const {
    std::vector<Square> out;
    switch (pieceType) {
        case PieceType::Pawn: {
            Square f = chessmath::forwardStep(direction);
            if (isEmptyAt(pos + f)) out.push_back(pos + f);
            if (isEmptyAt(pos + 2 * f)) out.push_back(pos + 2 * f);
            break;
        }
        case PieceType::Knight:
            // Every offset with both parts in -2..2 and neither 0, the diagonal neighbours and
            // the two-by-two squares among them, which the callers' own tests drop.
            for (int i : {-2, -1, 1, 2}) {
                for (int j : {-2, -1, 1, 2}) {
                    Square s{pos.x + i, pos.y + j};
                    if (isEmptyAt(s)) out.push_back(s);
                }
            }
            break;
        case PieceType::Rook:
            addRays(out, false, false);
            break;
        case PieceType::Bishop:
            addRays(out, true, false);
            break;
        case PieceType::Queen:
            addRays(out, false, false);
            addRays(out, true, false);
            break;
        case PieceType::King:
            break;
    }
    return out;
}

// Occupancy is not required, so the squares may be empty, hold a teammate or, for pawn, knight and
// king, lie off the board.
std::vector<Square> ChessPiece::getPossiblyValidAttackMoves() const {
    std::vector<Square> out;
    const int x = pos.x;
    const int y = pos.y;
    switch (pieceType) {
        case PieceType::Pawn: {
            // Forward plus or minus the right-hand step: direction 90 has s = 1, c = 0 and gives
            // {x + 1, y - 1} and {x - 1, y - 1}; direction 0 gives {x + 1, y + 1} and {x + 1, y -
            // 1}.
            int s = chessmath::sin(direction).value_or(0);
            int c = chessmath::cos(direction).value_or(0);
            out.push_back({x + s + c, y - s + c});
            out.push_back({x - s + c, y - s - c});
            break;
        }
        case PieceType::Knight:
            out = {{x + 1, y + 2}, {x + 1, y - 2}, {x - 1, y + 2}, {x - 1, y - 2},
                   {x + 2, y + 1}, {x + 2, y - 1}, {x - 2, y + 1}, {x - 2, y - 1}};
            break;
        case PieceType::Rook:
            addRays(out, false, true);
            break;
        case PieceType::Bishop:
            addRays(out, true, true);
            break;
        case PieceType::Queen:
            addRays(out, false, true);
            addRays(out, true, true);
            break;
        case PieceType::King:
            out = {{x + 1, y + 1}, {x + 1, y - 1}, {x + 1, y}, {x - 1, y + 1},
                   {x - 1, y - 1}, {x - 1, y},     {x, y + 1}, {x, y - 1}};
            break;
    }
    return out;
}

// Keeps the candidates that hold an enemy in grid and pass isMoveValid there. Rays are still cut
// by pieces on the live board, so grid should normally match it. An en passant target is empty and
// therefore never listed. Without a board or a moves module the result is empty.
std::vector<Square> ChessPiece::getAttacksCurrentlyPossible(BoardGrid& grid) {
    std::vector<Square> out;
    if (!board_ || !board_->moves) return out;
    for (Square s : getPossiblyValidAttackMoves()) {
        const ChessPiece* target = grid.at(s);
        if (target && !isOnMyTeam(*target) && board_->moves->isMoveValid(*this, s, false, grid)) {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace tarvenon::game

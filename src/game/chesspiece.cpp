#include "game/chesspiece.h"

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/moves.h"

namespace tarvenon::game {

std::optional<PieceType> pieceTypeFromLetter(char letter) {
    switch (letter) {
        case 'p':
            return PieceType::Pawn;
        case 'r':
            return PieceType::Rook;
        case 'n':
            return PieceType::Knight;
        case 'b':
            return PieceType::Bishop;
        case 'q':
            return PieceType::Queen;
        case 'k':
            return PieceType::King;
        default:
            return std::nullopt;
    }
}

char pieceLetter(PieceType type) {
    return static_cast<char>(type);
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
            return 100;
    }
    return 0;
}

namespace {

const char* colourWord(int owner) {
    switch (owner) {
        case 1:
            return "white";
        case 2:
            return "black";
        case 3:
            return "red";
        case 4:
            return "blue";
        default:
            return "";
    }
}

int directionOf(int owner) {
    switch (owner) {
        case 1:
            return 90;
        case 2:
            return 270;
        case 3:
            return 180;
        case 4:
            return 0;
        default:
            return 0;
    }
}

const char* imageWord(PieceType type) {
    switch (type) {
        case PieceType::Pawn:
            return "Pawn";
        case PieceType::Rook:
            return "Rook";
        case PieceType::Knight:
            return "Knight";
        case PieceType::Bishop:
            return "Bishop";
        case PieceType::Queen:
            return "Queen";
        case PieceType::King:
            return "King";
    }
    return "";
}

const char* descriptionWord(PieceType type) {
    switch (type) {
        case PieceType::Pawn:
            return "pawn";
        case PieceType::Rook:
            return "rook";
        case PieceType::Knight:
            return "knight";
        case PieceType::Bishop:
            return "bishop";
        case PieceType::Queen:
            return "queen";
        case PieceType::King:
            return "king";
    }
    return "";
}

}  // namespace

ChessPiece::ChessPiece(const CreateParams& params)
    : chessPieceID(params.chessPieceID),
      id(params.id),
      pieceType(params.pieceType),
      playerOwnershipID(params.playerOwnershipID),
      board_(params.board) {
    direction = directionOf(playerOwnershipID);
    value = pieceValue(pieceType);
    description = std::string(colourWord(playerOwnershipID)) + " " + descriptionWord(pieceType);
    const GameModel* model = board_ ? &board_->gameModel() : nullptr;
    texture = "images/piecesets/" + (model ? model->pieceset : std::string("default")) + "/" +
              colourWord(playerOwnershipID) + imageWord(pieceType) + ".png";
    double offset = model && model->playerNum == 4 ? 7.5 : 4.5;
    translateOffsetX = offset;
    translateOffsetY = offset;
}

std::unique_ptr<ChessPiece> ChessPiece::create(const CreateParams& params) {
    return std::make_unique<ChessPiece>(params);
}

std::unique_ptr<ChessPiece> ChessPiece::testEntry(PieceType type, int owner, Square pos) {
    CreateParams params;
    params.pieceType = type;
    params.playerOwnershipID = owner;
    auto entry = std::make_unique<ChessPiece>(params);
    entry->pos = pos;
    return entry;
}

bool ChessPiece::isOnMyTeam(const ChessPiece& other) const {
    if (other.playerOwnershipID == kDummyOwner) return false;
    if (other.playerOwnershipID == kCastlingMarkerOwner) return true;
    return other.playerOwnershipID == playerOwnershipID;
}

ChessPiece::Point ChessPiece::boardPositionToGamePosition(Square square) const {
    double size = board_ ? board_->gameModel().squareSize : 0;
    return {(square.x - translateOffsetX) * size, (square.y - translateOffsetY) * size};
}

void ChessPiece::position(Square square, bool noCoolDown, bool, double elapsedFraction) {
    pos = square;
    dequeueMove();
    if (noCoolDown) return;
    double gameCoolDown = board_ ? board_->gameModel().coolDownTime : 0;
    double remaining = gameCoolDown * (1 - elapsedFraction);
    // A rested piece must read exactly 0: the queue executes only those.
    coolDownTime = remaining > 0 ? remaining : 0;
}

void ChessPiece::kill() {
    if (dying || !board_) return;
    board_->board.put(pos, nullptr);
    if (pieceType == PieceType::King) {
        for (auto& king : board_->kings) {
            if (king == this) king = nullptr;
        }
        if (board_->gameModel().mode != "sandbox") board_->gameOver = true;
    }
    destroy(false);
    dying = true;
}

void ChessPiece::destroy(bool) {
    // The board side of a removal is done by the caller (capture, promotion, teardown); what
    // remains here belongs to the replay record, the move queue and the display.
    if (dying) return;
}

void ChessPiece::dequeueMove() {
    if (!moveQueued) return;
    protectingSpace.reset();
    attackingSpace.reset();
    movingToSpace.reset();
    moveQueued.reset();
}

bool ChessPiece::atEnPassantRow() const {
    if (playerOwnershipID == 1) return pos.y == 4;
    if (playerOwnershipID == 2) return pos.y == 5;
    return false;
}

bool ChessPiece::pawnRequestedSpaceNotOnSpaceRow(Square target) const {
    return target.x != pos.x && target.y != pos.y;
}

ChessPiece* ChessPiece::canPotentiallyEnPassantThatPiece(Square target) const {
    if (!board_) return nullptr;
    ChessPiece* other = board_->board.at(target + chessmath::forwardStep(direction));
    if (!other || other->pieceType != PieceType::Pawn || isOnMyTeam(*other)) return nullptr;
    return other;
}

bool ChessPiece::isEmptyAt(Square square) const {
    return !board_ || board_->board.at(square) == nullptr;
}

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

std::vector<Square> ChessPiece::getPossiblyValidAttackMoves() const {
    std::vector<Square> out;
    const int x = pos.x;
    const int y = pos.y;
    switch (pieceType) {
        case PieceType::Pawn: {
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

#include "game/chesspiece.h"

#include <cmath>

#include "game/arrow.h"
#include "game/chessboard.h"
#include "game/conflictgroups.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "platform/platform.h"

namespace tarvenon::game {

using platform::rgb;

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

// "pawn", "knight", ...: the name as a piece's description words it.
std::string descriptionWord(PieceType type) {
    std::string word = pieceName(type);
    if (!word.empty()) word[0] = static_cast<char>(word[0] - 'A' + 'a');
    return word;
}

struct OwnerLook {
    Rgb arrow;
    platform::Color badgeFill;
    platform::Color badgeText;
};

OwnerLook ownerLook(int owner) {
    switch (owner) {
        case 2:
            return {{0, 0, 0}, rgb(0, 0, 0), rgb(1, 1, 1)};
        case 3:
            return {{0.8, 0.2, 0.2}, rgb(0.8, 0.2, 0.2), rgb(0, 0, 0)};
        case 4:
            return {{0, 0.75, 0.75}, rgb(0, 0.75, 0.75), rgb(0, 0, 0)};
        default:
            return {{1, 1, 1}, rgb(1, 1, 1), rgb(0, 0, 0)};
    }
}

}  // namespace

std::string pieceTexture(const std::string& pieceset, int owner, PieceType type) {
    return "images/piecesets/" + pieceset + "/" + colourWord(owner) + pieceName(type) + ".png";
}

ChessPiece::ChessPiece(const CreateParams& params)
    : chessPieceID(params.chessPieceID),
      id(params.id),
      pieceType(params.pieceType),
      playerOwnershipID(params.playerOwnershipID),
      board_(params.board),
      services_(params.board && params.services && params.services->platform ? params.services
                                                                             : nullptr) {
    direction = directionOf(playerOwnershipID);
    value = pieceValue(pieceType);
    description = std::string(colourWord(playerOwnershipID)) + " " + descriptionWord(pieceType);
    const GameModel* model = board_ ? &board_->gameModel() : nullptr;
    texture = pieceTexture(model ? model->pieceset : std::string("default"), playerOwnershipID,
                           pieceType);
    double offset = model && model->playerNum == 4 ? 7.5 : 4.5;
    translateOffsetX = offset;
    translateOffsetY = offset;
    if (!services_) return;
    buildDisplay();
    // No queued move yet; this only hides the arrow and the bubble.
    setBubbleText(0, 0, Rgb{1, 1, 1});
    if (model->controlOf(playerOwnershipID) == 0) {
        pieceSquare.setTouchListener([this](const platform::TouchEvent& e) { return touch(e); });
    }
    moveData = std::make_shared<MoveData>();
    moveData->creationTime = gameTime();
    moveData->description = description;
    moveData->pieceType = std::string(1, pieceLetter(pieceType));
    moveData->playerOwnershipID = playerOwnershipID;
}

ChessPiece::~ChessPiece() {
    cancelTimers();
    if (arrow) arrow->destroy();
    bottomGroup.removeSelf();
    topGroup.removeSelf();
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
    const double size = squareSize();
    return {(square.x - translateOffsetX) * size, (square.y - translateOffsetY) * size};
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

void ChessPiece::after(double ms, std::function<void()> fn) {
    if (!services_) return;
    // Finished timers are dropped here so the list stays short over a long game.
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    timers_.push_back(services_->platform->runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }));
}

void ChessPiece::cancelTimers() {
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    coolDownSync_.cancel();
}

void ChessPiece::buildDisplay() {
    auto& display = services_->platform->display;
    const double s = squareSize();
    const GameModel& model = board_->gameModel();
    const OwnerLook look = ownerLook(playerOwnershipID);
    bottomGroup = display.newGroup(services_->platform->stage.sceneLayer());
    topGroup = display.newGroup(services_->platform->stage.sceneLayer());
    bottomGroup.setName("bottomGroup");
    topGroup.setName("topGroup");

    if (pieceType == PieceType::Pawn) {
        canEnPassantGroup = display.newGroup(topGroup);
        canEnPassantRect =
            display.newRoundedRect(canEnPassantGroup, 0.3 * s, -0.2 * s, 0.2 * s, 0.4 * s, 3);
        canEnPassantRect.setFillColor(look.badgeFill);
        canEnPassantText =
            display.newText(canEnPassantGroup, {.text = "e\np",
                                                .x = 0.35 * s,
                                                .y = -0.2 * s,
                                                .font = services_->readableTextGameFont,
                                                .fontSize = 8,
                                                .align = platform::TextAlign::center});
        canEnPassantText.setFillColor(look.badgeText);
        canEnPassantGroup.setAlpha(0);
    }

    // Lines start at the piece's centre; the length factor stretches them away from it.
    auto centreLine = [&](double endY) {
        auto line = display.newLine(bottomGroup, 0, 0, 0, endY);
        line.setAnchor(0.5, endY > 0 ? 0 : 1);
        line.setPosition(0, 0);
        return line;
    };
    killKingLine = centreLine(s);
    killKingLine.setStrokeColor(rgb(1, 0, 0));
    killKingLine.setStrokeWidth(10);
    killKingLine.setYScale(0.01);
    onlineQueueLine = centreLine(s);
    onlineQueueLine.setStrokeColor(rgb(0.5, 0.5, 0.5));
    onlineQueueLine.setStrokeWidth(2);
    onlineQueueLine.setYScale(0.01);
    onlineQueueCircle = display.newCircle(bottomGroup, 0, 0, 0.5 * s);
    onlineQueueCircle.setFillColor(rgb(0, 0, 0, 0));
    onlineQueueCircle.setStrokeColor(rgb(0.5, 0.5, 0.5));
    onlineQueueCircle.setStrokeWidth(2);
    onlineQueueCircle.setVisible(false);

    arrow = Arrow::create({.platform = services_->platform,
                           .gameModel = &model,
                           .parent = this,
                           .layer = bottomGroup});
    queuePositionCircle = display.newCircle(topGroup, 0, 0, 0.2 * s);
    queuePositionText = display.newText(topGroup, {.text = "1",
                                                   .font = services_->readableTextGameFont,
                                                   .fontSize = 0.5 * s,
                                                   .align = platform::TextAlign::center});
    arrow->setQueuePositionBubble(queuePositionCircle, queuePositionText);

    currentSquare = display.newRect(bottomGroup, 0, 0, s - 3, s - 3);
    currentSquare.setFillColor(rgb(1, 1, 0));
    currentSquare.setVisible(false);
    hoverSquare = display.newCircle(bottomGroup, 0, 0, s);
    hoverSquare.setFillEffect("filter.vignetteMask");
    hoverSquare.setFillEffectParam("innerRadius", 0.7);
    hoverSquare.setFillEffectParam("outerRadius", 0.1);
    hoverSquare.setAlpha(0.25);
    hoverSquare.setVisible(false);
    hoverLine = centreLine(-s);
    hoverLine.setStrokeWidth(3);
    hoverLine.setAlpha(0.25);
    hoverLine.setVisible(false);

    piece = display.newGroup(topGroup);
    pieceSquare = display.newRect(piece, 0, 0, s, s);
    pieceSquare.setFillImage(texture);
    // The bubble lies over the picture.
    queuePositionCircle.toFront();
    queuePositionText.toFront();

    // The cool-down bar lies under the picture: a white veil over it would make a black piece
    // read as a white one while it cools.
    coolDownGroup = display.newGroup(topGroup);
    topGroup.insert(piece.indexInParent(), coolDownGroup);
    // Anchored at its bottom edge, so that it shrinks toward it.
    pieceTimeRect = display.newRect(coolDownGroup, 0, 0.5 * (s - 3), s - 3, s - 3);
    pieceTimeRect.setAnchor(0.5, 1);
    pieceTimeRect.setPosition(0, 0.5 * (s - 3));
    pieceTimeRect.setFillColor(rgb(1, 1, 1));
    pieceTimeRect.setAlpha(0);
    // The refusal sign shows over the picture.
    doNot = display.newImageRect(topGroup, "images/donot.png", s - 2, s - 2);
    doNot.setAlpha(0);
}

void ChessPiece::enterframe() {
    if (!services_ || !services_->gameGroup || !piece) return;
    const double r = services_->gameGroup->group.rotation();
    piece.setRotation(-r);
    queuePositionText.setRotation(-r);
    coolDownGroup.setRotation(-90 * std::floor((r + 45) / 90));
}

void ChessPiece::pointLine(platform::DisplayObject line, int dx, int dy) {
    if (dx == 0 && dy == 0) {
        line.setVisible(false);
        return;
    }
    line.setVisible(true);
    line.setYScale(std::sqrt(double(dx) * dx + double(dy) * dy));
    line.setRotation(Arrow::rotationFor(dx, dy));
}

void ChessPiece::pointOnlineLine(int dx, int dy) {
    pointLine(onlineQueueLine, dx, dy);
}

void ChessPiece::pointKillKingLine(int dx, int dy) {
    pointLine(killKingLine, dx, dy);
}

void ChessPiece::setBubbleText(int place, int total, Rgb color) {
    if (dying || !arrow) return;
    relativeQueuePlace = place;
    if (!moveQueued || place == 0 || total == 0) {
        arrow->hideBottom();
        arrow->hideTop();
        if (pieceType == PieceType::Pawn) {
            canEnPassantGroup.setAlpha(0);
            addEnPassantToLog(false, false);
        }
        return;
    }
    if (pieceType == PieceType::Pawn) updateEnPassantIcon();
    arrow->showBottom();
    if (total == 1) {
        arrow->hideTop();
    } else {
        queuePositionText.setText(std::to_string(place));
        arrow->showTop();
    }
    arrow->setColor(color, place);
    if (color == kQueueMasterColor && board_->gameModel().controlOf(playerOwnershipID) == 0 &&
        services_->unlockAchievement) {
        services_->unlockAchievement("Queue-Master");
    }
}

void ChessPiece::updateEnPassantIcon() {
    if (!moveQueued || !board_ || !board_->moves || !services_ || !services_->movequeue) return;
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
    copy.put(enemy->pos + 2 * chessmath::forwardStep(enemy->direction), enemy);

    const std::vector<ChessPiece*> line = services_->movequeue->queue();
    std::vector<char> open(line.size(), 1);
    for (std::size_t i = 0; i < line.size();) {
        ChessPiece* entry = line[i];
        if (!open[i] || !entry->moveQueued) {
            ++i;
            continue;
        }
        if (entry->id == id) {
            canEnPassantGroup.setAlpha(1);
            addEnPassantToLog(true, true);
            return;
        }
        const Square to = *entry->moveQueued;
        const bool legal = board_->moves->isMoveValid(*entry, to, false, copy);
        if (legal && !isOnMyTeam(*entry)) {
            copy.put(entry->pos, nullptr);
            copy.put(to, entry);
            open[i] = 0;
            i = 0;
            continue;
        }
        if (legal) {
            canEnPassantGroup.setAlpha(0.35);
            addEnPassantToLog(true, false);
            return;
        }
        ++i;
    }
}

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

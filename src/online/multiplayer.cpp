#include "online/multiplayer.h"

#include <cctype>

#include "app/app.h"

namespace tarvenon::online {

void RoomConnection::disconnect() {
    if (state != "online") return;
    if (owner_.app_.roomClient) owner_.app_.roomClient->disconnect();
}

MultiplayerModule::MultiplayerModule(App& app) : app_(app) {
    if (!app_.roomClient) return;
    services::RoomListeners l;
    l.onConnect = [this](bool ok) {
        if (ok) backend.state = "online";
    };
    l.onDisconnect = [this](bool ok) {
        if (ok) backend.state = "offline";
    };
    l.onMessage = [this](const std::string&, const std::string& text) {
        onUpdatePeersReceived(text);
    };
    app_.roomClient->setListeners(std::move(l));
}

void MultiplayerModule::buildUI() {
    if (panel_.isValid()) return;
    auto& p = *app_.platform;
    panel_ = p.display.newGroup(p.stage.aboveLayer());
    panel_.setName("quickMatchPanel");
    barHeight_ = 0.08 * app_.screenAH;
    auto bar = p.display.newRect(panel_, app_.screenCX, app_.screenB - barHeight_ / 2,
                                 app_.screenAW, barHeight_);
    bar.setFillColor(0, 0, 0, 0.85f);
    auto title =
        p.display.newText(panel_, {"Quick Match", app_.screenCX, app_.screenB - barHeight_ / 2, 0,
                                   0, app_.defaultGameFont, 20, platform::TextAlign::center});
    title.setFillColor(1, 1, 1);
    spinner_ = p.display.newCircle(panel_, app_.screenR - barHeight_ / 2,
                                   app_.screenB - barHeight_ / 2, barHeight_ / 4);
    spinner_.setFillColor(1, 1, 1, 0.5f);
    panel_.setVisible(false);
}

void MultiplayerModule::setupUIScreenHeightChanges() {
    normal_ = {app_.screenB, app_.screenCY, app_.screenAH};
    minimised_ = {app_.screenB - barHeight_, app_.screenCY - barHeight_ / 2,
                  app_.screenAH - barHeight_};
}

void MultiplayerModule::resumeSpin() {
    if (!spinner_.isValid()) return;
    app_.platform->transition.cancel(spinner_);
    app_.platform->transition.to(spinner_, {.time = 1000,
                                            .props = {{"rotation", spinner_.rotation() + 360}},
                                            .iterations = 0,
                                            .delta = false});
}

std::string MultiplayerModule::moveMessage(char kind, game::Square from,
                                           std::optional<game::Square> to, int chessPieceID) {
    std::string s(1, kind);
    s += std::to_string(from.x) + std::to_string(from.y);
    if (to) s += std::to_string(to->x) + std::to_string(to->y);
    s += std::to_string(chessPieceID);
    return s;
}

void MultiplayerModule::send(const std::string& text) {
    if (app_.roomClient) app_.roomClient->sendToRoom(text);
}

void MultiplayerModule::queueMove(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_MOVE, piece.pos, target, piece.chessPieceID));
}

void MultiplayerModule::queueMoveToFront(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_TO_FRONT_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

void MultiplayerModule::dequeueMove(const game::ChessPiece& piece) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_DEQUEUE_MOVE, piece.pos, std::nullopt,
                     piece.chessPieceID));
}

void MultiplayerModule::executeMove(const game::ChessPiece& piece, game::Square target) {
    ++numberOfMovesNeedingToBeExecuted;
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_EXECUTE_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

void MultiplayerModule::onUpdatePeersReceived(const std::string& message) {
    if (message.empty()) return;
    const auto& ID = CHESS_MULT_STATICS.ID;
    const char kind = message[0];
    if (kind != ID.GAME_EXECUTE_MOVE && kind != ID.GAME_QUEUE_MOVE &&
        kind != ID.GAME_QUEUE_TO_FRONT_MOVE && kind != ID.GAME_DEQUEUE_MOVE)
        return;
    const bool hasTarget = kind != ID.GAME_DEQUEUE_MOVE;
    const std::size_t idStart = hasTarget ? 5 : 3;
    auto digitsOnly = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!std::isdigit(static_cast<unsigned char>(message[i]))) return false;
        return true;
    };
    const bool isExecute = kind == ID.GAME_EXECUTE_MOVE;
    // The host counts every execute message that comes back, applied or not.
    auto countExecute = [&] {
        if (!isExecute || STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER != 1) return;
        --numberOfMovesNeedingToBeExecuted;
        if (numberOfMovesNeedingToBeExecuted == 0 && checkIfAnyQueuedMovesCanExecute)
            checkIfAnyQueuedMovesCanExecute();
    };
    // A malformed message (short, or not digits) is dropped.
    if (message.size() <= idStart || !digitsOnly(1, message.size()) ||
        message.size() - idStart > 9) {
        countExecute();
        return;
    }
    game::Square from{message[1] - '0', message[2] - '0'};
    game::Square to{};
    if (hasTarget) to = {message[3] - '0', message[4] - '0'};
    const int id = std::stoi(message.substr(idStart));
    game::ChessPiece* piece = game::ChessBoard::getPiece(from.x, from.y, app_.chessboard.board);
    const bool matches = piece && piece == app_.chessboard.pieceByID(id);
    if (matches) {
        const auto& h = peerMoveHandlers;
        if (kind == ID.GAME_EXECUTE_MOVE && h.executeMoveFromOnline)
            h.executeMoveFromOnline(*piece, to);
        else if (kind == ID.GAME_QUEUE_MOVE && h.queueMoveFromOnline)
            h.queueMoveFromOnline(*piece, to);
        else if (kind == ID.GAME_QUEUE_TO_FRONT_MOVE && h.queueMoveToFrontFromOnline)
            h.queueMoveToFrontFromOnline(*piece, to);
        else if (kind == ID.GAME_DEQUEUE_MOVE && h.dequeueMoveFromOnline)
            h.dequeueMoveFromOnline(*piece);
    }
    countExecute();
}

}  // namespace tarvenon::online

#include "online/multiplayer.h"

#include <algorithm>
#include <cctype>

#include "app/app.h"

namespace tarvenon::online {

void RoomConnection::connect() {
    if (state != "offline" || !owner_.app_.roomClient) return;
    owner_.app_.roomClient->connect(owner_.ownName());
}

void RoomConnection::disconnect() {
    if (state != "online") return;
    if (owner_.app_.roomClient) owner_.app_.roomClient->disconnect();
}

void RoomConnection::startQuickMatch() {
    if (state == "offline") {
        owner_.updateUIText("Connecting...");
        finishedConnectingCallback = [this] { startQuickMatch(); };
        connect();
        return;
    }
    owner_.updateUIText("Connected...");
    owner_.app_.print(quickMatchProperties.dump());
    if (owner_.app_.roomClient) owner_.app_.roomClient->findRooms(quickMatchProperties);
}

MultiplayerModule::MultiplayerModule(App& app) : app_(app) {
    registerListeners();
}

void MultiplayerModule::registerListeners() {
    if (!app_.roomClient) return;
    services::RoomListeners l;
    l.onConnect = [this](int code) {
        if (code != 0) {
            backend.state = "offline";
            return;
        }
        backend.state = "online";
        if (auto done = std::move(backend.finishedConnectingCallback)) {
            backend.finishedConnectingCallback = nullptr;
            done();
        }
    };
    // A refused disconnect (none open) changes nothing.
    l.onDisconnect = [this](int code) {
        if (code == 0) backend.state = "offline";
    };
    l.onMatchedRooms = [this](int code, const std::vector<services::RoomInfo>& rooms) {
        if (code != 0) {
            app_.print("Room search failed: " + std::to_string(code));
            return;
        }
        const std::string n = std::to_string(rooms.size());
        updateUIText("Found " + n + (rooms.size() == 1 ? " game..." : " games..."));
        if (!rooms.empty()) {
            updateUIText("Joining room " + rooms.front().id + "...");
            app_.roomClient->joinAndSubscribe(rooms.front().id);
            return;
        }
        updateUIText("Creating new game...");
        const std::string user = ownName();
        app_.roomClient->createRoom(user + "'s Game Room", user, 2, backend.quickMatchProperties,
                                    15);
    };
    l.onRoomCreated = [this](int code, const std::string& roomId, const std::string&) {
        if (code != 0) return;
        updateUIText("Joining room " + roomId + "...");
        app_.roomClient->joinAndSubscribe(roomId);
    };
    l.onJoinedAndSubscribed = [this](int code, const std::string& roomId) {
        if (code == 0) updateUIText("Done! In room " + roomId + ".");
    };
    l.onPeerUpdate = [this](const std::string& sender, const std::string& text) {
        onUpdatePeersReceived(sender, text);
    };
    l.onUserJoined = [this](const std::string& user, const std::string& roomId) {
        onUserJoinedRoom(user, roomId);
    };
    l.onUserLeft = [this](const std::string& user, const std::string& roomId) {
        app_.print("user left");
        app_.print("user: " + user);
        app_.print("roomId: " + roomId);
    };
    app_.roomClient->setListeners(std::move(l));
}

std::string MultiplayerModule::ownName() const {
    if (!app_.gameSettings) return {};
    return app_.gameSettings->getUserName().value_or("");
}

void MultiplayerModule::onUserJoinedRoom(const std::string& user, const std::string& roomId) {
    if (user == ownName()) return;
    app_.print("user joined");
    app_.print("user: " + user);
    app_.print("roomId: " + roomId);
    const bool p1IsWhite = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const std::string text = std::string(1, CHESS_MULT_STATICS.ID.GAME_START) + ownName() + "," +
                             user + "*" + (p1IsWhite ? "1" : "0");
    app_.print("sending: " + text);
    send(text);
}

void MultiplayerModule::updateUIText(const std::string& text) {
    app_.print(text);
    if (app_.gameModel.multiplayerUpdateHandler)
        app_.gameModel.multiplayerUpdateHandler({.type = "text", .content = text});
}

void MultiplayerModule::disconnect(const std::function<void()>& onDone) {
    backend.disconnect();
    if (onDone) onDone();
}

void MultiplayerModule::foundOppenent(const std::string&) {
    app_.screenB = normal_.screenB;
    app_.screenCY = normal_.screenCY;
    app_.screenAH = normal_.screenAH;
    uiState = "quickMatchSearching";
    countdownTimer_.cancel();
    countdown_ = 2;
    countdownTimer_ = app_.platform->runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            if (--countdown_ > 0) return;
            const platform::SceneOptions fade{.effect = platform::Effect::fade, .time = 100};
            if (!app_.platform->composer.isRegistered(kReadyScreenScene)) {
                app_.print("No ready screen to go to");
            } else if (app_.analytics) {
                app_.analytics->gotoSceneTracked(kReadyScreenScene, fade);
            } else {
                app_.platform->composer.gotoScene(kReadyScreenScene, fade);
            }
            uiState.clear();
            if (panel_.isValid()) panel_.setVisible(false);
        },
        2);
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

void MultiplayerModule::ignore(const std::string& why, const std::string& message) {
    app_.print("Peer message ignored (" + why + "): " + message);
}

void MultiplayerModule::onUpdatePeersReceived(const std::string& sender,
                                              const std::string& message) {
    app_.print("PEER RECEIVED UPDATE: " + message);
    const auto& ID = CHESS_MULT_STATICS.ID;
    const char kind = message.empty() ? '\0' : message[0];
    if (kind == ID.GAME_START) {
        onPairing(sender, message);
    } else if (kind == ID.GAME_SETUP) {
        onSetup(sender, message);
    } else if (kind == ID.GAME_EXECUTE_MOVE || kind == ID.GAME_QUEUE_MOVE ||
               kind == ID.GAME_QUEUE_TO_FRONT_MOVE || kind == ID.GAME_DEQUEUE_MOVE) {
        onMove(sender, message);
    } else {
        app_.print("something else happened");
    }
}

void MultiplayerModule::onPairing(const std::string& sender, const std::string& message) {
    const auto comma = message.find(',', 1);
    const auto star = comma == std::string::npos ? comma : message.find('*', comma + 1);
    if (star == std::string::npos || star + 2 != message.size()) {
        ignore("malformed pairing", message);
        return;
    }
    const std::string p1 = message.substr(1, comma - 1);
    const std::string p2 = message.substr(comma + 1, star - comma - 1);
    const std::string me = ownName();
    // Player 1 names itself; a member cannot pair others, nor pair us under another name.
    if (p1.empty() || p2.empty() || p1 == p2 || p1 != sender || (me != p1 && me != p2)) {
        ignore("pairing not from its player 1 or not about this device", message);
        return;
    }
    auto& g = STATIC_GAME_DATA;
    g.PLAYERS = {p1, p2};
    g.P1_IS_WHITE = message.back() == '1';
    g.PLAYERS_READY = {false, false};
    app_.print("  p1 " + p1);
    app_.print("  p2 " + p2);
    app_.print(std::string("  p1IsWhite ") + (g.P1_IS_WHITE ? "true" : "false"));
    if (p1 == me) {
        g.THIS_DEVICE_PLAYER_NUMBER = 1;
        foundOppenent(p2);
    } else {
        g.THIS_DEVICE_PLAYER_NUMBER = 2;
        foundOppenent(p1);
    }
}

void MultiplayerModule::onSetup(const std::string& sender, const std::string& message) {
    const std::string value = message.substr(1);
    const auto& players = STATIC_GAME_DATA.PLAYERS;
    auto isPlayer = [&](int n) {
        return players.size() == 2 && players[static_cast<std::size_t>(n - 1)] == sender;
    };
    if (value == "0") {
        if (!isPlayer(1)) {
            ignore("start not from player 1", message);
            return;
        }
        if (STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE)
            STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE();
        return;
    }
    if (value == "1" || value == "2") {
        const int n = value[0] - '0';
        if (!isPlayer(n)) {
            ignore("ready not from that player", message);
            return;
        }
        STATIC_GAME_DATA.PLAYERS_READY[static_cast<std::size_t>(n - 1)] = true;
        return;
    }
    app_.print("couldn't find appropriate GAME_SETUP action for " + value);
}

void MultiplayerModule::onMove(const std::string& sender, const std::string& message) {
    const auto& ID = CHESS_MULT_STATICS.ID;
    const char kind = message[0];
    const auto& g = STATIC_GAME_DATA;
    const bool isExecute = kind == ID.GAME_EXECUTE_MOVE;
    if (g.PLAYERS.size() != 2) {
        ignore("no match", message);
        return;
    }
    // The host alone orders executions.
    if (isExecute && sender != g.PLAYERS[0]) {
        ignore("execute not from player 1", message);
        return;
    }
    const bool hasTarget = kind != ID.GAME_DEQUEUE_MOVE;
    const std::size_t idStart = hasTarget ? 5 : 3;
    // The host counts every execute message that comes back, applied or not.
    auto countExecute = [&] {
        if (!isExecute || g.THIS_DEVICE_PLAYER_NUMBER != 1) return;
        --numberOfMovesNeedingToBeExecuted;
        if (numberOfMovesNeedingToBeExecuted == 0 && checkIfAnyQueuedMovesCanExecute)
            checkIfAnyQueuedMovesCanExecute();
    };
    const bool digitsOnly = std::all_of(message.begin() + 1, message.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (message.size() <= idStart || message.size() - idStart > 9 || !digitsOnly) {
        ignore("malformed move", message);
        countExecute();
        return;
    }
    game::Square from{message[1] - '0', message[2] - '0'};
    game::Square to{};
    if (hasTarget) to = {message[3] - '0', message[4] - '0'};
    const int id = std::stoi(message.substr(idStart));
    game::ChessPiece* byId = app_.chessboard.pieceByID(id);
    if (!byId) {
        ignore("unknown piece", message);
        countExecute();
        return;
    }
    game::ChessPiece* piece = game::ChessBoard::getPiece(from.x, from.y, app_.chessboard.board);
    // A piece that has moved or gone since the message was built: dropped without a word.
    if (!piece || piece != byId) {
        countExecute();
        return;
    }
    // Requests about a piece come from its owner; player 2 also clears executed moves.
    const std::string& white = g.P1_IS_WHITE ? g.PLAYERS[0] : g.PLAYERS[1];
    const std::string& black = g.P1_IS_WHITE ? g.PLAYERS[1] : g.PLAYERS[0];
    const std::string& owner = piece->playerOwnershipID == 1 ? white : black;
    if (!isExecute && sender != owner &&
        !(kind == ID.GAME_DEQUEUE_MOVE && sender == g.PLAYERS[1])) {
        ignore("request not from the piece's owner", message);
        return;
    }
    const auto& h = peerMoveHandlers;
    if (kind == ID.GAME_EXECUTE_MOVE && h.executeMoveFromOnline)
        h.executeMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_MOVE && h.queueMoveFromOnline)
        h.queueMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_TO_FRONT_MOVE && h.queueMoveToFrontFromOnline)
        h.queueMoveToFrontFromOnline(*piece, to);
    else if (kind == ID.GAME_DEQUEUE_MOVE && h.dequeueMoveFromOnline)
        h.dequeueMoveFromOnline(*piece);
    countExecute();
}

}  // namespace tarvenon::online

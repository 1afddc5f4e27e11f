/*
 * Runs a two-player online match over a room service: it connects, searches for a room, pairs two
 * devices and turns moves into short digit texts and back. The room client's callbacks drive it: a
 * connect resumes the search, a newcomer makes the member already present send the pairing, and
 * the pairing ends the search and starts the match. A move request is only sent; the piece
 * handlers run when the room delivers it back. The player list and colours fixed by the pairing
 * decide whose messages count, so moves before it are ignored. Player 1 also counts its executes
 * out and in again, to know when the move queue may be scanned.
 */
#include "online/matchprotocol.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "platform/platform.h"
#include "services/roomclient.h"

namespace tarvenon::online {

void configureQuickMatchGame(game::GameModel& m) {
    // The two-player defaults come first, so that the online settings below have the last word.
    m.startWithTwoPlayerDefault();
    m.controls = {0, 0, 0, 0};
    m.visiblePlayers = {true, true, true, true};
    m.isOnline = true;
    m.onlineType = "quickMatch";
    m.mode = game::gamemode::online;
}

// Leaves state alone: the connect listener sets it when the service answers. Until then the state
// is still offline, so a second call reaches the client again.
void RoomConnection::connect() {
    if (state != RoomState::offline || !owner_.ctx_.roomClient) return;
    owner_.ctx_.roomClient->connect(owner_.ownName());
}

// Touches neither the match nor the search, so a search still on connects again from the
// disconnect listener.
void RoomConnection::disconnect() {
    if (state != RoomState::online) return;
    if (owner_.ctx_.roomClient) owner_.ctx_.roomClient->disconnect();
}

// Works in up to two passes. The first, when offline or closing, stores itself as the connect
// callback and leaves; the connect listener then calls it again, and the second pass sends the
// search. The retry timer and the disconnect listener enter here too.
void RoomConnection::startQuickMatch() {
    searching_ = true;
    // A retry still waiting would start a second attempt beside this one.
    retry_.cancel();
    auto* room = owner_.ctx_.roomClient;
    if (state == RoomState::offline || (room && room->isClosing())) {
        owner_.updateUIText("Connecting...");
        // Assigning replaces an earlier callback, so repeated attempts leave one continuation and
        // not a chain of them.
        finishedConnectingCallback = [this] { startQuickMatch(); };
        // A connection still closing cannot be opened again yet: its disconnect done comes
        // back here.
        if (!room || !room->isClosing()) connect();
        return;
    }
    owner_.updateUIText("Connected...");
    owner_.ctx_.print(quickMatchProperties.dump());
    // The answer arrives in onMatchedRooms, which joins a room or creates one.
    if (room) room->findRooms(quickMatchProperties);
}

// Clearing the flag also stops the later paths that check it: the timer's callback and the
// reconnect after a disconnect. With the count at 0, the next search starts again from the
// shortest wait.
void RoomConnection::stopSearching() {
    searching_ = false;
    failures_ = 0;
    retry_.cancel();
}

// Looks the wait up in a table with the index clamped at both ends: 1 failure gives 1 s, 4 give 8
// s, 6 or more give 30 s, and 0 or less gives 1 s.
int RoomConnection::retryDelaySeconds(int failures) {
    static constexpr int kDelays[] = {1, 2, 4, 8, 15, 30};
    constexpr int kLast = static_cast<int>(std::size(kDelays)) - 1;
    return kDelays[std::clamp(failures - 1, 0, kLast)];
}

void RoomConnection::retryLater(const std::string& why) {
    // The failure is counted before the lookup, so the first one waits 1 second.
    const int seconds = retryDelaySeconds(++failures_);
    owner_.updateUIText(why + " Retrying in " + std::to_string(seconds) + " s...");
    retry_.cancel();
    // The handle is kept so that stopSearching, a new search or the destructor can cancel the
    // timer before it calls into an object that is gone.
    retry_ = owner_.ctx_.platform.runtime.performWithDelay(
        seconds * 1000.0,
        [this](const platform::TimerEvent&) {
            if (searching_) startQuickMatch();
        },
        1);
}

// The listeners capture this. The class cannot be copied, so the pointer they hold stays right for
// the object's whole life.
MatchProtocol::MatchProtocol(MultiplayerContext context) : ctx_(std::move(context)) {
    registerListeners();
}

void MatchProtocol::registerListeners() {
    using protocol::RoomCode;
    // Without a room client no listener is set and the protocol stays passive.
    if (!ctx_.roomClient) return;
    services::RoomListeners l;
    l.onConnect = [this](services::LinkCode code) {
        auto* room = ctx_.roomClient;
        // A connect refused because one is open or on its way leaves that one's state.
        if (code != services::LinkCode::ok) {
            if (!room->isConnected()) backend.state = RoomState::offline;
            if (code == services::LinkCode::noSession) {
                // Trying again cannot help: the player has to log in.
                backend.stopSearching();
                // Left in place, the callback would start a search on the next successful connect,
                // after a new login that asked for none.
                backend.finishedConnectingCallback = nullptr;
                if (sessionRefused) sessionRefused();
                return;
            }
            // While another attempt is on its way no retry is set beside it: that attempt's own
            // answer decides what follows.
            if (backend.searching_ && !room->isConnected() && !room->isConnecting())
                backend.retryLater("No connection.");
            return;
        }
        backend.state = RoomState::online;
        // A success ends the run of failures, so a later break waits 1 second again and not the
        // last, longer time.
        backend.failures_ = 0;
        // Taken out before it runs, because the callback may install a new one: startQuickMatch
        // stores itself again when it finds the room closing. A moved-from std::function has no
        // specified value, hence the explicit clearing.
        if (auto done = std::move(backend.finishedConnectingCallback)) {
            backend.finishedConnectingCallback = nullptr;
            done();
        }
    };
    // A refused disconnect (none open) changes nothing. A search still wanted connects again.
    l.onDisconnect = [this](services::LinkCode code) {
        // The caller waiting in MatchProtocol::disconnect is told even when the disconnect was
        // refused. Emptying the member first makes the callback run once and lets it ask for
        // another disconnect.
        if (auto done = std::exchange(afterDisconnect_, nullptr)) done();
        if (code != services::LinkCode::ok) return;
        backend.state = RoomState::offline;
        // Serves a search begun while the old connection was closing as well as one whose
        // connection broke: startQuickMatch now finds the state offline and connects.
        if (backend.searching_) backend.startQuickMatch();
    };
    l.onConnectionLost = [this](const std::string&) { onConnectionLost(); };
    l.onMatchedRooms = [this](RoomCode code, const std::vector<services::RoomInfo>& rooms) {
        if (code != RoomCode::ok) {
            ctx_.print("Room search failed: " + std::to_string(protocol::wireValue(code)));
            return;
        }
        const std::string n = std::to_string(rooms.size());
        updateUIText("Found " + n + (rooms.size() == 1 ? " game..." : " games..."));
        // The room of a match that is over holds no new match.
        auto first = std::find_if(rooms.begin(), rooms.end(), [this](const services::RoomInfo& r) {
            return r.id != backend.finishedRoom;
        });
        if (first != rooms.end()) {
            updateUIText("Joining room " + first->id + "...");
            ctx_.roomClient->joinAndSubscribe(first->id);
            return;
        }
        updateUIText("Creating new game...");
        const std::string user = ownName();
        // The new room carries the same properties the search asked for, so the next device that
        // searches with them can find it.
        ctx_.roomClient->createRoom(user + "'s Game Room", 2, backend.quickMatchProperties, 15);
    };
    l.onRoomCreated = [this](RoomCode code, const std::string& roomId, const std::string&) {
        if (code != RoomCode::ok) return;
        updateUIText("Joining room " + roomId + "...");
        // The creator enters through the same join as a device that found the room.
        ctx_.roomClient->joinAndSubscribe(roomId);
    };
    l.onJoinedAndSubscribed = [this](RoomCode code, const std::string& roomId) {
        // Being in the room starts no match yet: that takes a pairing, sent by this device when
        // someone joins or by the member already there.
        if (code == RoomCode::ok) updateUIText("Done! In room " + roomId + ".");
    };
    l.onPeerUpdate = [this](const std::string& sender, const std::string& text) {
        onUpdatePeersReceived(sender, text);
    };
    l.onUserJoined = [this](const std::string& user, const std::string& roomId) {
        onUserJoinedRoom(user, roomId);
    };
    l.onUserLeft = [this](const std::string& user, const std::string& roomId) {
        onUserLeftRoom(user, roomId);
    };
    ctx_.roomClient->setListeners(std::move(l));
}

std::string MatchProtocol::ownName() const {
    if (!ctx_.gameSettings) return {};
    return ctx_.gameSettings->getUserName().value_or("");
}

// The device already in the room becomes player 1 and draws the colours. If A waits and B joins,
// it sends "0A,B*1" when A plays white and "0A,B*0" when B does. Nothing is stored here: player 1
// too takes up the match in onPairing, when its own text comes back.
void MatchProtocol::onUserJoinedRoom(const std::string& user, const std::string& roomId) {
    // Reacting to its own join, a device would pair with itself.
    if (user == ownName()) return;
    ctx_.print("user joined");
    ctx_.print("user: " + user);
    ctx_.print("roomId: " + roomId);
    const bool p1IsWhite = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const std::string text = std::string(1, CHESS_MULT_STATICS.ID.GAME_START) + ownName() + "," +
                             user + "*" + (p1IsWhite ? "1" : "0");
    ctx_.print("sending: " + text);
    send(text);
}

void MatchProtocol::onUserLeftRoom(const std::string& user, const std::string& roomId) {
    ctx_.print("user left");
    ctx_.print("user: " + user);
    ctx_.print("roomId: " + roomId);
    // After finishMatch, or when the one leaving is not the opponent, the event is only logged.
    if (!inMatch_ || user != opponentName()) return;
    // Alone in the room, this device would pair with whoever joins it next.
    disconnect();
    // The disconnect above has already ended the match, so the handler finds inMatch() false.
    if (matchBroken) matchBroken(MatchBreak::opponentLeft);
}

void MatchProtocol::onConnectionLost() {
    if (inMatch_) {
        // The match ends before the break is reported; the opponent's name stays readable for the
        // message to the player.
        endMatch();
        if (matchBroken) matchBroken(MatchBreak::connectionLost);
        return;
    }
    // A search goes on: its disconnect done connects again.
    if (backend.searching_) updateUIText("Connection lost. Reconnecting...");
}

// Players are numbered from 1 but stored from 0: player 1 reads players[1] and player 2 reads
// players[0]. The list outlives the match, so the name can still be asked for afterwards.
std::string MatchProtocol::opponentName() const {
    const auto& players = STATIC_GAME_DATA.PLAYERS;
    const int me = STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER;
    if (players.size() != 2 || (me != 1 && me != 2)) return {};
    return players[me == 1 ? 1 : 0];
}

// Shared by the finished game, the lost connection and disconnect, which calls it with no match on
// as well, so it has to bear repeated calls.
void MatchProtocol::endMatch() {
    inMatch_ = false;
    // A start message that comes late finds no screen to leave.
    STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = nullptr;
    // An empty room id keeps the earlier finishedRoom instead of wiping it.
    if (ctx_.roomClient && !ctx_.roomClient->roomId().empty())
        backend.finishedRoom = ctx_.roomClient->roomId();
}

// Connection and player list stay, so messages that arrive later are still checked against the
// same two players.
void MatchProtocol::finishMatch() {
    endMatch();
}

void MatchProtocol::updateUIText(const std::string& text) {
    // print is called without a check, here and in the rest of the class, so the context has to
    // supply one. The other two receivers may be unset.
    ctx_.print(text);
    if (statusChanged) statusChanged(text);
    if (ctx_.gameModel.multiplayerUpdateHandler)
        ctx_.gameModel.multiplayerUpdateHandler({.type = "text", .content = text});
}

// A search still on is not stopped here and would connect again after the close; to stay offline,
// call stopSearching first.
void MatchProtocol::disconnect(std::function<void()> onDone) {
    // Comes before the close, while the client can still name the room to remember as finished.
    endMatch();
    if (!ctx_.roomClient || !ctx_.roomClient->isConnected()) {
        if (onDone) onDone();
        return;
    }
    // Stored before the request, so the listener finds it even if the answer comes within the
    // call.
    afterDisconnect_ = std::move(onDone);
    ctx_.roomClient->disconnect();
}

// Squares are written as single digits with no separators, so coordinates must lie between 0 and
// 9; the piece number may be longer and therefore comes last. Queueing piece 12 from (5,2) to
// (5,4) gives "3525412", and dequeuing it gives "55212".
std::string MatchProtocol::moveMessage(char kind, game::Square from, std::optional<game::Square> to,
                                       int chessPieceID) {
    std::string s(1, kind);
    s += std::to_string(from.x) + std::to_string(from.y);
    if (to) s += std::to_string(to->x) + std::to_string(to->y);
    s += std::to_string(chessPieceID);
    return s;
}

void MatchProtocol::send(const std::string& text) {
    if (ctx_.roomClient) ctx_.roomClient->sendToRoom(text);
}

// Sends the square the piece stands on now. Receivers compare it with their own board and drop the
// request if the piece has moved meanwhile.
void MatchProtocol::queueMove(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_MOVE, piece.pos, target, piece.chessPieceID));
}

void MatchProtocol::queueMoveToFront(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_TO_FRONT_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

void MatchProtocol::dequeueMove(const game::ChessPiece& piece) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_DEQUEUE_MOVE, piece.pos, std::nullopt,
                     piece.chessPieceID));
}

void MatchProtocol::executeMove(const game::ChessPiece& piece, game::Square target) {
    // Counted before sending, so the returning message cannot lower the count first.
    ++numberOfMovesNeedingToBeExecuted;
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_EXECUTE_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

// Only logs. The caller has to return by itself and, for a well-formed execute, settle the count.
void MatchProtocol::ignore(const std::string& why, const std::string& message) {
    ctx_.print("Peer message ignored (" + why + "): " + message);
}

void MatchProtocol::onUpdatePeersReceived(const std::string& sender, const std::string& message) {
    ctx_.print("PEER RECEIVED UPDATE: " + message);
    const auto& ID = CHESS_MULT_STATICS.ID;
    // An empty text becomes '\0', which is no kind digit and ends in the last branch, so the
    // handlers may rely on message[0].
    const char kind = message.empty() ? '\0' : message[0];
    if (kind == ID.GAME_START) {
        onPairing(sender, message);
    } else if (kind == ID.GAME_SETUP) {
        onSetup(sender, message);
    } else if (kind == ID.GAME_EXECUTE_MOVE || kind == ID.GAME_QUEUE_MOVE ||
               kind == ID.GAME_QUEUE_TO_FRONT_MOVE || kind == ID.GAME_DEQUEUE_MOVE) {
        onMove(sender, message);
    } else {
        ctx_.print("something else happened");
    }
}

void MatchProtocol::onPairing(const std::string& sender, const std::string& message) {
    const auto comma = message.find(',', 1);
    // A missing comma is passed on as a missing star, so the next check covers both.
    const auto star = comma == std::string::npos ? comma : message.find('*', comma + 1);
    // Exactly one character must follow the star. In "0A,B*1" the comma is at 2, the star at 4 and
    // the size is 6, so 4 + 2 fits.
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
    // Both devices read the same character and so agree on the colours without another exchange.
    g.P1_IS_WHITE = message.back() == '1';
    // Ready marks from an earlier match must not count for this one.
    g.PLAYERS_READY = {false, false};
    ctx_.print("  p1 " + p1);
    ctx_.print("  p2 " + p2);
    ctx_.print(std::string("  p1IsWhite ") + (g.P1_IS_WHITE ? "true" : "false"));
    // Only fills the local cache; nothing waits on the answers.
    if (ctx_.cachePlayerData) {
        ctx_.cachePlayerData(p1);
        ctx_.cachePlayerData(p2);
    }
    // The search is over; a connection lost from here on ends the match.
    backend.stopSearching();
    inMatch_ = true;
    // The same text reaches both devices; each finds its number by comparing its own name with the
    // first. The number is set before the callback, so opponentName() already works inside it.
    if (p1 == me) {
        g.THIS_DEVICE_PLAYER_NUMBER = 1;
        if (opponentFound) opponentFound(p2);
    } else {
        g.THIS_DEVICE_PLAYER_NUMBER = 2;
        if (opponentFound) opponentFound(p1);
    }
}

// The text after the kind digit selects the action: "10" is player 1's order to leave the setup
// screen, "11" and "12" say that player 1 or 2 is ready. Each counts only from the player it
// belongs to.
void MatchProtocol::onSetup(const std::string& sender, const std::string& message) {
    const std::string value = message.substr(1);
    const auto& players = STATIC_GAME_DATA.PLAYERS;
    // n must be 1 or 2, as it indexes the list of two.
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
    ctx_.print("couldn't find appropriate GAME_SETUP action for " + value);
}

// Checks the match, the host, the format, the target, the piece and its owner in turn before
// calling the piece's handler. Once an execute is known to be well formed, each exit goes through
// countExecute, because player 1 waits for its messages to return; a new exit for executes has to
// do the same.
void MatchProtocol::onMove(const std::string& sender, const std::string& message) {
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
    // The kind and two squares take 5 characters, the kind and one square 3. In "3525412" the
    // piece number starts at index 5 and is 12.
    const std::size_t idStart = hasTarget ? 5 : 3;
    const bool digitsOnly = std::all_of(message.begin() + 1, message.end(), [](char c) {
        // isdigit is undefined for negative values, which a plain char may hold.
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    // A text that is no move message stands for no execute the host counted.
    if (message.size() <= idStart || message.size() - idStart > 9 || !digitsOnly) {
        ignore("malformed move", message);
        return;
    }
    // The host counts every execute message that comes back, applied or not.
    auto countExecute = [&] {
        if (!isExecute || g.THIS_DEVICE_PLAYER_NUMBER != 1) return;
        // With two executes out, the first to return leaves 1 and the scan waits; the second
        // brings 0 and starts it.
        --numberOfMovesNeedingToBeExecuted;
        if (numberOfMovesNeedingToBeExecuted == 0 && checkIfAnyQueuedMovesCanExecute)
            checkIfAnyQueuedMovesCanExecute();
    };
    game::Square from{message[1] - '0', message[2] - '0'};
    game::Square to{};
    if (hasTarget) {
        to = {message[3] - '0', message[4] - '0'};
        if (!ctx_.chessboard.spaceIsOnBoard(to) || to == from) {
            ignore("target off the board or on the piece's own square", message);
            countExecute();
            return;
        }
    }
    // The checks above allow at most 9 digits, so the value fits an int and stoi does not throw.
    const int id = std::stoi(message.substr(idStart));
    // The piece is looked up twice, by number here and by square below. Only when both give the
    // same piece does this board agree with the one the message was built on.
    game::ChessPiece* byId = ctx_.chessboard.pieceByID(id);
    if (!byId) {
        ignore("unknown piece", message);
        countExecute();
        return;
    }
    game::ChessPiece* piece = game::ChessBoard::getPiece(from.x, from.y, ctx_.chessboard.board);
    // A piece that has moved or gone since the message was built: dropped without a word.
    if (!piece || piece != byId) {
        countExecute();
        return;
    }
    // Ownership 1 means the white side, whichever player has it: with P1_IS_WHITE false those
    // pieces belong to PLAYERS[1].
    const std::string& white = g.P1_IS_WHITE ? g.PLAYERS[0] : g.PLAYERS[1];
    const std::string& black = g.P1_IS_WHITE ? g.PLAYERS[1] : g.PLAYERS[0];
    const std::string& owner = piece->playerOwnershipID == 1 ? white : black;
    // An execute carries out only what the owner queued on this board, to that target.
    if (isExecute && !(piece->moveQueued && *piece->moveQueued == to)) {
        ignore("execute of a move this board does not hold queued", message);
        // The owner changed its move while the execute was on its way; the host may order
        // the new one.
        piece->processingOnlineMoveRequest = false;
        countExecute();
        return;
    }
    // Requests about a piece come from its owner. Player 2 also clears a move that has been
    // executed and still stands in the queue: its target is the piece's own square.
    const bool executedCleanUp = kind == ID.GAME_DEQUEUE_MOVE && sender == g.PLAYERS[1] &&
                                 piece->moveQueued && *piece->moveQueued == piece->pos;
    if (!isExecute && sender != owner && !executedCleanUp) {
        ignore("request not from the piece's owner", message);
        return;
    }
    // A handler may be unset; the message then changes nothing, but an execute is still counted.
    const auto& h = peerMoveHandlers;
    if (kind == ID.GAME_EXECUTE_MOVE && h.executeMoveFromOnline)
        h.executeMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_MOVE && h.queueMoveFromOnline)
        h.queueMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_TO_FRONT_MOVE && h.queueMoveToFrontFromOnline)
        h.queueMoveToFrontFromOnline(*piece, to);
    else if (kind == ID.GAME_DEQUEUE_MOVE && h.dequeueMoveFromOnline)
        h.dequeueMoveFromOnline(*piece);
    // Comes after the handler, so a scan started here sees the board with this move already
    // handled.
    countExecute();
}

}  // namespace tarvenon::online

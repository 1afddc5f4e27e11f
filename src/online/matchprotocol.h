#pragma once
// The online match protocol: the shared tables of the match, the room connection and the
// matchmaking, the pairing that fixes player numbers and colours, the ready and start
// messages, the move messages the pieces send and their delivery back to the pieces. Only
// player 1, the host, orders executions.

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/chessmath.h"
#include "online/multiplayercontext.h"
#include "platform/runtime.h"

namespace tarvenon::game {
class ChessPiece;
}

namespace tarvenon::online {

// The game of a quick match: two players on the 8 x 8 board, both played on their own device.
void configureQuickMatchGame(game::GameModel& m);

// The digit that opens each kind of peer message.
struct ChessMultStatics {
    struct Ids {
        char GAME_START = '0';
        char GAME_SETUP = '1';
        char GAME_EXECUTE_MOVE = '2';
        char GAME_QUEUE_MOVE = '3';
        char GAME_QUEUE_TO_FRONT_MOVE = '4';
        char GAME_DEQUEUE_MOVE = '5';
    } ID;
};

// The online match's facts; each pairing overwrites the first four.
struct StaticGameData {
    std::vector<std::string> PLAYERS;
    bool P1_IS_WHITE = false;
    int THIS_DEVICE_PLAYER_NUMBER = 0;
    std::array<bool, 2> PLAYERS_READY{false, false};
    std::function<void()> SETUP_SCREEN_FUNCTION_LEAVE;
};

class MatchProtocol;

// Why a match this device plays cannot go on.
enum class MatchBreak { connectionLost, opponentLeft };

// The room connection's state: offline until the room service confirms a connection.
enum class RoomState { offline, online };

// The room connection: offline until the room service confirms a connection.
class RoomConnection {
  public:
    explicit RoomConnection(MatchProtocol& owner) : owner_(owner) {}
    ~RoomConnection() { retry_.cancel(); }
    RoomConnection(const RoomConnection&) = delete;
    RoomConnection& operator=(const RoomConnection&) = delete;
    RoomState state = RoomState::offline;
    // Run once after the next successful connect.
    std::function<void()> finishedConnectingCallback;
    nlohmann::json quickMatchProperties = nlohmann::json::object();
    // Connects under the stored user name when offline.
    void connect();
    // Asks the service to disconnect when online; the state changes when it answers.
    void disconnect();
    // Connects if need be, then joins the first matching room or creates one. Until the
    // search is stopped or finds an opponent, a connection that fails or breaks is tried
    // again, after waits that grow up to half a minute.
    void startQuickMatch();
    void stopSearching();
    bool isSearching() const { return searching_; }
    // Nothing lists rooms: a quick match finds them by their properties.
    void getRooms() {}
    // The room of the last match; a later search does not join it again.
    std::string finishedRoom;
    // The wait before the next try after `failures` failed ones, in seconds.
    static int retryDelaySeconds(int failures);

  private:
    friend class MatchProtocol;
    void retryLater(const std::string& why);
    MatchProtocol& owner_;
    bool searching_ = false;
    int failures_ = 0;
    platform::Timer retry_;
};

// What a delivered move message does to its piece; the pieces install these.
struct PeerMoveHandlers {
    std::function<void(game::ChessPiece&, game::Square)> executeMoveFromOnline;
    std::function<void(game::ChessPiece&, game::Square)> queueMoveFromOnline;
    std::function<void(game::ChessPiece&, game::Square)> queueMoveToFrontFromOnline;
    std::function<void(game::ChessPiece&)> dequeueMoveFromOnline;
};

class MatchProtocol {
  public:
    // Registers the protocol's listeners on the room client.
    explicit MatchProtocol(MultiplayerContext context);
    MatchProtocol(const MatchProtocol&) = delete;
    MatchProtocol& operator=(const MatchProtocol&) = delete;
    void registerListeners();

    ChessMultStatics CHESS_MULT_STATICS;
    StaticGameData STATIC_GAME_DATA;
    RoomConnection backend{*this};
    int numberOfMovesNeedingToBeExecuted = 0;
    PeerMoveHandlers peerMoveHandlers;
    // The move queue's scan, run on the host when every execute message has come back.
    std::function<void()> checkIfAnyQueuedMovesCanExecute;
    // A pairing has named this device's opponent.
    std::function<void(const std::string& name)> opponentFound;
    // Each status text of the matchmaking, for the search card.
    std::function<void(const std::string& text)> statusChanged;
    // This device's match cannot go on; the match has ended here and the player is to be told.
    std::function<void(MatchBreak why)> matchBroken;
    // The room service did not take the session: the player must log in again.
    std::function<void()> sessionRefused;

    // From a pairing that names this device until the match ends.
    bool inMatch() const { return inMatch_; }
    // The opponent of the last pairing, or nothing.
    std::string opponentName() const;
    // The game has ended with a king taken: both devices stay in their room.
    void finishMatch();

    // Move messages to everyone in the room, the sender included.
    void queueMove(const game::ChessPiece& piece, game::Square target);
    void queueMoveToFront(const game::ChessPiece& piece, game::Square target);
    void dequeueMove(const game::ChessPiece& piece);
    void executeMove(const game::ChessPiece& piece, game::Square target);
    // A message the room delivered from one of its members (this device's own included).
    void onUpdatePeersReceived(const std::string& sender, const std::string& message);
    // The member already in the room pairs with the one who joined.
    void onUserJoinedRoom(const std::string& user, const std::string& roomId);
    // A status text: to the console and to an online game's players line.
    void updateUIText(const std::string& text);
    // Ends this device's part in its match (before the end too: the opponent learns of it),
    // closes the room connection, then runs onDone once the close is done (at once when no
    // connection is open).
    void disconnect(std::function<void()> onDone = nullptr);
    // Draws who plays white in the next pairing.
    std::mt19937 random{std::random_device{}()};

    // Builds a move message: kind, from square, target (none for a dequeue), piece number.
    static std::string moveMessage(char kind, game::Square from, std::optional<game::Square> to,
                                   int chessPieceID);
    void send(const std::string& text);

  private:
    friend class RoomConnection;
    std::string ownName() const;
    void endMatch();
    void onUserLeftRoom(const std::string& user, const std::string& roomId);
    void onConnectionLost();
    void ignore(const std::string& why, const std::string& message);
    void onPairing(const std::string& sender, const std::string& message);
    void onSetup(const std::string& sender, const std::string& message);
    void onMove(const std::string& sender, const std::string& message);
    MultiplayerContext ctx_;
    bool inMatch_ = false;
    std::function<void()> afterDisconnect_;
};

}  // namespace tarvenon::online

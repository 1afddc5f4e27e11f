#pragma once
// The online match module, as far as start-up and a game use it: the shared tables of the
// match, the room connection state, the quick-match panel kept above every scene, the move
// messages the pieces send, and their delivery back to the pieces.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/chessmath.h"
#include "platform/display.h"

namespace tarvenon {
struct App;
}
namespace tarvenon::game {
class ChessPiece;
}

namespace tarvenon::online {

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

class MultiplayerModule;

// The room connection: "offline" until the room service confirms a connection.
class RoomConnection {
  public:
    explicit RoomConnection(MultiplayerModule& owner) : owner_(owner) {}
    std::string state = "offline";
    // Asks the service to disconnect when online; the state changes when it answers.
    void disconnect();

  private:
    MultiplayerModule& owner_;
};

// What a delivered move message does to its piece; the pieces install these.
struct PeerMoveHandlers {
    std::function<void(game::ChessPiece&, game::Square)> executeMoveFromOnline;
    std::function<void(game::ChessPiece&, game::Square)> queueMoveFromOnline;
    std::function<void(game::ChessPiece&, game::Square)> queueMoveToFrontFromOnline;
    std::function<void(game::ChessPiece&)> dequeueMoveFromOnline;
};

class MultiplayerModule {
  public:
    // Registers the module's callbacks on the room client.
    explicit MultiplayerModule(App& app);

    ChessMultStatics CHESS_MULT_STATICS;
    StaticGameData STATIC_GAME_DATA;
    RoomConnection backend{*this};
    int numberOfMovesNeedingToBeExecuted = 0;
    // Empty while no quick-match panel or search is up.
    std::string uiState;
    PeerMoveHandlers peerMoveHandlers;
    // The move queue's scan, run on the host when every execute message has come back.
    std::function<void()> checkIfAnyQueuedMovesCanExecute;

    // The quick-match panel, built once above every scene, hidden.
    void buildUI();
    platform::DisplayObject panel() const { return panel_; }
    double minimisedBarHeight() const { return barHeight_; }
    // Records the screen metrics for the normal and the minimised search.
    void setupUIScreenHeightChanges();
    struct Heights {
        double screenB = 0, screenCY = 0, screenAH = 0;
    };
    Heights normalHeights() const { return normal_; }
    Heights minimisedHeights() const { return minimised_; }
    void resumeSpin();

    // Move messages to everyone in the room, the sender included.
    void queueMove(const game::ChessPiece& piece, game::Square target);
    void queueMoveToFront(const game::ChessPiece& piece, game::Square target);
    void dequeueMove(const game::ChessPiece& piece);
    void executeMove(const game::ChessPiece& piece, game::Square target);
    // A message the room delivered (this device's own included).
    void onUpdatePeersReceived(const std::string& message);

    // Builds a move message: kind, from square, target (none for a dequeue), piece number.
    static std::string moveMessage(char kind, game::Square from, std::optional<game::Square> to,
                                   int chessPieceID);
    void send(const std::string& text);

  private:
    friend class RoomConnection;
    App& app_;
    platform::DisplayObject panel_;
    platform::DisplayObject spinner_;
    double barHeight_ = 0;
    Heights normal_, minimised_;
};

}  // namespace tarvenon::online

/*
 * Follows a move between two devices: it is written as a short text of digits, delivered through
 * onUpdatePeersReceived, and passed to one of four handlers when it fits the board. The fixture
 * replaces those handlers with recorders, so the tests read a list of calls and the board itself
 * does not change. On the host, executeMove raises a count that delivered execute messages lower,
 * and reaching zero starts a scan of the queued moves. The remaining tests cover the room
 * connection: what stays idle while offline, and when the callback of disconnect runs.
 */
#include "online/multiplayer.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "online/matchprotocol.h"
#include "services/roomclient.h"
#include "support/boardfixture.h"
#include "support/fakeroom.h"

namespace tarvenon::online {
namespace {

using game::Square;
using testing::BoardFixture;

// One recorded handler call. A dequeue has no target square, so its target keeps the default
// value.
struct Heard {
    std::string kind;
    int id;
    Square target;
};

struct OnlineFixture : BoardFixture {
    std::vector<Heard> heard;
    int scans = 0;
    std::unique_ptr<MultiplayerModule> module;
    OnlineFixture() {
        // The tests rely on a pawn at {1, 7} and on {4, 4} and {5, 5} being empty.
        setup({"br . . . bk . . br", "bp . . . . . . .", ". . . . . . . .", ". . . . . . . .",
               ". . . . . . . .", ". . . . . . . .", "wp . . . . . . .", "wr . . . wk . . wr"});
        app.roomClient = std::make_unique<services::RoomClient>();
        module = std::make_unique<MultiplayerModule>(app.multiplayerContext());
        module->STATIC_GAME_DATA.PLAYERS = {"p1", "p2"};
        module->STATIC_GAME_DATA.P1_IS_WHITE = true;
        auto& h = module->peerMoveHandlers;
        // The handlers capture this fixture, so it must not be moved or copied once built. They
        // write to heard, which is declared before module and so outlives it.
        h.executeMoveFromOnline = [this](game::ChessPiece& p, Square t) {
            heard.push_back({"execute", p.chessPieceID, t});
        };
        h.queueMoveFromOnline = [this](game::ChessPiece& p, Square t) {
            heard.push_back({"queue", p.chessPieceID, t});
        };
        h.queueMoveToFrontFromOnline = [this](game::ChessPiece& p, Square t) {
            heard.push_back({"front", p.chessPieceID, t});
        };
        h.dequeueMoveFromOnline = [this](game::ChessPiece& p) {
            heard.push_back({"dequeue", p.chessPieceID, {}});
        };
        module->checkIfAnyQueuedMovesCanExecute = [this] { ++scans; };
    }
};

TEST(MultiplayerModule, MoveMessagesCarryKindSquaresAndPieceNumber) {
    // The kind comes first, then column and row of the start, those of the target, and the piece
    // number: 3, 17, 15, 12 gives "3171512". The number stands last because it may have more than
    // one digit.
    EXPECT_EQ(MultiplayerModule::moveMessage('3', {1, 7}, Square{1, 5}, 12),
              "317151"
              "2");
    // Without a target its two digits are left out, so the number follows the start square
    // directly: 5, 88, 4.
    EXPECT_EQ(MultiplayerModule::moveMessage('5', {8, 8}, std::nullopt, 4), "5884");
}

TEST(MultiplayerModule, DeliveredMessagesReachOnlyTheMatchingPiece) {
    OnlineFixture f;
    game::ChessPiece* pawn = f.at({1, 7});
    ASSERT_NE(pawn, nullptr);
    const int id = pawn->chessPieceID;
    const Square from = pawn->pos;
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('3', from, Square{1, 5}, id));
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('4', from, Square{1, 6}, id));
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('5', from, std::nullopt, id));
    // An execute reaches the piece only for the move this board holds queued.
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('2', from, Square{1, 5}, id));
    // Four messages but three calls: the recorder for the queue message does not set moveQueued,
    // so the execute finds no matching queued move and is dropped.
    EXPECT_EQ(f.heard.size(), 3u);
    pawn->moveQueued = Square{1, 5};
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('2', from, Square{1, 5}, id));
    // Stops the test here on a wrong count, since the lines below index the list.
    ASSERT_EQ(f.heard.size(), 4u);
    EXPECT_EQ(f.heard[0].kind, "queue");
    EXPECT_EQ(f.heard[0].target, (Square{1, 5}));
    EXPECT_EQ(f.heard[1].kind, "front");
    EXPECT_EQ(f.heard[2].kind, "dequeue");
    EXPECT_EQ(f.heard[3].kind, "execute");

    // Wrong id for the square, an empty square, other kinds and malformed text are dropped.
    for (const std::string& m :
         {MultiplayerModule::moveMessage('3', from, Square{1, 5}, id + 1),
          MultiplayerModule::moveMessage('3', {4, 4}, Square{4, 5}, id), std::string("0abc"),
          std::string("3"), std::string("31x15") + std::to_string(id), std::string(),
          std::string("31715") + std::string(40, '9')})
        f.module->onUpdatePeersReceived("p1", m);
    // Seven bad texts add nothing. The last carries a piece number of forty nines, too large for
    // an integer, and must be dropped like the others rather than throw.
    EXPECT_EQ(f.heard.size(), 4u);
}

TEST(MultiplayerModule, HostCountsExecuteMessagesBackAndScansAtZero) {
    OnlineFixture f;
    f.module->STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER = 1;
    game::ChessPiece* pawn = f.at({1, 7});
    f.module->executeMove(*pawn, {1, 6});
    f.module->executeMove(*pawn, {1, 5});
    // Counted when the move is handed over for sending; no room is connected here, and the count
    // still rises from 0 to 2.
    EXPECT_EQ(f.module->numberOfMovesNeedingToBeExecuted, 2);
    // One that is applied, one that is dropped: both count.
    f.module->onUpdatePeersReceived(
        "p1", MultiplayerModule::moveMessage('2', pawn->pos, Square{1, 6}, pawn->chessPieceID));
    // The first message back lowers the count from 2 to 1, which is too early for a scan.
    EXPECT_EQ(f.scans, 0);
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('2', {5, 5}, Square{5, 4}, 99));
    // No piece stands on {5, 5}, so the message reaches no handler, yet it takes the count from 1
    // to 0. If dropped messages did not count, the host would wait for ever and never scan.
    EXPECT_EQ(f.module->numberOfMovesNeedingToBeExecuted, 0);
    EXPECT_EQ(f.scans, 1);

    // The other device does not count.
    f.module->STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER = 2;
    f.module->onUpdatePeersReceived("p1",
                                    MultiplayerModule::moveMessage('2', {5, 5}, Square{5, 4}, 99));
    // The same message on device 2 leaves the count alone; lowering it there would give -1.
    EXPECT_EQ(f.module->numberOfMovesNeedingToBeExecuted, 0);
}

TEST(MultiplayerModule, OfflineRoomConnectionStaysOffline) {
    OnlineFixture f;
    EXPECT_EQ(f.module->backend.state, online::RoomState::offline);
    f.module->backend.disconnect();  // offline: nothing to ask
    f.module->backend.getRooms();    // lists nothing and asks for nothing
    EXPECT_EQ(f.app.roomClient->awaitingAnswers(), 0);
    // Even an attempted connection, pumped once, leaves the state offline, and a send then reports
    // false.
    f.app.roomClient->connect("someone");
    f.app.roomClient->pump();
    EXPECT_EQ(f.module->backend.state, online::RoomState::offline);
    EXPECT_FALSE(f.app.roomClient->sendToRoom("2171512"));
}

// The online Quit leaves for the menu only once the room connection is closed; with none
// open it goes at once.
TEST(MultiplayerModule, DisconnectRunsItsDoneOnceTheCloseIsDone) {
    OnlineFixture f;
    bool done = false;
    f.module->disconnect([&] { done = true; });
    // With no connection open the callback has run before disconnect returns, so no pump is
    // needed.
    EXPECT_TRUE(done);

    testing::FakeRoom room;
    room.join(*f.app.roomClient, "p1");
    ASSERT_TRUE(f.app.roomClient->isConnected());
    EXPECT_EQ(f.module->backend.state, online::RoomState::online);
    done = false;
    f.module->disconnect([&] { done = true; });
    // With a room open, disconnect merely begins the close; the callback and the offline state
    // come with the next pump. Leaving earlier would abandon a connection that is still closing.
    EXPECT_FALSE(done);
    EXPECT_TRUE(f.app.roomClient->isClosing());
    f.app.roomClient->pump();
    EXPECT_TRUE(done);
    EXPECT_FALSE(f.app.roomClient->isConnected());
    EXPECT_EQ(f.module->backend.state, online::RoomState::offline);
}

}  // namespace
}  // namespace tarvenon::online

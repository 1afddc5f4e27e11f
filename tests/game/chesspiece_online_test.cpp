// The online request path: two devices in one fake room, the host ordering executions. Both
// boards are fed the same messages in the same order and must stay the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "game/chesspiece.h"
#include "game/movequeue.h"
#include "game/pieceview.h"
#include "online/movesender.h"
#include "online/multiplayer.h"
#include "support/appfixture.h"
#include "support/fakeroom.h"
#include "support/piecefixture.h"
#include "support/positions.h"

namespace tarvenon::game {
namespace {

using testing::FakeRoom;
using testing::PieceFixture;
using testing::sq;

// One device: white is played on the host (player 1), black on the other.
struct Device {
    Device(int number, FakeRoom& room) {
        App& app = f.app;
        app.roomClient = std::make_unique<services::RoomClient>();
        app.multiplayerModule =
            std::make_unique<online::MultiplayerModule>(app.multiplayerContext());
        auto& facts = app.multiplayerModule->STATIC_GAME_DATA;
        facts.THIS_DEVICE_PLAYER_NUMBER = number;
        facts.PLAYERS = {"host", "guest"};
        facts.P1_IS_WHITE = true;
        f.model.isOnline = true;
        f.model.allowLocalMoves = false;
        f.model.queueMoves = true;
        f.model.premoves = true;
        f.model.controls =
            number == 1 ? std::array<int, 4>{0, 10, 10, 10} : std::array<int, 4>{10, 0, 10, 10};
        connectMultiplayer(app.pieceServices, *app.multiplayerModule);
        room.join(*app.roomClient, number == 1 ? "host" : "guest");
    }
    ChessPiece& at(Square s) {
        ChessPiece* p = f.at(s);
        EXPECT_TRUE(p) << "no piece on " << s.x << "," << s.y;
        return *p;
    }
    PieceFixture f;
};

std::optional<PieceType> typeAt(Device& d, Square s) {
    ChessPiece* p = d.f.at(s);
    return p ? std::optional<PieceType>(p->pieceType) : std::nullopt;
}

struct OnlineGame {
    OnlineGame() {
        for (Device* d : {&host, &guest}) {
            d->f.setup(testing::kStandardStart);
        }
    }
    // Touches run frames on one device only; the clocks meet again before the room moves.
    void syncClocks() {
        const double t = std::max(host.f.now(), guest.f.now());
        for (Device* d : {&host, &guest}) {
            if (d->f.now() < t) d->f.app.platform->runUntil(t);
        }
    }
    void run(double ms) {
        syncClocks();
        host.f.run(ms);
        guest.f.run(ms);
    }
    void deliver() {
        syncClocks();
        room.deliverAll();
    }
    // What both devices must agree on: pieces, cool-downs, the queue and every queued move.
    static std::string state(Device& d) {
        std::ostringstream out;
        auto [cells, cool] = d.f.board.printBoardAsTableWithCooldownTimes(d.f.board.board);
        for (std::size_t y = 0; y < cells.size(); ++y) {
            for (std::size_t x = 0; x < cells[y].size(); ++x) {
                out << cells[y][x];
                if (cool[y][x]) out << '(' << std::lround(*cool[y][x] * 10) << ')';
            }
            out << '\n';
        }
        for (const ChessPiece* p : d.f.app.movequeue.queue()) {
            out << "queue " << p->chessPieceID << '>' << p->moveQueued->x << p->moveQueued->y
                << '\n';
        }
        d.f.board.forEachPieceOnBoard([&](ChessPiece& p) {
            if (p.moveQueued)
                out << "target " << p.chessPieceID << '>' << p.moveQueued->x << p.moveQueued->y
                    << '\n';
        });
        return out.str();
    }
    void expectSame() { EXPECT_EQ(state(host), state(guest)); }
    // No piece on either device holds a pending mark.
    void expectNothingPending() {
        for (Device* d : {&host, &guest}) {
            d->f.board.forEachPieceOnBoard([&](ChessPiece& p) {
                EXPECT_FALSE(p.processingOnlineQueueRequest) << p.description;
                EXPECT_FALSE(p.processingOnlineMoveRequest) << p.description;
            });
            EXPECT_EQ(d->f.app.multiplayerModule->numberOfMovesNeedingToBeExecuted, 0);
        }
    }
    int sentBy(const std::string& sender, char kind) const {
        int n = 0;
        for (const auto& m : room.sent) n += m.sender == sender && m.text[0] == kind;
        return n;
    }

    FakeRoom room;
    Device host{1, room};
    Device guest{2, room};
};

TEST(PieceOnline, ARequestChangesNothingUntilTheRoomDeliversIt) {
    OnlineGame g;
    ChessPiece& pawn = g.host.at(sq('e', 2));
    g.host.f.drag(sq('e', 2), sq('e', 4));
    // The grey pending line shows at once; the queue and the board wait for the room.
    EXPECT_TRUE(pawn.view()->onlineQueueLine().isVisible());
    EXPECT_TRUE(pawn.processingOnlineQueueRequest);
    EXPECT_FALSE(pawn.moveQueued);
    EXPECT_TRUE(g.host.f.app.movequeue.queue().empty());
    EXPECT_EQ(g.room.waiting(), 1u);
    EXPECT_EQ(g.room.sent[0].text, "35755" + std::to_string(pawn.chessPieceID));

    g.deliver();
    EXPECT_EQ(g.host.f.at(sq('e', 4)), &pawn);
    ASSERT_TRUE(g.guest.f.at(sq('e', 4)));
    EXPECT_EQ(g.guest.f.at(sq('e', 4))->chessPieceID, pawn.chessPieceID);
    EXPECT_FALSE(pawn.view()->onlineQueueLine().isVisible());
    // The host orders the execution; the other device dequeues the executed move.
    EXPECT_EQ(g.sentBy("host", '2'), 1);
    EXPECT_EQ(g.sentBy("guest", '2'), 0);
    EXPECT_EQ(g.sentBy("guest", '5'), 1);
    EXPECT_EQ(g.sentBy("host", '5'), 0);
    g.expectSame();
    g.expectNothingPending();
    EXPECT_TRUE(g.host.f.app.movequeue.queue().empty());
}

TEST(PieceOnline, TwoBoardsFedTheSameMessagesStayIdentical) {
    OnlineGame g;
    g.host.f.drag(sq('e', 2), sq('e', 4));
    g.guest.f.drag(sq('d', 7), sq('d', 5));
    g.deliver();
    g.expectSame();
    g.run(1000);
    // Black's queen waits behind its own pawn; white's pawn will clear the way by taking it.
    g.guest.f.drag(sq('d', 8), sq('d', 5));
    g.deliver();
    ASSERT_TRUE(g.guest.at(sq('d', 8)).moveQueued);
    g.expectSame();
    g.run(4200);
    g.host.f.drag(sq('e', 4), sq('d', 5));
    g.guest.f.drag(sq('g', 8), sq('f', 6));
    g.deliver();
    g.expectSame();
    EXPECT_EQ(typeAt(g.host, sq('d', 5)), PieceType::Queen);
    EXPECT_EQ(typeAt(g.guest, sq('d', 5)), PieceType::Queen);
    EXPECT_EQ(typeAt(g.host, sq('f', 6)), PieceType::Knight);

    // Two queued moves of cooling pieces, the second brought to the front.
    g.run(1000);
    g.guest.f.drag(sq('d', 5), sq('d', 2));
    g.guest.f.drag(sq('f', 6), sq('g', 4));
    g.deliver();
    ChessPiece& knight = g.guest.at(sq('f', 6));
    ASSERT_TRUE(knight.moveQueued);
    knight.queueMoveToFront(*knight.moveQueued);
    g.deliver();
    EXPECT_EQ(g.guest.f.app.movequeue.queue().front(), &knight);
    g.expectSame();
    g.guest.at(sq('d', 5)).dequeueMove();
    g.deliver();
    g.expectSame();
    g.run(5000);
    g.deliver();
    g.expectSame();
    EXPECT_EQ(typeAt(g.host, sq('g', 4)), PieceType::Knight);
    EXPECT_EQ(typeAt(g.host, sq('d', 5)), PieceType::Queen);
    g.expectNothingPending();
}

TEST(PieceOnline, AnExecuteRefusedOnArrivalLeavesNoPieceBlocked) {
    OnlineGame g;
    // Both are legal when the host orders them; the first one takes the square.
    g.host.f.drag(sq('g', 1), sq('f', 3));
    g.host.f.drag(sq('f', 2), sq('f', 3));
    g.deliver();
    EXPECT_EQ(g.sentBy("host", '2'), 2);
    ChessPiece& pawn = g.host.at(sq('f', 2));
    EXPECT_EQ(typeAt(g.host, sq('f', 3)), PieceType::Knight);
    EXPECT_TRUE(pawn.moveQueued);
    g.expectSame();
    g.expectNothingPending();

    // The knight moves on; the host then orders the waiting pawn again.
    g.run(5100);
    g.host.f.drag(sq('f', 3), sq('g', 5));
    g.deliver();
    EXPECT_EQ(g.host.f.at(sq('f', 3)), &pawn);
    EXPECT_EQ(typeAt(g.guest, sq('f', 3)), PieceType::Pawn);
    g.expectSame();
    g.expectNothingPending();
}

TEST(PieceOnline, ARequestThatCrossesAnExecutionLeavesNoPieceBlocked) {
    OnlineGame g;
    ChessPiece& knight = g.guest.at(sq('g', 8));
    g.guest.f.drag(sq('g', 8), sq('f', 6));
    ASSERT_TRUE(g.room.deliverOne());  // the queue message; the host orders the execution
    ASSERT_EQ(g.room.waiting(), 1u);
    // A new request leaves before the execution arrives; it names the square the knight leaves.
    g.guest.f.drag(sq('g', 8), sq('h', 6));
    ASSERT_EQ(g.room.waiting(), 2u);
    g.deliver();
    EXPECT_EQ(g.guest.f.at(sq('f', 6)), &knight);
    EXPECT_FALSE(knight.moveQueued);
    g.expectSame();
    g.expectNothingPending();

    g.run(5100);
    g.guest.f.drag(sq('f', 6), sq('g', 4));
    g.deliver();
    EXPECT_EQ(g.guest.f.at(sq('g', 4)), &knight);
    g.expectSame();
    g.expectNothingPending();
}

// Messages no honest device sends: each is refused on both devices, changes neither board and
// leaves the host's count of executes in flight as it was.
TEST(PieceOnline, ForgedOrImpossibleMoveMessagesAreRefusedOnBothDevices) {
    OnlineGame g;
    // A white pawn that has moved and waits, cooling, with its next move queued.
    g.host.f.drag(sq('e', 2), sq('e', 4));
    g.deliver();
    g.run(1000);
    g.host.f.drag(sq('e', 4), sq('e', 5));
    g.deliver();
    ChessPiece& pawn = g.host.at(sq('e', 4));
    ASSERT_TRUE(pawn.moveQueued);
    const int pawnId = pawn.chessPieceID;
    const int knightId = g.guest.at(sq('g', 8)).chessPieceID;
    auto& host = *g.host.f.app.multiplayerModule;
    auto& guest = *g.guest.f.app.multiplayerModule;
    auto text = [](char kind, Square from, std::optional<Square> to, int id) {
        return online::MultiplayerModule::moveMessage(kind, from, to, id);
    };

    struct Case {
        const char* what;
        online::MultiplayerModule* from;
        std::string message;
        bool counted;  // an execute the host has counted as in flight
    };
    const Case cases[] = {
        {"player 2 drops the host's waiting move", &guest,
         text('5', sq('e', 4), std::nullopt, pawnId), false},
        {"the host executes a move nobody queued", &host,
         text('2', sq('g', 8), sq('f', 6), knightId), true},
        {"a queue to a square off the board", &guest, text('3', sq('g', 8), Square{0, 9}, knightId),
         false},
        {"a queue onto the piece's own square", &guest, text('3', sq('g', 8), sq('g', 8), knightId),
         false},
        {"an execute that is no move message", &host, "2e4e5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = OnlineGame::state(g.host);
        if (c.counted) ++host.numberOfMovesNeedingToBeExecuted;
        c.from->send(c.message);
        g.deliver();
        EXPECT_EQ(OnlineGame::state(g.host), before);
        EXPECT_EQ(OnlineGame::state(g.guest), before);
        EXPECT_EQ(host.numberOfMovesNeedingToBeExecuted, 0);
    }
    // Nothing was left blocked: the pawn's own move still runs once it has cooled.
    g.run(4200);
    g.deliver();
    EXPECT_EQ(g.host.f.at(sq('e', 5)), &pawn);
    g.expectSame();
    g.expectNothingPending();
}

TEST(PieceOnline, StartUpConnectsThePiecesToTheMultiplayerModule) {
    testing::AppFixture a;
    a.start();
    App& app = a.app;
    ASSERT_TRUE(app.multiplayerModule);
    // The pieces' sender is the module: it reads this device's number from the match facts.
    ASSERT_TRUE(app.pieceServices.online.installed());
    app.multiplayerModule->STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER = 2;
    EXPECT_EQ(app.pieceServices.online.thisDevicePlayerNumber(), 2);
    EXPECT_TRUE(app.multiplayerModule->peerMoveHandlers.queueMoveFromOnline);
    EXPECT_TRUE(app.multiplayerModule->checkIfAnyQueuedMovesCanExecute);
}

}  // namespace
}  // namespace tarvenon::game

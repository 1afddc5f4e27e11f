// The online ready screen on both devices of a pairing: its preview from each device's side,
// the ready strip, and player 1's start message, sent once.

#include "scenes/readyscreen.h"

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "support/onlinefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::online {
namespace {

using testing::OnlineDevice;
using testing::OnlinePair;

scenes::ReadyScreen* screenOf(OnlineDevice& d) {
    return dynamic_cast<scenes::ReadyScreen*>(
        d.app.platform->composer.getScene(ui::kReadyScreenScene));
}

// Paired, and the found-opponent countdown over: both devices on the ready screen.
struct Ready : OnlinePair {
    explicit Ready(int seed) {
        a.module().random.seed(static_cast<unsigned>(seed));
        for (OnlineDevice* d : {&a, &b}) {
            d->module().backend.startQuickMatch();
            frames(5);
        }
        runFor(2100);
    }
    int sent(OnlineDevice& d, const std::string& text) {
        return d.fixture.consoleCount("PEER RECEIVED UPDATE: " + text);
    }
};

TEST(ReadyScreen, EachDeviceSeesItsOwnPiecesAtTheBottom) {
    for (int seed : {1, 2, 3, 4, 5}) {
        Ready g(seed);
        for (OnlineDevice* d : {&g.a, &g.b}) {
            auto* s = screenOf(*d);
            ASSERT_NE(s, nullptr);
            const bool white =
                (d->facts().THIS_DEVICE_PLAYER_NUMBER == 1) == d->facts().P1_IS_WHITE;
            // The first piece in reading order is black's rook.
            auto rook = testing::findByName(s->preview(), "previewPiece");
            EXPECT_EQ(rook.y() < 0, white) << "seed " << seed;
            EXPECT_EQ(d->app.gameModel.mode, game::gamemode::online);
            EXPECT_DOUBLE_EQ(d->app.gameModel.coolDownTime, 5);
            EXPECT_EQ(s->countdownText().text(), "10");
        }
    }
}

TEST(ReadyScreen, WithoutATapPlayer1StartsAtZeroAndOnlyOnce) {
    Ready g(1);
    g.runFor(9500);
    EXPECT_EQ(g.sent(g.a, "10"), 0);
    EXPECT_EQ(screenOf(g.a)->countdownText().text(), "1");
    g.runFor(1000);
    // Player 2's own ready came at its zero too; the start came once.
    EXPECT_EQ(g.sent(g.a, "12"), 1);
    EXPECT_EQ(g.sent(g.a, "11"), 0);
    EXPECT_EQ(g.sent(g.a, "10"), 1);
    g.runFor(1000);
    for (OnlineDevice* d : {&g.a, &g.b})
        EXPECT_EQ(d->app.platform->composer.currentSceneName(), ui::kGameScene);
    g.runFor(3000);
    EXPECT_EQ(g.sent(g.b, "10"), 1);
}

TEST(ReadyScreen, TheStripSendsOneReadyAndWaits) {
    Ready g(1);
    g.runFor(1800);
    auto* s = screenOf(g.b);
    g.tap(g.b, testing::centreOf(s->strip()));
    g.tap(g.b, testing::centreOf(s->strip()));
    g.runFor(200);
    EXPECT_EQ(testing::findByName(s->view(), "ready").text(), "waiting for opponent...");
    EXPECT_EQ(g.sent(g.b, "12"), 1);
    EXPECT_EQ(g.a.facts().PLAYERS_READY, (std::array<bool, 2>{false, true}));
    // Player 1 alone not ready yet: no start until its zero.
    g.runFor(3000);
    EXPECT_EQ(g.sent(g.a, "10"), 0);
    g.tap(g.a, testing::centreOf(screenOf(g.a)->strip()));
    g.runFor(1100);
    EXPECT_EQ(g.sent(g.a, "10"), 1);
    g.runFor(8000);
    EXPECT_EQ(g.sent(g.a, "10"), 1);
    EXPECT_EQ(g.sent(g.a, "12"), 1);
}

}  // namespace
}  // namespace tarvenon::online

// A match whose connection, server or opponent goes away: both players are told in plain
// words and land on the menu's online page within a bounded time, the board gone. A match
// that ended with a king taken leads, through "Play Again!", to a new search that sends
// nothing into the finished match's room.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/matchprotocol.h"
#include "scenes/menu.h"
#include "support/matchfixture.h"
#include "support/positions.h"
#include "ui/scenenames.h"

namespace tarvenon::online {
namespace {

using testing::gameOf;
using testing::Match;
using testing::OnlineDevice;
using testing::sq;

// The titles of the system alerts on show.
std::vector<std::string> alertTitles(OnlineDevice& d) {
    std::vector<std::string> titles;
    for (auto alert : d.app.alertPopup->openAlerts())
        titles.push_back(testing::findByName(alert, "title").text());
    return titles;
}

bool told(OnlineDevice& d, const std::string& title) {
    const auto titles = alertTitles(d);
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// Out of the match: on the menu's online page, no game left, nothing online going on.
void expectOnOnlinePage(OnlineDevice& d) {
    auto& composer = d.app.platform->composer;
    EXPECT_EQ(composer.currentSceneName(), ui::kMenuScene);
    EXPECT_EQ(composer.getScene(ui::kGameScene), nullptr);
    EXPECT_EQ(d.app.currentScreen, ui::MenuPage::online);
    auto* menu = dynamic_cast<scenes::MenuScene*>(composer.getScene(ui::kMenuScene));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pageTitle().text(), "Online Mode");
    EXPECT_TRUE(menu->quickMatchButton().view().isVisible());
    EXPECT_FALSE(d.module().inMatch());
    EXPECT_EQ(d.module().uiState, "");
    EXPECT_EQ(d.app.chessboard.livePieceCount(), 0u);
}

// Frames on one device alone, the other left unpumped, until `done` holds (real time bound).
bool framesOf(OnlineDevice& d, const std::function<bool()>& done,
              std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    return testing::waitUntil(
        done,
        [&] {
            d.app.platform->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        deadline);
}

// Frames on both devices, with real time for the server between them, until `done` holds:
// what the server does for a closed connection takes longer on a loaded machine.
bool framesOfBoth(Match& g, const std::function<bool()>& done) {
    return testing::waitUntil(
        done,
        [&] {
            g.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(20));
}

TEST(MatchEnds, AServerKilledMidMatchTellsBothPlayersAndEndsTheMatch) {
    Match g;
    g.startGame();
    g.move(g.white(), sq('e', 2), sq('e', 4));
    g.frames(4);
    ASSERT_TRUE(g.white().app.chessboard.board.at(sq('e', 4)));

    g.server.kill9();
    // Half a second of play, and both know.
    ASSERT_TRUE(framesOfBoth(
        g, [&] { return told(g.a, "Connection lost") && told(g.b, "Connection lost"); }));
    g.runFor(500);
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_TRUE(d->fixture.consoleHas("Room connection lost"));
        EXPECT_EQ(d->module().backend.state, online::RoomState::offline);
        expectOnOnlinePage(*d);
    }
}

TEST(MatchEnds, AnOpponentWhoQuitsIsReportedAndTheMatchEnds) {
    Match g;
    g.startGame();
    OnlineDevice& quitter = g.b;
    g.tap(quitter, testing::centreOf(gameOf(quitter)->exitButton().view()));
    g.runFor(600);
    g.tap(quitter,
          testing::centreOf(testing::shownText(quitter.app.platform->stage.root(), "Quit")));
    ASSERT_TRUE(framesOfBoth(
        g, [&] { return told(g.a, "Opponent left") && !quitter.app.roomClient->isConnected(); }));
    g.runFor(500);
    auto alerts = g.a.app.alertPopup->openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(
        testing::findByName(alerts[0], "body").text().rfind("Your opponent left the game.", 0), 0u);
    expectOnOnlinePage(g.a);
    // Left alone in its room, the device would be paired with whoever came next: it is out.
    EXPECT_FALSE(g.a.app.roomClient->isConnected());
    // The one who quit chose to: no alert, back on the menu, out of the room.
    EXPECT_TRUE(alertTitles(quitter).empty());
    EXPECT_EQ(quitter.app.platform->composer.currentSceneName(), ui::kMenuScene);
    EXPECT_FALSE(quitter.app.roomClient->isConnected());
    EXPECT_FALSE(quitter.module().inMatch());
}

TEST(MatchEnds, AnOpponentStoppedPastThePingTimeOutIsReportedToBoth) {
    Match g({.args = {"--ws-idle-seconds", "2"}});
    g.startGame();
    OnlineDevice& stopped = g.b;
    // The stopped device neither reads its socket nor answers the server's pings; the server
    // closes it after its time-out and tells the other member.
    ASSERT_TRUE(framesOf(g.a, [&] { return told(g.a, "Opponent left"); }));
    g.a.app.platform->runFor(500);
    expectOnOnlinePage(g.a);
    // Going on, the stopped device finds its connection gone.
    ASSERT_TRUE(framesOf(
        stopped, [&] { return told(stopped, "Connection lost"); }, std::chrono::seconds(5)));
    stopped.app.platform->runFor(500);
    expectOnOnlinePage(stopped);
}

TEST(MatchEnds, PlayAgainAfterAMatchSendsNothingIntoItsRoom) {
    Match g;
    g.startGame();
    // The shortest way to a king: the black f-pawn steps aside, the white queen walks in.
    g.move(g.white(), sq('e', 2), sq('e', 4));
    g.move(g.black(), sq('f', 7), sq('f', 6));
    g.frames(4);
    g.move(g.white(), sq('d', 1), sq('h', 5));
    g.runFor(5200);
    g.move(g.white(), sq('h', 5), sq('e', 8));
    ASSERT_TRUE(
        g.framesUntil([&] { return g.a.app.chessboard.gameOver && g.b.app.chessboard.gameOver; }));
    g.runFor(2500);  // the result popup
    const std::string room = g.a.app.roomClient->roomId();
    ASSERT_FALSE(room.empty());
    const long heardByB = g.b.app.roomClient->textsReceived();
    const int movesOnB = g.b.fixture.consoleCount("PEER RECEIVED UPDATE: ");

    g.tap(g.a,
          testing::centreOf(testing::shownText(g.a.app.platform->stage.root(), " Play\nAgain!")));
    g.runFor(3000);
    // A new search, from the menu's online page.
    EXPECT_EQ(g.a.app.platform->composer.currentSceneName(), ui::kMenuScene);
    EXPECT_EQ(g.a.app.currentScreen, ui::MenuPage::online);
    EXPECT_EQ(gameOf(g.a), nullptr);
    EXPECT_EQ(g.a.module().uiState, "quickMatchSearching");
    EXPECT_EQ(g.a.module().title().text(), "Searching...");
    EXPECT_TRUE(g.a.app.roomClient->isConnected());
    EXPECT_FALSE(g.a.app.roomClient->roomId().empty());
    EXPECT_NE(g.a.app.roomClient->roomId(), room);
    // The opponent, still on its result popup in the old room, heard nothing more.
    EXPECT_EQ(g.b.app.roomClient->textsReceived(), heardByB);
    EXPECT_EQ(g.b.fixture.consoleCount("PEER RECEIVED UPDATE: "), movesOnB);
    EXPECT_NE(gameOf(g.b), nullptr);
    EXPECT_TRUE(alertTitles(g.b).empty());
}

}  // namespace
}  // namespace tarvenon::online

// The quick-match panel above every scene: its setup view writes the search's room
// properties, a search can be cancelled, minimised to a bar and expanded, and a pairing
// brings the found-opponent countdown on both devices.

#include <gtest/gtest.h>

#include "online/matchprotocol.h"
#include "support/onlinefixture.h"

namespace tarvenon::online {
namespace {

using testing::OnlineDevice;
using testing::OnlinePair;
using testing::shownText;

struct Panel : OnlinePair {
    Panel() = default;
    explicit Panel(testing::ServerProcess::Options o) : OnlinePair(std::move(o)) {}
    bool press(OnlineDevice& d, const std::string& label) {
        auto t = shownText(d.module().panel(), label);
        EXPECT_TRUE(t.isValid()) << "no " << label;
        if (!t) return false;
        tap(d, testing::centreOf(t));
        return true;
    }
    std::string title(OnlineDevice& d) { return d.module().title().text(); }
};

TEST(QuickMatchPanel, SpeedChoiceGivesTheSearchItsProperties) {
    struct Case {
        const char* press;
        nlohmann::json props;
    };
    const Case cases[] = {
        {"5", {{"numPlayers", 2}, {"rated", true}, {"speed", 2}}},
        {"Any", {{"numPlayers", 2}, {"rated", true}}},
        {"1", {{"numPlayers", 2}, {"rated", true}, {"speed", 2}}},  // disabled
        {"15", {{"numPlayers", 2}, {"rated", true}, {"speed", 2}}},
    };
    for (const auto& c : cases) {
        Panel g;
        auto& m = g.a.module();
        m.showQuickMatchUI();
        g.runFor(300);
        EXPECT_EQ(m.uiState, "quickMatchSetup");
        EXPECT_TRUE(m.panel().isShownOnStage());
        g.press(g.a, c.press);
        g.press(g.a, "Start Search");
        EXPECT_EQ(m.backend.quickMatchProperties, c.props) << c.press;
        EXPECT_EQ(m.uiState, "quickMatchSearching");
        EXPECT_EQ(g.title(g.a), "Searching...");
    }
}

TEST(QuickMatchPanel, CancelLeadsBackToTheSetupThenCloses) {
    Panel g;
    auto& m = g.a.module();
    m.showQuickMatchUI();
    g.runFor(300);
    g.press(g.a, "Start Search");
    g.runFor(600);
    EXPECT_EQ(m.backend.state, online::RoomState::online);
    g.press(g.a, "Cancel");
    g.runFor(600);
    EXPECT_EQ(m.uiState, "quickMatchSetup");
    EXPECT_EQ(g.title(g.a), "Quick Match");
    EXPECT_EQ(m.backend.state, online::RoomState::offline);
    g.press(g.a, "Cancel");
    EXPECT_EQ(m.uiState, "");
    EXPECT_FALSE(m.panel().isShownOnStage());
}

TEST(QuickMatchPanel, MinimisedSearchShrinksTheScreenUntilExpanded) {
    Panel g;
    auto& m = g.a.module();
    const double screenB = g.a.app.screenB;
    m.showQuickMatchUI();
    g.runFor(300);
    g.press(g.a, "Start Search");
    g.runFor(600);
    // The turning spinner stands above Cancel and Minimize (its ring inside its square, which
    // the buttons may touch), all on the search card.
    const auto spinner = testing::findByName(m.panel(), "LoadingIcon");
    const double ringBottom =
        spinner.localToContent(0, 0).y + spinner.child(0).height() * spinner.yScale() / 2;
    const auto card = m.card().contentBounds();
    for (const char* label : {"Cancel", "Minimize"}) {
        const auto face =
            platform::Button(shownText(m.panel(), label).parent()).face().contentBounds();
        EXPECT_GE(face.yMin, ringBottom - 4) << label;
        EXPECT_LE(face.yMax, card.yMax + 1e-6) << label;
    }
    g.press(g.a, "Minimize");
    EXPECT_EQ(m.uiState, "quickMatchMinimized");
    EXPECT_EQ(g.title(g.a), "Search minimized. Tap to expand.");
    EXPECT_NEAR(g.a.app.screenB, screenB - m.minimisedBarHeight(), 1e-9);
    // The bar is still sliding into place: a tap on it does nothing.
    g.tap(g.a, testing::centreOf(m.card()));
    EXPECT_EQ(m.uiState, "quickMatchMinimized");
    g.runFor(600);
    const auto bar = m.card().contentBounds();
    EXPECT_NEAR(bar.yMax, screenB, 1);
    g.tap(g.a, testing::centreOf(m.card()));
    EXPECT_EQ(m.uiState, "quickMatchSearching");
    EXPECT_DOUBLE_EQ(g.a.app.screenB, screenB);

    // The menu's Quick Match during a minimised search expands it.
    g.press(g.a, "Minimize");
    g.runFor(600);
    m.showQuickMatchUI();
    EXPECT_EQ(m.uiState, "quickMatchSearching");
    EXPECT_EQ(g.title(g.a), "Searching...");
}

TEST(QuickMatchPanel, APairingCountsDownOnBothDevices) {
    Panel g;
    for (OnlineDevice* d : {&g.a, &g.b}) {
        d->module().showQuickMatchUI();
        g.runFor(300);
        g.press(*d, "Start Search");
        g.runFor(300);
    }
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_EQ(g.title(*d), "Oppenent found!\nBegin in:");
        EXPECT_EQ(d->module().countdownText().text(), "2");
    }
    EXPECT_EQ(g.a.module().opponentText().text(), "bob");
    EXPECT_EQ(g.b.module().opponentText().text(), "alice");
    g.runFor(1000);
    EXPECT_EQ(g.a.module().countdownText().text(), "1");
    g.runFor(1000);
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->module().uiState, "");
        EXPECT_FALSE(d->module().panel().isShownOnStage());
    }
    // Opened again, the panel shows its setup.
    g.a.module().showQuickMatchUI();
    EXPECT_EQ(g.title(g.a), "Quick Match");
    EXPECT_FALSE(g.a.module().countdownText().isShownOnStage());
}

TEST(QuickMatchPanel, ASearchStartedWithoutTheServerFindsAMatchOnceItIsBack) {
    // The server comes back on the port it left, as a restarted one does.
    Panel g({.args = {"--listen", "127.0.0.1:" + std::to_string(testing::freeLoopbackPort())}});
    g.server.stop();
    auto& m = g.a.module();
    m.showQuickMatchUI();
    g.runFor(300);
    g.press(g.a, "Start Search");
    auto shown = [&](const std::string& text) { return shownText(m.panel(), text).isValid(); };
    ASSERT_TRUE(g.framesUntil([&] { return shown("No connection. Retrying in 1 s..."); }));
    g.runFor(3500);
    EXPECT_TRUE(shown("No connection. Retrying in 4 s..."));
    EXPECT_EQ(m.uiState, "quickMatchSearching");

    g.server.start();
    // At the latest after the wait under way (4 s, then 8 s), the search is in a room.
    ASSERT_TRUE(g.framesUntil([&] { return !g.a.app.roomClient->roomId().empty(); }, 60 * 14));
    EXPECT_TRUE(shown("Done! In room " + g.a.app.roomClient->roomId() + "."));
    g.b.module().showQuickMatchUI();
    g.runFor(300);
    g.press(g.b, "Start Search");
    g.runFor(300);
    for (OnlineDevice* d : {&g.a, &g.b}) EXPECT_EQ(g.title(*d), "Oppenent found!\nBegin in:");
}

}  // namespace
}  // namespace tarvenon::online

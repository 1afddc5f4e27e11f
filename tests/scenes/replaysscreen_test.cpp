/*
 * Saves short replay logs, opens the replay list as a modal overlay above the menu and checks what
 * it lists and what its buttons do. ListFixture carries the flow: save() fills the store, open()
 * shows the overlay and waits for it, and rows() and tapLabel() read and press what is on screen.
 * Saves come before open(), so the list is built from a filled store. Watching a replay leads
 * through the restart scene into the viewer, while an entry that cannot be read raises an alert
 * and leaves the list open.
 */
#include "scenes/replaysscreen.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "replay/logbuilders.h"
#include "scenes/menu.h"
#include "scenes/replay.h"
#include "scenes/restart.h"
#include "support/menufixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

// A short game: a pawn moves at tick 60 and the game ends at tick 120.
nlohmann::json logJson(int pawnFile = 5) {
    game::ReplayLog log;
    // The pawn's file is the one thing that differs between logs, so a test can tell from the
    // loaded pieces which save it got: file 4 starts on {4, 7} and moves to {4, 5}.
    auto pawn = testing::record("p", 1, {pawnFile, 7}, 0);
    testing::addMove(*pawn, {pawnFile, 5}, 60);
    log.pieces = {pawn, testing::record("k", 2, {5, 1}, 0)};
    log.endTime = 120;
    log.gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log.moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}, {"e2-e4", 60}});
    return game::replayLogToJson(log);
}

// The shown text with exactly this content, or an inert handle.
platform::DisplayObject findText(platform::DisplayObject root, const std::string& text) {
    if (root.kind() == platform::Kind::text && root.text() == text && root.isShownOnStage())
        return root;
    // Children are searched from last to first, so of two equal texts the one drawn in front is
    // found.
    for (int i = root.numChildren() - 1; i >= 0; --i)
        if (auto found = findText(root.child(i), text)) return found;
    return {};
}

struct ListFixture : testing::MenuFixture {
    explicit ListFixture(platform::HeadlessOptions options = {})
        : testing::MenuFixture({.headless = std::move(options)}) {}
    void save(const std::string& name, int pawnFile = 5) {
        auto json = logJson(pawnFile);
        // A fatal assertion in a helper returns from the helper only; the calling test runs on
        // with the failure recorded.
        ASSERT_TRUE(f.app.logSave->saveLog(json, name));
    }
    ReplaysScreenScene& open() {
        f.app.analytics->showOverlayTracked(ui::kReplaysScreenScene,
                                            {.effect = platform::Effect::slideUp,
                                             .time = 400,
                                             .params = std::make_shared<platform::Params>(),
                                             .isModal = true});
        // 450 ms outlasts the 400 ms slide, so callers find the list at rest and can tap by
        // position.
        f.p.runFor(450);
        auto* s = dynamic_cast<ReplaysScreenScene*>(f.p.composer.getScene(ui::kReplaysScreenScene));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // The texts of the listed rows: number and title of each.
    std::vector<std::pair<std::string, std::string>> rows(ReplaysScreenScene& s) {
        std::vector<std::pair<std::string, std::string>> out;
        // This relies on the order in which a row is built: child 0 is the number and child 1 the
        // title.
        for (auto row : testing::findAllByName(s.list().content(), "replayRow"))
            out.emplace_back(row.child(0).text(), row.child(1).text());
        return out;
    }
    bool tapLabel(const std::string& label) {
        auto t = findText(f.p.stage.root(), label);
        EXPECT_TRUE(t.isValid()) << "no label " << label;
        // The result lets the caller stop: ASSERT_TRUE(tapLabel(...)) ends the test, which the
        // EXPECT above cannot do.
        if (!t) return false;
        f.tapObject(t);
        return true;
    }
};

TEST(ReplaysScreen, AnEmptyStoreShowsOnlyItsNoticeAndBackSlidesTheListAway) {
    ListFixture m;
    auto& s = m.open();
    EXPECT_EQ(s.title().text(), "Your Replays");
    EXPECT_TRUE(findText(s.list().content(), "No saved replays.").isValid());
    EXPECT_TRUE(m.rows(s).empty());
    EXPECT_TRUE(s.watchButtons().empty());
    // Modal: the menu's Start button under the list takes no press.
    m.f.tapObject(
        dynamic_cast<MenuScene*>(m.f.p.composer.getScene(ui::kMenuScene))->startButton().face());
    m.f.p.runFor(600);
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::main);
    const auto back = s.backButton().face().contentBounds();
    EXPECT_NEAR(back.yMax, m.f.app.screenB, 1e-6);
    EXPECT_NEAR(back.xMax - back.xMin, m.f.app.screenAW, 1e-6);
    m.f.tapObject(s.backButton().face());
    // One frame after the tap the slide has only begun, so the overlay must still be registered;
    // its name is cleared once the slide is over.
    m.f.p.frames(1);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kReplaysScreenScene);  // sliding down
    m.f.p.runFor(450);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");
}

TEST(ReplaysScreen, ListsTheFirstHundredInSavingOrder) {
    ListFixture m;
    m.save("");
    // With the unnamed save above this makes 150 entries, so the limit of 100 is really exceeded
    // and entries 101 to 150 must be missing.
    for (int i = 2; i <= 150; ++i) m.save("Game " + std::to_string(i));
    auto& s = m.open();
    const auto rows = m.rows(s);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"1", ""}));  // saved without a name
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"2", "Game 2"}));
    EXPECT_EQ(rows[99], (std::pair<std::string, std::string>{"100", "Game 100"}));
    EXPECT_EQ(s.watchButtons().size(), 100u);
    EXPECT_FALSE(findText(s.list().content(), "No saved replays.").isValid());
    // Rows are 30 apart and the list scrolls over 30 x 100 + 10.
    auto all = testing::findAllByName(s.list().content(), "replayRow");
    EXPECT_DOUBLE_EQ(all[1].y() - all[0].y(), 30);
    const double height = s.list().view().height();
    // A target far beyond the end is clamped to the last scroll position. For a list 400 high that
    // is 400 - 3010 = -2610.
    s.list().scrollToY(-1e9);
    EXPECT_NEAR(s.list().contentY(), height - (30 * 100 + 10), 1e-6);
}

TEST(ReplaysScreen, WatchOpensTheViewerOnACopyOfTheSavedReplay) {
    ListFixture m;
    m.save("First", 1);
    m.save("Second", 4);
    auto& s = m.open();
    ASSERT_EQ(s.watchButtons().size(), 2u);
    // Index 1 is the second row, "Second", saved with the pawn on file 4.
    m.f.tapObject(s.watchButtons()[1].face());
    m.f.p.frames(2);
    EXPECT_EQ(m.f.p.composer.currentSceneName(), ui::kRestartScene);
    EXPECT_TRUE(findText(m.f.p.stage.root(), "Loading log...").isValid());
    m.f.p.runFor(400);
    ASSERT_EQ(m.f.p.composer.currentSceneName(), ui::kReplayScene);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");
    auto* viewer = dynamic_cast<ReplayScene*>(m.f.p.composer.getScene(ui::kReplayScene));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->log());
    EXPECT_EQ(viewer->log()->title, "Second");
    EXPECT_TRUE(viewer->errorMessage().empty());
    // The first entry of moves is the starting square, so {4, 7} proves that the second log was
    // loaded; the first would give {1, 7}.
    EXPECT_EQ(viewer->log()->pieces[0]->moves[0].square, (game::Square{4, 7}));
    // getLogSnapshot counts from 1 while the vector of getAllLogs counts from 0, so 2 here and [1]
    // below mean the same entry.
    const auto stored = m.f.app.logSave->getLogSnapshot(2);

    // Saved again from the viewer: a new entry, the listed one untouched.
    m.f.p.runFor(1200);
    m.f.tapObject(viewer->exportButton().labelObject());
    m.f.p.runFor(600);
    ASSERT_TRUE(m.tapLabel("Save"));
    m.f.p.runFor(600);
    ASSERT_TRUE(m.tapLabel("Save to Device"));
    m.f.p.runFor(600);
    ASSERT_EQ(m.f.app.logSave->count(), 3u);
    EXPECT_EQ(m.f.app.logSave->getLogSnapshot(2), stored);
    EXPECT_EQ(m.f.app.logSave->getAllLogs()[1], "Second");
    // Saving gave the viewer's log another title. The stored entry kept its own, so the two do not
    // share one object.
    EXPECT_NE(viewer->log()->title, "Second");
}

TEST(ReplaysScreen, AnUnreadableEntryIsListedAndRefusedWithoutLosingAnything) {
    const std::pair<const char*, const char*> cases[] = {
        {"{not json", "This saved replay cannot be read."},
        {R"({"title": "Half"})", "Malformed replay log"},
    };
    for (auto [text, message] : cases) {
        SCOPED_TRACE(text);
        testing::TempFolder docs;
        // Each entry is a string that holds a log as JSON text. A broken entry therefore leaves
        // the file around it valid, and the store can load and count both.
        nlohmann::json file = {{"localLogs", {text, logJson().dump()}}};
        {
            // The inner scope ends the writing app before the second one starts on the same
            // folder, so the entries can reach the list only through the file.
            platform::HeadlessOptions o;
            o.documents = docs.path();
            AppFixture writer(o);
            ASSERT_FALSE(writer.p.files.saveJson(data::LogSave::kFile, file).isError);
        }
        platform::HeadlessOptions o;
        o.documents = docs.path();
        ListFixture m(o);
        ASSERT_EQ(m.f.app.logSave->count(), 2u);
        auto& s = m.open();
        ASSERT_EQ(s.watchButtons().size(), 2u);
        m.f.tapObject(s.watchButtons()[0].face());
        m.f.p.runFor(400);
        EXPECT_EQ(m.f.p.composer.overlayName(), ui::kReplaysScreenScene);
        auto alerts = m.f.app.alertPopup->openAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(testing::findByName(alerts[0], "title").text(), "Replay cannot be opened");
        EXPECT_NE(testing::findByName(alerts[0], "body").text().find(message), std::string::npos);
        // The alert is taken off the stage first, so that it does not stand in the way of the tap
        // on the second row.
        alerts[0].removeSelf();
        // The file keeps both entries, and the good one still opens.
        EXPECT_EQ(m.f.app.logSave->count(), 2u);
        m.f.tapObject(s.watchButtons()[1].face());
        m.f.p.runFor(400);
        EXPECT_EQ(m.f.p.composer.currentSceneName(), ui::kReplayScene);
    }
}

}  // namespace
}  // namespace tarvenon::scenes

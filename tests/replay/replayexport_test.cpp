/*
 * Tests what leaves the replay viewer: the board at a given tick, a sandbox game started from it,
 * and a log saved under a name. The tests share one short log, open it in the replay scene with
 * the clock stopped, and then work the popups by their labels, with waits between the taps for the
 * overlays to change. The log is held by shared pointer, so a title that the scene sets can be
 * read through the test's own pointer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "replay/logbuilders.h"
#include "scenes/popup.h"
#include "scenes/replay.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

// A pawn promotes at tick 200 (the queen appears on its square and moves on at once), a
// rook takes a bishop at tick 300 and moves on at 400; the game ends at 600.
std::shared_ptr<game::ReplayLog> exportLog() {
    auto log = std::make_shared<game::ReplayLog>();
    auto pawn = record("p", 1, {2, 2}, 0, 200);
    auto queen = record("q", 1, {2, 2}, 200, 100000);
    addMove(*queen, {2, 1}, 200);
    auto rook = record("r", 1, {8, 8}, 0, 100000);
    addMove(*rook, {8, 4}, 300, true);
    addMove(*rook, {6, 4}, 400);
    auto bishop = record("b", 2, {8, 4}, 0, 300);
    auto king = record("k", 2, {5, 1}, 0, 100000);
    log->pieces = {pawn, queen, rook, bishop, king};
    log->endTime = 600;
    log->gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log->moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}});
    return log;
}

struct ExportFixture : GameFixture {
    ExportFixture() { scenes::registerReplayScene(app.sceneContext()); }
    scenes::ReplayScene& open(std::shared_ptr<game::ReplayLog> log) {
        auto params = std::make_shared<platform::Params>();
        params->set(scenes::kLogKey, std::move(log));
        app.platform->composer.gotoScene(ui::kReplayScene, {.params = params});
        auto& v =
            *dynamic_cast<scenes::ReplayScene*>(app.platform->composer.getScene(ui::kReplayScene));
        // The opening rewind covers ten ticks a frame, so 600 ticks take about 60 frames and 70
        // leave a margin. The step back then holds the clock at 0, and a time set by a test stays
        // put while popups are open.
        frames(70);
        fixture.tapObject(v.aStepBackButton().labelObject());
        return v;
    }
};

TEST(ReplayExportTest, ThePositionAtATimeHoldsOnlyThePiecesStandingThen) {
    ExportFixture f;
    auto& v = f.open(exportLog());
    auto before = v.positionAt(199);
    // Rows come first and both indexes start at 0: square (2, 2) is [1][1], and the bishop's (8,
    // 4) is [3][7].
    EXPECT_EQ(before[1][1], "wp");
    EXPECT_EQ(before[0][1], "  ");
    EXPECT_EQ(before[3][7], "bb");
    EXPECT_EQ(before[7][7], "wr");
    auto after = v.positionAt(350);
    EXPECT_EQ(after[1][1], "  ");
    EXPECT_EQ(after[0][1], "wq");
    EXPECT_EQ(after[3][7], "wr");  // the captor on the taken bishop's square
    auto end = v.positionAt(600);
    EXPECT_EQ(end[3][7], "  ");  // the bishop stays off after its captor moved on
    EXPECT_EQ(end[3][5], "wr");
    EXPECT_EQ(end[0][4], "bk");
    int pieces = 0;
    // Queen, rook and king are left; a taken or promoted piece that came back would raise the
    // count.
    for (const auto& row : end)
        for (const auto& c : row) pieces += c != "  ";
    EXPECT_EQ(pieces, 3);
}

TEST(ReplayExportTest, ExportToSandboxIsRefusedWhileLockedThenStartsTheGame) {
    ExportFixture f;
    auto& v = f.open(exportLog());
    // The waits below add up to 4.3 s, or 258 ticks, before the game starts. On a running clock
    // the rook would have left (8, 4) at tick 400, so the checks at the end rely on the stopped
    // one.
    v.setReplayTime(350);
    f.frames(1);
    f.fixture.tapObject(v.exportButton().labelObject());
    f.runFor(100);
    EXPECT_EQ(f.overlay(), ui::kPopupListButtonsScene);
    ASSERT_TRUE(f.tapLabel("Export to Sandbox"));
    f.runFor(600);
    EXPECT_TRUE(f.findText("Warning!").isValid());
    // Back returns to the options.
    ASSERT_TRUE(f.tapLabel("Back"));
    f.runFor(600);
    EXPECT_TRUE(f.findText("Export Options").isValid());
    ASSERT_TRUE(f.tapLabel("Export to Sandbox"));
    f.runFor(600);
    // The confirming button differs from the list entry only by its line break, so the two strings
    // are not interchangeable.
    ASSERT_TRUE(f.tapLabel("Export to\nSandbox"));
    f.runFor(600);
    EXPECT_TRUE(f.findText("Sandbox Mode Locked!").isValid());
    ASSERT_TRUE(f.tapLabel("Okay"));
    f.runFor(600);
    EXPECT_EQ(f.overlay(), "");
    EXPECT_EQ(f.current(), ui::kReplayScene);

    // The flag changes while the same scene stays open, so the lock has to be read at each attempt
    // and not once on opening.
    f.setFlag(game::settingskey::sandboxUnlocked, true);
    f.fixture.tapObject(v.exportButton().labelObject());
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Export to Sandbox"));
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Export to\nSandbox"));
    f.runFor(1000);
    ASSERT_EQ(f.current(), ui::kGameScene);
    EXPECT_EQ(f.app.gameModel.mode, game::gamemode::sandbox);
    // The sandbox does not take over the log's cool-down of 5.
    EXPECT_EQ(f.app.gameModel.coolDownTime, 0);
    EXPECT_EQ(f.app.gameModel.controls, (std::array<int, 4>{0, 0, 0, 0}));
    ASSERT_NE(f.piece({8, 4}), nullptr);
    EXPECT_EQ(f.piece({8, 4})->pieceType, game::PieceType::Rook);
    ASSERT_NE(f.piece({2, 1}), nullptr);
    EXPECT_EQ(f.piece({2, 2}), nullptr);
    EXPECT_EQ(f.app.platform->composer.getScene(ui::kReplayScene), nullptr);
}

TEST(ReplayExportTest, SaveStoresTheLogUnderItsDefaultNameAndTitlesIt) {
    ExportFixture f;
    auto log = exportLog();
    auto& v = f.open(log);
    f.fixture.tapObject(v.exportButton().labelObject());
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Save"));
    f.runFor(600);
    EXPECT_TRUE(f.findText("Name?").isValid());
    ASSERT_TRUE(f.tapLabel("Cancel"));
    f.runFor(600);
    EXPECT_TRUE(f.findText("Export Options").isValid());
    ASSERT_TRUE(f.tapLabel("Save"));
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Save to Device"));
    f.runFor(600);
    EXPECT_EQ(f.overlay(), "");
    ASSERT_FALSE(f.app.platform->native.toastHistory().empty());
    EXPECT_EQ(f.app.platform->native.toastHistory().back(), "Log save succeeded");
    ASSERT_TRUE(log->title.has_value());
    // "Log on D/M/YYYY at H:M"
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, end = 0;
    // %n stores how many characters were read and does not add to the result, so five fields are
    // expected; comparing that number with the length rules out trailing text.
    EXPECT_EQ(std::sscanf(log->title->c_str(), "Log on %2d/%2d/%4d at %2d:%2d%n", &day, &month,
                          &year, &hour, &minute, &end),
              5)
        << *log->title;
    EXPECT_EQ(end, static_cast<int>(log->title->size())) << *log->title;
    ASSERT_EQ(f.app.logSave->count(), 1u);
    // Entries are numbered from 1.
    auto stored = f.app.logSave->getLogSnapshot(1);
    ASSERT_TRUE(stored.has_value());
    auto back = game::replayLogFromJson(*stored);
    ASSERT_FALSE(back.isError) << back.message;
    EXPECT_EQ(back.log->title, log->title);
    EXPECT_TRUE(game::sameContent(*back.log, *log));
    EXPECT_EQ(f.current(), ui::kReplayScene);

    // Typing in the field changes the name; equal logs make separate entries and the log on
    // screen takes the last name.
    const std::string first = *log->title;
    for (const char* typed : {" A", " B"}) {
        f.fixture.tapObject(v.exportButton().labelObject());
        f.runFor(600);
        ASSERT_TRUE(f.tapLabel("Save"));
        f.runFor(600);
        f.hb.typeText(typed);
        f.frames(2);
        ASSERT_TRUE(f.tapLabel("Save to Device"));
        f.runFor(600);
    }
    // Both names build on the first title, so the field must start from the default name again and
    // not from the last one typed, which would give " A B" at the end.
    const std::string second = first + " A", third = first + " B";
    EXPECT_EQ(f.app.logSave->getAllLogs(), (std::vector<std::string>{first, second, third}));
    EXPECT_EQ(log->title, third);
}

TEST(ReplayExportTest, AFailedSaveSaysSoAndTheReplayStays) {
    ExportFixture f;
    auto log = exportLog();
    auto& v = f.open(log);
    // Each rename reports an I/O error from here on. The title must therefore be set only after
    // the whole save has succeeded, and no entry may be counted.
    f.app.platform->files.setRenameHook([](const auto&, const auto&, std::error_code& ec) {
        ec = std::make_error_code(std::errc::io_error);
    });
    f.fixture.tapObject(v.exportButton().labelObject());
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Save"));
    f.runFor(600);
    ASSERT_TRUE(f.tapLabel("Save to Device"));
    f.runFor(600);
    EXPECT_EQ(f.app.platform->native.toastHistory().back(), "Log save failed");
    EXPECT_FALSE(log->title.has_value());
    EXPECT_EQ(f.app.logSave->count(), 0u);
    EXPECT_EQ(f.current(), ui::kReplayScene);
}

}  // namespace
}  // namespace tarvenon::testing

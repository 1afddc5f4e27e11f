// Screens drawn at a phone's and a tablet's size through the SDL renderer with the real
// fonts, one test case per screen and window size: nothing runs off the screen or off its
// button, no text or face is covered by a picture or another button, no faces overlap, and
// the texts named below keep clear of their neighbours. Some screens are also drawn after a
// resize of the window, before they open or while they show. Each is saved as a PNG beside
// the test run.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/replaylog.h"
#include "phonelayout.h"
#include "replay/logbuilders.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/credits.h"
#include "scenes/game.h"
#include "scenes/menu.h"
#include "scenes/popup.h"
#include "scenes/replay.h"
#include "scenes/standardlevel.h"
#include "scenes/winclassic.h"
#include "ui/popupparams.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

// The dialog's title lies on its panel, clear of both sides. The title is wrapped at the
// screen's width, so its box is that wide: its lines' own widths count.
void titleOnPanel(Phone& f, const std::string& title) {
    DisplayObject t = f.text(title);
    ASSERT_TRUE(t.isValid()) << title;
    DisplayObject panel = f.named("panel");
    ASSERT_TRUE(panel.isValid());
    const Bounds on = panel.contentBounds();
    for (const Bounds& line : inkLines(t, f.p.display)) {
        EXPECT_GE(line.xMin, on.xMin + 5) << describe(line);
        EXPECT_LE(line.xMax, on.xMax - 5) << describe(line);
    }
}

// A full-screen backdrop covers all the window shows.
void coversTheScreen(Phone& f, DisplayObject backdrop) {
    ASSERT_TRUE(backdrop.isValid());
    const Bounds b = backdrop.contentBounds(), s = f.screen();
    EXPECT_TRUE(inside(s, b)) << describe(b) << " on the screen " << describe(s);
}

void openPopup(App& app, const std::string& title, const std::string& body,
               const std::vector<std::string>& labels) {
    ui::PopupParams popup;
    popup.titleText = title;
    popup.bodyText = body;
    std::optional<ui::PopupButton>* slots[] = {&popup.button1, &popup.button2, &popup.button3};
    for (std::size_t i = 0; i < labels.size() && i < 3; ++i)
        *slots[i] = ui::popupButton(labels[i], {1, 1, 1}, [] {});
    auto params = std::make_shared<platform::Params>();
    params->set(ui::kPopupParamsKey, std::move(popup));
    app.platform->composer.showOverlay(ui::kPopupScene,
                                       {.effect = platform::Effect::none, .params = params});
}

// The four queue switches stand in a row above the move ticker: every label with its switch
// on the screen and off the ticker's strip, which the checks of all screens do not see.
void switchesAboveTheTicker(Phone& f, DisplayObject strip) {
    ASSERT_TRUE(drawn(strip));
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string label = "P" + std::to_string(slot) + " Queues";
        DisplayObject text = f.text(label);
        ASSERT_TRUE(text.isValid()) << label;
        const Bounds group = text.parent().contentBounds();
        EXPECT_TRUE(inside(group, f.screen())) << label << " " << describe(group);
        EXPECT_TRUE(apart(group, strip.contentBounds(), kSlack))
            << label << " " << describe(group) << " on the strip "
            << describe(strip.contentBounds());
    }
}

// A replay of a few moves, shown in the viewer.
void openReplay(Phone& f) {
    auto log = std::make_shared<game::ReplayLog>();
    auto pawn = record("p", 1, {5, 7}, 0, 700);
    addMove(*pawn, {5, 5}, 60);
    auto king = record("k", 2, {5, 1}, 0, 700);
    log->pieces = {pawn, king};
    log->endTime = 600;
    log->gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log->moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}, {"e2-e4", 60}});
    auto params = std::make_shared<platform::Params>();
    params->set(scenes::kLogKey, log);
    f.p.composer.gotoScene(ui::kReplayScene, {.params = params});
    f.p.runFor(1500);
}

void openMenu(Phone& f, double ms) {
    f.app.currentScreen = ui::MenuPage::start;
    f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    f.p.runFor(ms);
}

// A standard game whose white queen stands below the black king, both sides on this device.
void openGame(Phone& f) {
    scenes::registerGameScene(f.app.sceneContext());
    auto& m = f.app.gameModel;
    m.startWithTwoPlayerDefault();
    m.mode = game::gamemode::standard;
    m.controls = {0, 0, -1, -1};
    m.visiblePlayers = {true, true, false, false};
    game::CellCodeGrid cells(8, std::vector<std::string>(8, "  "));
    cells[0][4] = "bk";
    cells[1][4] = "wq";
    cells[7][4] = "wk";
    auto params = std::make_shared<platform::Params>();
    params->set(scenes::kCustomLevelKey, cells);
    f.p.composer.gotoScene(ui::kGameScene, {.params = params});
    f.p.runFor(300);
}

// A sandbox game as the menu starts it, with a white knight selected.
void openSandbox(Phone& f) {
    scenes::registerGameScene(f.app.sceneContext());
    auto& m = f.app.gameModel;
    m.startWithTwoPlayerDefault();
    m.coolDownTime = 0;
    m.visiblePlayers = {true, true, true, true};
    m.controls = {0, 0, 0, 0};
    m.mode = game::gamemode::sandbox;
    f.p.composer.gotoScene(ui::kGameScene);
    f.p.runFor(300);
    auto* g = f.scene<scenes::GameScene>(ui::kGameScene);
    g->selectedByTapping(f.app.chessboard.board.at({2, 8}));
    f.p.runFor(100);
}

scenes::GameScene& gameScene(Phone& f) {
    return *f.scene<scenes::GameScene>(ui::kGameScene);
}

struct Screen {
    const char* name;
    std::function<void(Phone&)> open;
    std::function<void(Phone&)> check = nullptr;
    // Also drawn in a resized window: before it opens, or while it shows.
    std::vector<WindowSize> resized = {};
};

const WindowSize kPhone{375, 667}, kRetina{750, 1334}, kTablet{1024, 768};
// A phone window made wide, and a tablet window made tall.
const WindowSize kWidened{375, 667, 1024, 768}, kHeightened{1024, 768, 375, 667};
const WindowSize kWidenedOpen{375, 667, 1024, 768, true},
    kHeightenedOpen{1024, 768, 375, 667, true};

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"menu_start",
         [](Phone& f) { openMenu(f, 2700); },
         [](Phone& f) {
             // The maker line rests on the bottom edge and ends 4 short of the right edge; the
             // "i" button stands in the top-right corner, 20 in from the side and 25 down.
             auto* menu = f.scene<scenes::MenuScene>(ui::kMenuScene);
             const Bounds line = menu->makerLine().contentBounds(), s = f.screen();
             EXPECT_NEAR(line.yMax, s.yMax, 1) << describe(line) << " on " << describe(s);
             EXPECT_NEAR(line.xMax, s.xMax - 4, 1) << describe(line) << " on " << describe(s);
             const Bounds info = menu->infoButton().face().contentBounds();
             EXPECT_NEAR((info.xMin + info.xMax) / 2, s.xMax - 20, 1)
                 << describe(info) << " on " << describe(s);
             EXPECT_NEAR((info.yMin + info.yMax) / 2, s.yMin + 25, 1)
                 << describe(info) << " on " << describe(s);
         },
         {kWidenedOpen, kHeightenedOpen}},
        {"menu_more",
         [](Phone& f) {
             openMenu(f, 700);
             f.scene<scenes::MenuScene>(ui::kMenuScene)->switchPage(ui::MenuPage::more);
             f.p.runFor(1200);
         }},
        {"menu_store",
         [](Phone& f) {
             f.app.hideEconomy = false;
             openMenu(f, 700);
             f.scene<scenes::MenuScene>(ui::kMenuScene)->switchPage(ui::MenuPage::store);
             f.p.runFor(4000);
         },
         [](Phone& f) {
             auto* menu = f.scene<scenes::MenuScene>(ui::kMenuScene);
             ASSERT_TRUE(drawn(menu->freebieText()));
             EXPECT_TRUE(
                 apart(menu->freebieText().contentBounds(), menu->pageTitle().contentBounds()));
         }},
        {"classic_selection",
         [](Phone& f) {
             f.app.gameSettings->setData(game::settingskey::otherSpeedsUnlockedInClassicMode, true);
             f.app.levelData.classic->init(2, 2);
             f.app.levelData.classic->level = 3;
             f.app.levelData.classic->time = 725;
             f.app.levelData.classic->doAutoSave(nullptr, nullptr);
             f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 2);
             f.app.analytics->showOverlayTracked(ui::kClassicLevelScene,
                                                 {.effect = platform::Effect::none});
             f.p.runFor(300);
         },
         [](Phone& f) {
             const Bounds label = f.text("Difficulty:").contentBounds();
             EXPECT_TRUE(apart(label, f.text("Classic Mode").contentBounds()));
             coversTheScreen(f, f.named("backdrop"));
         },
         {kWidened, kHeightened}},
        {"classic_selection_without_speeds",
         [](Phone& f) {
             f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 3);
             f.app.analytics->showOverlayTracked(ui::kClassicLevelScene,
                                                 {.effect = platform::Effect::none});
             f.p.runFor(300);
         }},
        {"standard_selection_slow",
         [](Phone& f) {
             f.app.gameModel.highestDifficulty = 2;
             f.app.gameSettings->setData(game::settingskey::currentPracticeDifficulty, 5);
             f.app.analytics->showOverlayTracked(ui::kStandardLevelScene,
                                                 {.effect = platform::Effect::none});
             f.p.runFor(300);
         },
         [](Phone& f) {
             // The label ends at the centre, where the speed buttons begin.
             const Bounds label = f.text("Game speed: ").contentBounds();
             EXPECT_GT(label.xMin, f.screen().xMin + 5);
             auto* sel = f.scene<scenes::StandardLevelScene>(ui::kStandardLevelScene);
             EXPECT_TRUE(apart(label, sel->valueLabel().contentBounds()));
             coversTheScreen(f, sel->panel());
             // Wherever the slider's knob stands it stays on the screen, off "Computer:" and
             // under the level's words.
             const Bounds computer = inkLines(f.text("Computer: "), f.p.display).at(0);
             const Bounds level = inkLines(sel->valueLabel(), f.p.display).at(0);
             DisplayObject view = sel->slider().view();
             for (int value : {0, 50, 100}) {
                 sel->slider().setValue(value);
                 for (int i = 0; i < view.numChildren(); ++i) {
                     if (!view.child(i).isVisible()) continue;
                     const Bounds part = view.child(i).contentBounds();
                     EXPECT_TRUE(inside(part, f.screen())) << value << ": " << describe(part);
                     for (const Bounds& words : {computer, level})
                         EXPECT_TRUE(apart(part, words))
                             << value << ": " << describe(part) << " on " << describe(words);
                 }
             }
         },
         {kWidened, kHeightened}},
        {"level_intro",
         [](Phone& f) {
             auto params = std::make_shared<platform::Params>();
             params->set("init", true);
             f.app.analytics->gotoSceneTracked(ui::kClassicModeSetupScene, {.params = params});
             f.p.runFor(2600);
         }},
        {"game", [](Phone& f) { openGame(f); }},
        {"game_end",
         [](Phone& f) {
             openGame(f);
             f.app.chessboard.board.at({5, 2})->requestQueueMove({5, 1});
             f.p.runFor(2600);
         },
         [](Phone& f) {
             // The result popup is up; the controls under the board and Exit have left the
             // screen, and stay away after a resize.
             EXPECT_EQ(f.p.composer.overlayName(), ui::kPopupScene);
             auto& g = gameScene(f);
             for (const auto& b :
                  {g.prioritizeButton(), g.dequeueButton(), g.deselectButton(), g.exitButton()})
                 EXPECT_TRUE(apart(b.face().contentBounds(), f.screen()))
                     << b.label() << " " << describe(b.face().contentBounds());
         },
         {kWidenedOpen, kHeightenedOpen}},
        {"sandbox",
         [](Phone& f) { openSandbox(f); },
         [](Phone& f) { switchesAboveTheTicker(f, gameScene(f).logStrip()); },
         {kWidened, kHeightened, kWidenedOpen, kHeightenedOpen}},
        {"popup_paused",
         [](Phone& f) {
             openPopup(f.app, "Classic Mode Paused",
                       "You may resume or quite. Your progress in classic mode is autosaved, so "
                       "you can close the app and come back later.",
                       {"Resume", "Quit"});
             f.p.runFor(400);
         },
         [](Phone& f) { titleOnPanel(f, "Classic Mode Paused"); }},
        {"popup_benchmark",
         [](Phone& f) {
             openPopup(f.app, "Benchmark Complete!", scenes::benchmarkScoreText(8), {"Okay"});
             f.p.runFor(400);
         },
         [](Phone& f) { titleOnPanel(f, "Benchmark Complete!"); }},
        {"popup_locked",
         [](Phone& f) {
             openPopup(f.app, "Online Mode Locked!", "Online Mode lets you play.", {"Okay"});
             f.p.runFor(400);
         },
         [](Phone& f) { titleOnPanel(f, "Online Mode Locked!"); }},
        {"win_classic",
         [](Phone& f) {
             f.app.levelData.classic->init(3, 2);
             f.app.analytics->gotoSceneTracked(ui::kWinClassicScene);
             f.p.runFor(3000);
         },
         [](Phone& f) {
             // Not edge to edge: a margin on both sides.
             const Bounds t = f.text("Congratulations!").contentBounds(), s = f.screen();
             EXPECT_GE(t.xMin, s.xMin + 5);
             EXPECT_LE(t.xMax, s.xMax - 5);
         }},
        {"popup_name",
         [](Phone& f) {
             openPopup(f.app, "Name?", "\n", {"Save to Device", "Cancel"});
             f.p.runFor(400);
         }},
        {"replay",
         [](Phone& f) { openReplay(f); },
         [](Phone& f) {
             auto* viewer = f.scene<scenes::ReplayScene>(ui::kReplayScene);
             EXPECT_TRUE(apart(f.text("Replay").contentBounds(),
                               viewer->exportButton().face().contentBounds()));
             switchesAboveTheTicker(f, viewer->logStrip());
             // The knob rests on its track, at the start after the opening rewind.
             const Bounds knob = viewer->knob().contentBounds();
             const Bounds track = viewer->scrubberTrack().contentBounds();
             EXPECT_NEAR(knob.xMin, track.xMin, 1) << describe(knob) << " " << describe(track);
             EXPECT_NEAR(knob.yMin + knob.yMax, track.yMin + track.yMax, 1)
                 << describe(knob) << " " << describe(track);
         },
         {kWidened, kHeightened, kWidenedOpen, kHeightenedOpen}},
        {"replay_saved",
         [](Phone& f) {
             openReplay(f);
             f.p.native.showToast("Log save succeeded");
             f.p.runFor(100);
         },
         [](Phone& f) {
             // The message stands on a backing that shows against the black screen and the
             // controls under it.
             DisplayObject toast = f.named("toast");
             ASSERT_TRUE(toast.isValid());
             const Bounds back = toast.child(0).contentBounds();
             const Bounds words = f.text("Log save succeeded").contentBounds();
             EXPECT_TRUE(inside(words, back, 0));
             const auto& frame = *f.shot.backend->lastFrame();
             const double inside = brightness(f.shot.pixelAt(frame, back.xMin + 4, back.yMin + 4));
             EXPECT_GT(inside, 0.2);
         }},
        {"credits",
         [](Phone& f) {
             scenes::registerCreditsScene(f.app.sceneContext());
             f.app.analytics->showOverlayTracked(ui::kCreditsScene,
                                                 {.effect = platform::Effect::none,
                                                  .params = std::make_shared<platform::Params>()});
             f.p.runFor(300);
         }},
    };
    return all;
}

struct LayoutCase {
    const Screen* screen;
    WindowSize size;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.screen->name << " at " << c.size.name();
}

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> out;
    for (const Screen& s : screens()) {
        for (const WindowSize& size : {kPhone, kRetina, kTablet}) out.push_back({&s, size});
        for (const WindowSize& size : s.resized) out.push_back({&s, size});
    }
    return out;
}

class PhoneLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PhoneLayout, TextsAndControlsStayOnTheScreenAndClearOfEachOther) {
    const LayoutCase& c = GetParam();
    Phone f(c.size);
    c.screen->open(f);
    if (c.size.resizeWidth && c.size.resizeAfterOpening) f.resize();
    f.save(std::string(c.screen->name) + "_" + c.size.name());
    for (const std::string& m : f.misfits()) ADD_FAILURE() << m;
    if (c.screen->check) c.screen->check(f);
}

INSTANTIATE_TEST_SUITE_P(Screens, PhoneLayout, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) {
                             return std::string(info.param.screen->name) + "_" +
                                    info.param.size.name();
                         });

}  // namespace
}  // namespace tarvenon::testing

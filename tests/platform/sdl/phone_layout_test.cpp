// Screens drawn at a phone's size (375 x 667 points) through the SDL renderer with the real
// fonts: every text that is drawn stays on the screen, every button's label stays on its
// face, and the texts named below keep clear of their neighbours. Each screen is saved as a
// PNG beside the test run.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "game/logs.h"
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
#include "sdlappfixture.h"
#include "ui/popupparams.h"

namespace tarvenon {
namespace {

using platform::Bounds;
using platform::DisplayObject;

constexpr double kSlack = 0.5;

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

bool drawn(const DisplayObject& o) {
    return o.isShownOnStage() && o.contentAlpha() > 0.05;
}

bool blank(const std::string& s) {
    return s.find_first_not_of(" \n") == std::string::npos;
}

std::string describe(const Bounds& b) {
    std::ostringstream out;
    out << "[" << b.xMin << ", " << b.xMax << "] x [" << b.yMin << ", " << b.yMax << "]";
    return out.str();
}

struct Phone {
    testing::SdlApp shot{"tarvenon-phone-", 375, 667};
    App& app = *shot.app;
    platform::Platform& p = shot.p();

    Phone() { app.analytics->hideOverlayTracked(); }

    // What runs off the screen sideways or off its button, one line each.
    std::vector<std::string> misfits() {
        std::vector<std::string> out;
        walk(p.stage.root(), out);
        return out;
    }
    void walk(DisplayObject o, std::vector<std::string>& out) {
        if (!o.isShownOnStage()) return;
        if (o.kind() == platform::Kind::text && drawn(o) && !blank(o.text())) {
            const Bounds b = o.contentBounds();
            const bool onScreenRows = b.yMax > app.screenT && b.yMin < app.screenB;
            if (onScreenRows && (b.xMin < app.screenL - kSlack || b.xMax > app.screenR + kSlack))
                out.push_back("off the screen: \"" + o.text() + "\" " + describe(b));
        }
        platform::Button button(o);
        if (button.face().isValid() && drawn(button.labelObject()) && !blank(button.label())) {
            const Bounds face = button.face().contentBounds();
            const Bounds label = button.labelObject().contentBounds();
            if (label.xMin < face.xMin - kSlack || label.xMax > face.xMax + kSlack)
                out.push_back("off its button: \"" + button.label() + "\" " + describe(label) +
                              " on " + describe(face));
        }
        // A clipping container (the move ticker's strip) shows only what lies inside it.
        if (o.kind() == platform::Kind::container) return;
        for (int i = 0; i < o.numChildren(); ++i) walk(o.child(i), out);
    }
    DisplayObject text(const std::string& s, DisplayObject root = {}) {
        if (!root) root = p.stage.root();
        if (root.kind() == platform::Kind::text && root.text() == s && drawn(root)) return root;
        for (int i = root.numChildren() - 1; i >= 0; --i)
            if (auto t = text(s, root.child(i))) return t;
        return {};
    }
    DisplayObject named(const std::string& n, DisplayObject root = {}) {
        if (!root) root = p.stage.root();
        if (root.name() == n && root.isShownOnStage()) return root;
        for (int i = root.numChildren() - 1; i >= 0; --i)
            if (auto t = named(n, root.child(i))) return t;
        return {};
    }
    template <typename S>
    S* scene(const char* name) {
        return dynamic_cast<S*>(p.composer.getScene(name));
    }
    void save(const std::string& name) { shot.capture(0, "sdl_phone_" + name + ".png"); }
};

bool apart(const Bounds& a, const Bounds& b) {
    return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
}

// The dialog's title lies on its panel, clear of both sides. The title is wrapped at the
// screen's width, so its box is that wide: its lines' own widths count.
void titleOnPanel(Phone& f, const std::string& title) {
    DisplayObject t = f.text(title);
    ASSERT_TRUE(t.isValid()) << title;
    DisplayObject panel = f.named("panel");
    ASSERT_TRUE(panel.isValid());
    const Bounds box = t.contentBounds();
    const Bounds on = panel.contentBounds();
    const double centre = (box.xMin + box.xMax) / 2;
    for (const std::string& line : t.textLines()) {
        const double half = f.p.display.measureText(f.app.defaultGameFont, t.fontSize(), line) / 2;
        EXPECT_GE(centre - half, on.xMin + 5) << line;
        EXPECT_LE(centre + half, on.xMax - 5) << line;
    }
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
    app.platform->composer.showOverlay(scenes::kPopupScene,
                                       {.effect = platform::Effect::none, .params = params});
}

// A replay of a few moves, shown in the viewer.
void openReplay(Phone& f) {
    using namespace tarvenon::testing;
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
    f.p.composer.gotoScene(scenes::kReplayScene, {.params = params});
    f.p.runFor(1500);
}

struct Screen {
    const char* name;
    std::function<void(Phone&)> open;
    std::function<void(Phone&)> check = nullptr;
};

// Every screen named here fits the phone's width.
TEST(PhoneLayout, TextsStayOnTheScreenAndOnTheirButtons) {
    const std::vector<Screen> screens = {
        {"menu_start",
         [](Phone& f) {
             f.app.currentScreen = "start";
             f.app.analytics->gotoSceneTracked(scenes::kMenuScene);
             f.p.runFor(2700);
         }},
        {"menu_more",
         [](Phone& f) {
             f.app.currentScreen = "start";
             f.app.analytics->gotoSceneTracked(scenes::kMenuScene);
             f.p.runFor(700);
             auto* menu =
                 dynamic_cast<scenes::MenuScene*>(f.p.composer.getScene(scenes::kMenuScene));
             menu->switchPage("more");
             f.p.runFor(1200);
         }},
        {"menu_store",
         [](Phone& f) {
             f.app.hideEconomy = false;
             f.app.currentScreen = "start";
             f.app.analytics->gotoSceneTracked(scenes::kMenuScene);
             f.p.runFor(700);
             auto* menu =
                 dynamic_cast<scenes::MenuScene*>(f.p.composer.getScene(scenes::kMenuScene));
             menu->switchPage("store");
             f.p.runFor(4000);
         },
         [](Phone& f) {
             auto* menu = f.scene<scenes::MenuScene>(scenes::kMenuScene);
             ASSERT_TRUE(drawn(menu->freebieText()));
             EXPECT_TRUE(
                 apart(menu->freebieText().contentBounds(), menu->pageTitle().contentBounds()));
         }},
        {"classic_selection",
         [](Phone& f) {
             f.app.gameSettings->setData("otherSpeedsUnlockedInClassicMode", true);
             f.app.levelData.classic->init(2, 2);
             f.app.levelData.classic->level = 3;
             f.app.levelData.classic->time = 725;
             f.app.levelData.classic->doAutoSave(nullptr, nullptr);
             f.app.gameSettings->setData("currentDifficultySelectedClassic", 2);
             f.app.analytics->showOverlayTracked(scenes::kClassicLevelScene,
                                                 {.effect = platform::Effect::none});
             f.p.runFor(300);
         },
         [](Phone& f) {
             const Bounds label = f.text("Difficulty:").contentBounds();
             for (const char* word : {"Easy", "Medium", "Hard"})
                 EXPECT_TRUE(apart(label, f.text(word).contentBounds())) << word;
             EXPECT_TRUE(apart(label, f.text("Classic Mode").contentBounds()));
         }},
        {"standard_selection_slow",
         [](Phone& f) {
             f.app.gameModel.highestDifficulty = 2;
             f.app.gameSettings->setData("currentPracticeDifficulty", 5);
             f.app.analytics->showOverlayTracked(scenes::kStandardLevelScene,
                                                 {.effect = platform::Effect::none});
             f.p.runFor(300);
         },
         [](Phone& f) {
             // The label ends at the centre, where the speed buttons begin.
             const Bounds label = f.text("Game speed: ").contentBounds();
             EXPECT_GT(label.xMin, f.app.screenL + 5);
             auto* sel = f.scene<scenes::StandardLevelScene>(scenes::kStandardLevelScene);
             EXPECT_TRUE(apart(label, sel->valueLabel().contentBounds()));
         }},
        {"level_intro",
         [](Phone& f) {
             auto params = std::make_shared<platform::Params>();
             params->set("init", true);
             f.app.analytics->gotoSceneTracked(scenes::kClassicModeSetupScene, {.params = params});
             f.p.runFor(2600);
         }},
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
             f.app.analytics->gotoSceneTracked(scenes::kWinClassicScene);
             f.p.runFor(3000);
         },
         [](Phone& f) {
             // Not edge to edge: a margin on both sides.
             const Bounds t = f.text("Congratulations!").contentBounds();
             EXPECT_GE(t.xMin, f.app.screenL + 5);
             EXPECT_LE(t.xMax, f.app.screenR - 5);
         }},
        {"popup_name",
         [](Phone& f) {
             openPopup(f.app, "Name?", "\n", {"Save to Device", "Cancel"});
             f.p.runFor(400);
         }},
        {"replay", [](Phone& f) { openReplay(f); },
         [](Phone& f) {
             auto* viewer = f.scene<scenes::ReplayScene>(scenes::kReplayScene);
             EXPECT_TRUE(apart(f.text("Replay").contentBounds(),
                               viewer->exportButton().face().contentBounds()));
         }},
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
             EXPECT_TRUE(back.xMin <= words.xMin && words.xMax <= back.xMax &&
                         back.yMin <= words.yMin && words.yMax <= back.yMax);
             const auto& frame = *f.shot.backend->lastFrame();
             const double inside = brightness(f.shot.pixelAt(frame, back.xMin + 4, back.yMin + 4));
             EXPECT_GT(inside, 0.2);
         }},
        {"credits",
         [](Phone& f) {
             scenes::registerCreditsScene(f.app);
             f.app.analytics->showOverlayTracked(scenes::kCreditsScene,
                                                 {.effect = platform::Effect::none,
                                                  .params = std::make_shared<platform::Params>()});
             f.p.runFor(300);
         }},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        Phone f;
        s.open(f);
        f.save(s.name);
        for (const std::string& m : f.misfits()) ADD_FAILURE() << m;
        if (s.check) s.check(f);
    }
}

}  // namespace
}  // namespace tarvenon

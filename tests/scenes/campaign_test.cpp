// The classic campaign played through its screens: the selection overlay, the level intro,
// the game scene (with a computer that only waits), the unlock card and the
// campaign-complete screen.

#include <gtest/gtest.h>

#include <limits>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "scenes/campaignui.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/restart.h"
#include "scenes/unlock.h"
#include "scenes/winclassic.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using nlohmann::json;
using testing::GameFixture;

// A computer that never moves; it records the difficulty it was made with.
struct IdleComputer : ComputerController {
    // The game scene waits ceil(value) + 1 frames between updates, so 1000 keeps this computer
    // quiet for 1001 frames at a time, and the update itself asks for no move.
    double update() override { return 1000; }
    void resumeCoroutineIfSuspended() override {}
    void destroy() override {}
};

// Fixture for the campaign screens with scripted computers. The helpers drive the app through taps
// and simulated time, so a check made right after a tap may come too early: run the clock past the
// transition first.
struct Campaign : GameFixture {
    // Filled by the factory lambda below, one entry per computer made, in order of creation. The
    // controller itself keeps nothing.
    std::vector<int> computerDifficulties;
    explicit Campaign()
        : GameFixture([this](int, int difficulty, std::vector<game::ChessPiece*>&) {
              // The base class is constructed before this vector, so the factory must not be
              // called while GameFixture's constructor runs. Computers are made when a game
              // starts, by which time the vector exists.
              computerDifficulties.push_back(difficulty);
              return std::make_unique<IdleComputer>();
          }) {
        // The real campaign screens in place of the fixture's stand-ins; the menu stays one.
        registerCampaignScenes(app.sceneContext());
        // Closes the overlay showing after start-up, so that a later check of overlay() sees just
        // what the test itself opened. The two frames let the change take effect.
        app.analytics->hideOverlayTracked();
        frames(2);
    }
    // Gives nullptr when the scene is not loaded or is of another type. The pointer belongs to the
    // composer and dies with the scene, so fetch it again after the intro has been re-entered.
    ClassicModeSetupScene* intro() {
        return dynamic_cast<ClassicModeSetupScene*>(
            app.platform->composer.getScene(ui::kClassicModeSetupScene));
    }
    ClassicLevelScene* overlayScene() {
        return dynamic_cast<ClassicLevelScene*>(
            app.platform->composer.getScene(ui::kClassicLevelScene));
    }
    // The default argument is evaluated at each call, so every call without arguments gets its own
    // empty Params. With no "saveData" in it the intro shows the campaign as it stands in memory.
    void openIntro(platform::ParamsRef params = std::make_shared<platform::Params>()) {
        app.analytics->gotoSceneTracked(ui::kClassicModeSetupScene, {.params = params});
        frames(2);
    }
    // The slide takes 400 ms and the clock runs 450, so the overlay has come to rest before its
    // buttons are tapped.
    void openOverlay() {
        app.analytics->showOverlayTracked(
            ui::kClassicLevelScene,
            {.effect = platform::Effect::slideUp, .time = 400, .isModal = true});
        runFor(450);
    }
    void tapButton(platform::Button b) { fixture.tapObject(b.view()); }
    void tapObject(platform::DisplayObject o) { fixture.tapObject(o); }
    // A classic game where white's queen takes the king on its first move (or, lost, black's).
    void playToTheEnd(bool win) {
        if (win)
            startFrom({". . . . bk . . .", ". . . . wq . . .", ". . . . . . . .", ". . . . . . . .",
                       ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . ."},
                      game::gamemode::classic, 2);
        else
            startFrom({". . . . wk . . .", ". . . . bq . . .", ". . . . . . . .", ". . . . . . . .",
                       ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . bk . . ."},
                      game::gamemode::classic, 0);
        // Positions are {column, row} with row 1 the first string: {5, 2} is the queen and {5, 1}
        // the king in both boards, which differ just in colour, so the same two taps win or lose.
        // The end of the game still needs time, which callers add with runFor.
        tap({5, 2});
        tap({5, 1});
    }
};

// Runs the app twice. The first run, in its own block, plays until a record is written and copies
// its documents folder out; the second starts on that copy and has to find both the record and the
// settings there.
TEST(Campaign, StartedAtADifficultyAndSpeedItAutosavesEverySecondAndResumes) {
    // Declared outside the block so that the folder outlives the first app and still exists for
    // the second.
    testing::TempFolder documents;
    json saved;
    {
        Campaign f;
        // Must be set before the overlay is opened: without this flag the overlay has no speed
        // row, and the speed button tapped below would not be there.
        f.setFlag(game::settingskey::otherSpeedsUnlockedInClassicMode, true);
        f.openOverlay();
        auto* o = f.overlayScene();
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->hasSpeedRow());
        EXPECT_FALSE(o->resumeButton().view().isVisible());
        f.tapButton(o->difficultyButton(2));
        f.tapButton(o->speedButton(3));
        EXPECT_EQ(*f.app.gameSettings->getData(game::settingskey::currentDifficultySelectedClassic),
                  2);
        EXPECT_EQ(*f.app.gameSettings->getData(game::settingskey::currentSpeedSelectedClassic), 3);
        // The chosen button is drawn fully opaque and the others at 0.75, so alpha tells which
        // difficulty is selected.
        EXPECT_EQ(o->difficultyButton(2).view().alpha(), 1);
        EXPECT_EQ(o->difficultyButton(1).view().alpha(), 0.75);

        // The first Start tells about the autosave first.
        f.tapButton(o->startButton());
        f.runFor(300);
        EXPECT_NE(f.current(), ui::kClassicModeSetupScene);  // nothing entered yet
        ASSERT_TRUE(f.findText("Autosave").isValid());
        f.tapLabel("Start");
        f.runFor(300);
        // Set once the alert has been confirmed. With the flag set, Start goes straight to the
        // intro.
        EXPECT_TRUE(f.flag(game::settingskey::wasToldAboutAutoSaveInClassic));
        ASSERT_EQ(f.current(), ui::kClassicModeSetupScene);
        EXPECT_EQ(f.overlay(), "");
        auto& c = f.campaign();
        EXPECT_EQ(c.diff, 2);
        EXPECT_EQ(c.speed, 3);
        EXPECT_EQ(c.level, 1);
        EXPECT_EQ(c.lives, 3);
        auto* intro = f.intro();
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->title().text(), "Level 1 of 6");
        EXPECT_EQ(intro->countdownText().text(), "10");
        // variant takes the level first, then the difficulty: this is level 1 on medium.
        EXPECT_EQ(intro->position(), data::ClassicModeData::variant(1, 2).board);
        EXPECT_EQ(f.app.gameModel.mode, game::gamemode::classic);
        // Speed 3 means a cool-down of 15 seconds, the same figure the resume label shows as "15
        // secs".
        EXPECT_EQ(f.app.gameModel.coolDownTime, 15);
        // Index 1 is player 2, the computer's side. The same slot is the one marked not visible in
        // the line below.
        EXPECT_EQ(f.app.gameModel.controls, (std::array<int, 4>{0, 3, 0, 0}));
        EXPECT_EQ(f.app.gameModel.visiblePlayers, (std::array<bool, 4>{true, false, true, true}));
        // Nothing is written before the game has run a second.
        EXPECT_EQ(f.autosave(), nullptr);

        // Three whole ticks fit in 3050 ms, even with the part of the earlier 300 ms already spent
        // on this screen, so 10 has become 7. The extra 50 ms keeps the check off the tick itself.
        f.runFor(3050);
        EXPECT_EQ(intro->countdownText().text(), "7");
        // The title has come to rest on the hearts' rows, beside them, not over them.
        const platform::Bounds title = intro->title().contentBounds();
        const platform::Bounds hearts = intro->hearts()->group().contentBounds();
        EXPECT_LT(title.yMin, hearts.yMax);
        EXPECT_LT(title.xMax, hearts.xMin);
        // Together with the waits above this passes the ten-second mark, so the level starts
        // without a tap. The next 700 ms cover the change of scene.
        f.runFor(7000);  // the countdown's end starts the level
        f.runFor(700);
        ASSERT_EQ(f.current(), ui::kGameScene);
        // The computer receives 3, matching the second entry of controls above, although the
        // campaign's difficulty is 2.
        EXPECT_EQ(f.computerDifficulties, std::vector<int>{3});
        // Two seconds allow for part of the time going to the start of the scene: at least one
        // save must have happened, which is why the time is checked as 1 or more and not as an
        // exact figure.
        f.runFor(2050);
        ASSERT_NE(f.autosave(), nullptr);
        // The key is built from difficulty and speed, in that order, so each pair has a record of
        // its own.
        EXPECT_EQ(f.campaign().autoSaveKey(), "classic_autosave_2_3");
        // A copy of the record, since the pointer from autosave() leads into an app that is
        // destroyed at the end of this block.
        saved = *f.autosave();
        EXPECT_TRUE(saved.contains("board"));
        EXPECT_EQ(saved["level"], 1);
        EXPECT_GE(saved["time"].get<int>(), 1);
        // Another pair's record is untouched.
        EXPECT_EQ(f.app.gameDataStore->getFreshData("classic_autosave_2_2"), nullptr);

        // Copy the documents for the next run of the app.
        for (const auto& e :
             std::filesystem::directory_iterator(f.app.platform->backend().documentsFolder()))
            std::filesystem::copy(e.path(), documents.path() / e.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing);
    }

    // The plain AppFixture is used here because it accepts options, and so can be pointed at the
    // copied folder. It lacks Campaign's idle computer, hence the game scene registered by hand
    // below.
    platform::HeadlessOptions o;
    o.documents = documents.path();
    testing::AppFixture again(o);
    again.start();
    std::vector<int> made;
    registerGameScene(again.app.sceneContext(), [&](int, int d, std::vector<game::ChessPiece*>&) {
        made.push_back(d);
        return std::make_unique<IdleComputer>();
    });
    again.app.analytics->hideOverlayTracked();
    // No difficulty or speed is picked in this run. The button can appear for medium at speed 3
    // just because the selection was saved with the settings and came over with the documents.
    again.app.analytics->showOverlayTracked(ui::kClassicLevelScene, {.isModal = true});
    again.p.runFor(100);
    auto* o2 = dynamic_cast<ClassicLevelScene*>(again.p.composer.getScene(ui::kClassicLevelScene));
    ASSERT_NE(o2, nullptr);
    ASSERT_TRUE(o2->resumeButton().view().isVisible());
    EXPECT_EQ(o2->resumeButton().label(), resumeLabel(2, 3, true, 1, saved["time"].get<int>()));
    again.tapObject(o2->resumeButton().view());
    again.p.runFor(300);
    ASSERT_EQ(again.p.composer.currentSceneName(), ui::kClassicModeSetupScene);
    auto* intro =
        dynamic_cast<ClassicModeSetupScene*>(again.p.composer.getScene(ui::kClassicModeSetupScene));
    EXPECT_EQ(intro->message().text(),
              "Resuming your game. " + data::ClassicModeData::variant(1, 2).message);
    // The position comes from the record, not from the level's own variant, whereas the message
    // above is still the variant's with a prefix.
    EXPECT_EQ(intro->position(), saved["board"].get<game::CellCodeGrid>());
    EXPECT_EQ(again.app.levelData.classic->time, saved["time"].get<int>());
    // Tapping the strip starts the level at once instead of waiting for the countdown.
    again.tapObject(intro->strip());
    again.p.runFor(700);
    EXPECT_EQ(again.p.composer.currentSceneName(), ui::kGameScene);
    EXPECT_EQ(made, std::vector<int>{3});
}

// Feeds hand-made records to the intro through its "saveData" parameter, with a new Campaign for
// each: one with cool-downs, one past the last level, and one without a position.
TEST(Campaign, ResumedPositionKeepsEachPiecesRemainingCoolDown) {
    Campaign f;
    f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 1);
    game::CellCodeGrid board = data::ClassicModeData::variant(3, 1).board;
    json record{{"time", 90},
                {"level", 3},
                {"diff", 1},
                {"speed", 2},
                {"replays", json::array()},
                {"board", board},
                {"lives", 2},
                {"numberOfFreeHeartsLeft", 2},
                {"numberOfExtraHeartsGotten", 2}};
    // Row 7's first pawn still rests for 2.5 of 5 seconds; row 8 is cut after its rook.
    record["boardCooldowns"] = json::array();
    // Rows are stored from index 0, so index 6 is row 7. The rows left as empty arrays stand for
    // pieces with no rest remaining.
    for (int r = 0; r < 8; ++r) record["boardCooldowns"].push_back(json::array());
    // Zero, null and an entry missing from a short row must all read as "no cool-down". Of
    // everything stored here just the 2.5 may produce a bar, which the count of one below checks.
    record["boardCooldowns"][6] = {2.5, 0, nullptr};
    record["boardCooldowns"][7] = {0};
    auto params = std::make_shared<platform::Params>();
    params->set("saveData", record);
    f.openIntro(params);
    auto* intro = f.intro();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title().text(), "Level 3 of 6");
    EXPECT_EQ(intro->clock().text(), "01:30");
    auto bars = testing::findAllByName(intro->preview(), "coolDownBar");
    ASSERT_EQ(bars.size(), 1u);
    // With half the rest left, both values lie midway between their ends: 0.505 between 1 and 0.01
    // for the height, and 0.6 between 0.85 and 0.35 for the opacity.
    EXPECT_NEAR(bars[0].yScale(), 0.5 + 0.01 * 0.5, 1e-9);
    EXPECT_NEAR(bars[0].alpha(), 0.85 * 0.5 + 0.35 * 0.5, 1e-9);
    f.tapObject(intro->strip());
    f.runFor(700);
    ASSERT_EQ(f.current(), ui::kGameScene);
    game::ChessPiece* pawn = f.piece({1, 7});
    ASSERT_NE(pawn, nullptr);
    // {1, 7} is the piece behind boardCooldowns[6][0]. Part of the 700 ms goes to the scene
    // change, so about half a second of play is expected, with 0.2 either way. A piece starting
    // from the full 5 seconds would fail here.
    EXPECT_NEAR(pawn->coolDownTime, 2.5 - 0.5, 0.2);  // counting down from the saved 2.5

    // A finished campaign's record (level 7) plays the last level again.
    Campaign s;
    json finished = record;
    finished["level"] = 7;
    params->set("saveData", finished);
    s.openIntro(params);
    EXPECT_EQ(s.intro()->title().text(), "Level 6 of 6");
    // The level is brought back into range in the campaign data too, not just in the title, so the
    // game that follows plays level 6.
    EXPECT_EQ(s.campaign().level, 6);

    // A record without a position starts from the level's own board, with no bars.
    Campaign g;
    record.erase("board");
    record.erase("boardCooldowns");
    params->set("saveData", record);
    g.openIntro(params);
    EXPECT_EQ(g.intro()->position(), board);
    EXPECT_TRUE(testing::findAllByName(g.intro()->preview(), "coolDownBar").empty());
    EXPECT_EQ(testing::findAllByName(g.intro()->preview(), "tile").size(), 16u + 6u);
}

// First checks the intro's pure functions case by case, then plays the same choices through the
// screen: a heart spent by tapping, and a Game Over left to run out.
TEST(Campaign, OutOfLivesSpendsAFreeHeartOnceThenGameOverRestartsAtLevelOne) {
    struct Case {
        int lives, free;
        IntroState state;
        const char* countdown;
        const char* tap;
    };
    const Case cases[] = {
        {2, 2, IntroState::ready, "10", "TAP TO START NOW"},
        {0, 2, IntroState::freeHeart, "Using a free heart in 15 seconds. You will have 1 left.",
         "TAP TO USE AND START"},
        {-1, 1, IntroState::freeHeart, "Using a free heart in 15 seconds. You will have 0 left.",
         "TAP TO USE AND START"},
        {0, 0, IntroState::gameOver, "You ran out of lives. Restarting at level 1 in 30 seconds.",
         "RESTART"},
    };
    for (const Case& c : cases) {
        // Lives above zero give ready whatever the hearts. At zero or below, as with -1 here, a
        // remaining heart gives freeHeart, and none gives gameOver. The "left" figure in the text
        // is the count after spending, so 2 hearts read as "1 left".
        EXPECT_EQ(chooseIntroState(c.lives, c.free), c.state);
        EXPECT_EQ(introCountdownText(c.state, introCountdownSeconds(c.state), c.free), c.countdown);
        EXPECT_EQ(introTapLabel(c.state), c.tap);
    }

    Campaign f;
    auto& camp = f.campaign();
    // Arguments are difficulty, then speed. A fresh campaign has 3 lives and 2 free hearts, so
    // what the test needs to differ is set after this call.
    camp.init(2, 2);
    f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 2);
    camp.level = 4;
    camp.time = 200;
    camp.lives = 0;
    f.openIntro();
    auto* intro = f.intro();
    ASSERT_EQ(intro->state(), IntroState::freeHeart);
    EXPECT_FALSE(intro->message().isVisible());
    EXPECT_EQ(intro->hearts()->options().currentLives, 0);
    // Two quick taps spend one heart.
    f.tapObject(intro->strip());
    // The second tap lands while the intro is still leaving. One spend takes lives from 0 to 1 and
    // free hearts from 2 to 1; a second one would show as 2 and 0.
    f.tapObject(intro->strip());
    EXPECT_EQ(camp.lives, 1);
    EXPECT_EQ(camp.numberOfFreeHeartsLeft, 1);
    EXPECT_EQ(camp.numberOfExtraHeartsGotten, 3);
    EXPECT_EQ(intro->hearts()->options().currentLives, 0);  // the row keeps what it drew
    EXPECT_EQ(f.autosave(), nullptr);                       // written by the game, not here
    f.runFor(700);
    EXPECT_EQ(f.current(), ui::kGameScene);

    // Lost again with no heart left: Game Over, and its countdown restarts the campaign.
    f.runFor(1100);
    ASSERT_NE(f.autosave(), nullptr);
    camp.lives = 0;
    camp.numberOfFreeHeartsLeft = 0;
    f.openIntro();
    // Entering the intro again builds a new scene, so the earlier pointer must not be used any
    // more.
    intro = f.intro();
    ASSERT_EQ(intro->state(), IntroState::gameOver);
    EXPECT_EQ(intro->title().text(), "Game Over");
    EXPECT_FALSE(intro->clock().isVisible());
    // Taken by value: a reference would follow any later change to the record and the comparison
    // at the end would prove nothing.
    const json oldRecord = *f.autosave();
    // The Game Over countdown lasts 30 seconds. The further 800 ms let the intro be entered afresh
    // for level 1.
    f.runFor(30050);
    f.runFor(800);
    ASSERT_EQ(f.current(), ui::kClassicModeSetupScene);
    intro = f.intro();
    EXPECT_EQ(intro->title().text(), "Level 1 of 6");
    // camp still refers to the same campaign object, which the restart resets in place while
    // keeping its difficulty.
    EXPECT_EQ(camp.level, 1);
    EXPECT_EQ(camp.lives, 3);
    EXPECT_EQ(camp.diff, 2);
    EXPECT_EQ(camp.time, 0);
    EXPECT_EQ(*f.autosave(), oldRecord);  // until the new campaign's first save
}

TEST(Campaign, PauseQuitLeavesForTheMenuWithoutSpendingAnything) {
    Campaign f;
    auto& camp = f.campaign();
    camp.init(1, 2);
    // No lives but hearts in hand puts the intro in its freeHeart state, where a countdown of 15
    // that ran out would spend one. That makes a timer left running visible.
    camp.lives = 0;
    f.openIntro();
    auto* intro = f.intro();
    f.runFor(2000);
    f.tapObject(intro->pauseLabel());
    ASSERT_TRUE(f.findText("Classic Mode Paused").isValid());
    f.runFor(20000);  // the countdown stands still under the alert
    // 15 minus the 2 seconds before the pause is 13; the 20 seconds under the alert must not
    // count.
    EXPECT_EQ(f.intro()->secondsLeft(), 13);
    f.tapLabel("Resume");
    f.runFor(1050);
    EXPECT_EQ(f.intro()->secondsLeft(), 12);
    f.tapObject(f.intro()->pauseLabel());
    f.runFor(300);
    f.tapLabel("Quit");
    f.runFor(600);
    EXPECT_EQ(f.entered[ui::kMenuScene].size(), 1u);
    EXPECT_EQ(camp.lives, 0);
    EXPECT_EQ(camp.numberOfFreeHeartsLeft, 2);
    // Longer than the 12 seconds that were left, so a countdown that survived the scene would have
    // spent a heart by now and raised lives to 1.
    f.runFor(20000);
    EXPECT_EQ(camp.lives, 0);
}

TEST(Campaign, IntroCountersHoldTheBalancesHiddenAndPauseWithTheScreen) {
    // A new Campaign for each pass keeps the balance and the flag of one from reaching the other.
    for (const bool hidden : {true, false}) {
        Campaign f;
        f.campaign().init(1, 2);
        f.app.storeManager->setBalance("points", 120);
        // Hiding affects what is shown, not what is held: the texts below must be right in both
        // passes, while isShownOnStage follows this flag.
        f.app.hideEconomy = hidden;
        f.openIntro();
        auto* intro = f.intro();
        ASSERT_NE(intro, nullptr);
        auto* crowns = intro->crownsCounter();
        auto* points = intro->pointsCounter();
        EXPECT_EQ(crowns->amountText().text(), "3");
        EXPECT_EQ(points->amountText().text(), "120");
        f.runFor(1200);
        EXPECT_EQ(crowns->group().isShownOnStage(), !hidden);
        EXPECT_EQ(points->group().isShownOnStage(), !hidden);
        // Under PAUSE, at the left edge.
        EXPECT_GT(crowns->group().y(), intro->pauseLabel().y());
        EXPECT_GT(points->group().y(), crowns->group().y());
        f.tapObject(intro->pauseLabel());
        // The emblem turns all the time, so its rotation serves as a clock: exactly equal after
        // 500 ms under the alert, different again 500 ms after Resume.
        const double held = crowns->emblem().rotation();
        f.runFor(500);
        EXPECT_DOUBLE_EQ(crowns->emblem().rotation(), held);
        f.tapLabel("Resume");
        f.runFor(500);
        EXPECT_NE(crowns->emblem().rotation(), held);
    }
}

TEST(Campaign, WonLevelsShowTheirUnlockCardsInOrderThenTheNextIntro) {
    struct Case {
        int diff;
        std::vector<const char*> cards;  // after levels 1 to 5; "" for none
    };
    const Case cases[] = {
        {1, {"Premoves", "Queue Moves", "Standard Mode", "", ""}},
        {2, {"Premoves", "Queue Moves", "Standard Mode", "Online Mode", "Sandbox Mode"}},
        {3, {"Premoves", "Queue Moves", "Standard Mode", "Online Mode", "Sandbox Mode"}},
    };
    for (const Case& c : cases) {
        // One campaign serves all five levels, because the unlock flags must build up: a card
        // appears for something not held yet, so a fresh fixture per level would show the wrong
        // ones.
        Campaign f;
        f.campaign().init(c.diff, 2);
        f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, c.diff);
        for (int level = 1; level <= 5; ++level) {
            f.campaign().level = level;
            f.playToTheEnd(true);
            f.runFor(2700);
            // An empty name means the win leads straight to the next intro, as after levels 4 and
            // 5 on easy. In both cases the intro check below the branch applies.
            const std::string card = c.cards[level - 1];
            if (!card.empty()) {
                ASSERT_EQ(f.current(), ui::kUnlockScene) << c.diff << " " << level;
                auto* u =
                    dynamic_cast<UnlockScene*>(f.app.platform->composer.getScene(ui::kUnlockScene));
                EXPECT_EQ(testing::findByName(u->view(), "title").text(), card);
                f.tapObject(u->strip());  // before its label has faded in
                f.runFor(500);
            }
            ASSERT_EQ(f.current(), ui::kClassicModeSetupScene) << c.diff << " " << level;
            EXPECT_EQ(f.intro()->title().text(), "Level " + std::to_string(level + 1) + " of 6");
        }
        EXPECT_EQ(f.flag(game::settingskey::standardUnlocked), true);
        EXPECT_EQ(f.flag(game::settingskey::sandboxUnlocked), c.diff >= 2);
        // Still locked even on hard, since the five wins of the loop are used up by the five
        // earlier unlocks.
        EXPECT_FALSE(f.flag(game::settingskey::otherSpeedsUnlockedInClassicMode));

        // A lost level shows no card.
        f.campaign().level = 3;
        f.playToTheEnd(false);
        f.runFor(2700);
        EXPECT_EQ(f.current(), ui::kClassicModeSetupScene);
        EXPECT_EQ(f.intro()->title().text(), "Level 3 of 6");
    }

    // A Hard campaign with the other five held grants the speeds next.
    Campaign h;
    for (const char* k : {game::settingskey::premoves, game::settingskey::queueMoves,
                          game::settingskey::standardUnlocked, game::settingskey::onlineUnlocked,
                          game::settingskey::sandboxUnlocked})
        h.setFlag(k, true);
    h.campaign().init(3, 2);
    // Level 2 would normally bring Queue Moves. With that and the other four held, the card goes
    // to the speeds instead, so the choice depends on what is already unlocked and not on the
    // level number alone.
    h.campaign().level = 2;
    h.playToTheEnd(true);
    h.runFor(2700);
    ASSERT_EQ(h.current(), ui::kUnlockScene);
    EXPECT_TRUE(h.flag(game::settingskey::otherSpeedsUnlockedInClassicMode));
}

TEST(Campaign, WinningTheSixthLevelReachesTheCompleteScreenAndItsBackStrip) {
    EXPECT_EQ(winClassicSubtitle(1), "EASY MODE COMPLETE");
    EXPECT_EQ(winClassicSubtitle(3), "HARD MODE COMPLETE");
    Campaign f;
    f.campaign().init(2, 2);
    f.campaign().level = 6;
    // 754 seconds is 12 x 60 + 34, shown as "12:34". The score sent is in milliseconds, hence
    // 754000 in the console below.
    f.campaign().time = 754;
    f.playToTheEnd(true);
    f.runFor(2000);
    EXPECT_EQ(f.current(), ui::kGameScene);  // the cover flies in first
    f.runFor(2200);
    ASSERT_EQ(f.current(), ui::kWinClassicScene);
    // A completed campaign leaves no record behind, so there is nothing to resume for this pair.
    EXPECT_EQ(f.autosave(), nullptr);
    auto* w =
        dynamic_cast<WinClassicScene*>(f.app.platform->composer.getScene(ui::kWinClassicScene));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->subtitle().text(), "MEDIUM MODE COMPLETE");
    EXPECT_EQ(w->clock().text(), "12:34");
    EXPECT_TRUE(f.fixture.consoleHas("Value: \t754000"));
    EXPECT_EQ(w->picture().node()->image, "imagesforgameservices/lead_classic_medium.jpg");
    // The cover clears away from the screen, over forty faint falling pieces.
    f.runFor(1000);
    EXPECT_EQ(f.app.chessTransition->coverImage().alpha(), 0);
    // Starts out invalid and is set just when a child of that name is found, so the isValid check
    // must come before its children are counted.
    platform::DisplayObject falling;
    for (int i = 0; i < w->view().numChildren(); ++i)
        if (w->view().child(i).name() == "fallingPieces") falling = w->view().child(i);
    ASSERT_TRUE(falling.isValid());
    EXPECT_EQ(falling.numChildren(), 40);
    EXPECT_FLOAT_EQ(falling.alpha(), 0.2f);

    // The difficulty chosen later in the overlay does not change it.
    f.app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 3);
    // Opening the leaderboard must leave this screen in place; the back strip is what leads to the
    // menu.
    f.fixture.tapObject(w->leaderboardLabel());
    f.runFor(300);
    EXPECT_EQ(f.current(), ui::kWinClassicScene);
    f.fixture.tapObject(w->backStrip());
    f.runFor(300);
    EXPECT_EQ(f.entered[ui::kMenuScene].size(), 1u);
}

TEST(Campaign, SelectionOverlayOffersTheRecordOfThePairShown) {
    // The flag decides whether the speed is named, and 725 seconds reads as 12:05. A time of zero
    // takes the longer form, 00:00:00.
    EXPECT_EQ(resumeLabel(2, 2, false, 3, 725), "Resume medium at level 3 (12:05)");
    EXPECT_EQ(resumeLabel(2, 3, true, 3, 725), "Resume medium 15 secs at level 3 (12:05)");
    EXPECT_EQ(resumeLabel(1, 2, false, 1, 0), "Resume easy at level 1 (00:00:00)");

    Campaign f;
    // Set beforehand so that Start, near the end of this part, enters the intro without the
    // autosave alert.
    f.setFlag(game::settingskey::wasToldAboutAutoSaveInClassic, true);
    f.campaign().init(3, 2);
    f.campaign().level = 2;
    f.campaign().time = 61;
    // Writes a record directly, without a game running, under classic_autosave_3_2.
    f.campaign().doAutoSave(nullptr, nullptr);
    f.openOverlay();
    auto* o = f.overlayScene();
    EXPECT_FALSE(o->hasSpeedRow());
    EXPECT_TRUE(o->arrow().isValid());  // standard mode is still locked
    // The overlay goes by the difficulty selected in it, not by the campaign in memory, so the
    // hard record is not offered until button 3 is tapped.
    EXPECT_FALSE(o->resumeButton().view().isVisible());
    f.tapButton(o->difficultyButton(3));
    ASSERT_TRUE(o->resumeButton().view().isVisible());
    EXPECT_EQ(o->resumeButton().label(), "Resume hard at level 2 (01:01)");
    EXPECT_EQ(o->picture().node()->image, "images/piecesets/default/whiteKing.png");
    f.runFor(6700);
    EXPECT_NEAR(o->arrow().alpha(), 1, 1e-9);

    // A damaged record's numbers read as the nearest ints (the record a fuzz run found).
    f.app.gameDataStore->setData("classic_autosave_3_2",
                                 json::parse(R"({"time":5444444444444444444444444444444,)"
                                             R"("level":7,"diff1+parse_errrtsLeft":0})"));
    // Choosing another difficulty and coming back makes the overlay read the record again; the
    // label was made from the earlier one.
    f.tapButton(o->difficultyButton(1));
    f.tapButton(o->difficultyButton(3));
    EXPECT_EQ(o->resumeButton().label(),
              resumeLabel(3, 2, false, 7, std::numeric_limits<int>::max()));

    // The record gone by the time Resume is pressed: an error, and the overlay stays.
    f.app.gameDataStore->setData("classic_autosave_3_2", std::nullopt);
    f.tapButton(o->resumeButton());
    f.runFor(100);
    EXPECT_TRUE(f.findText("Error loading auto save").isValid());
    f.tapLabel("OK");
    f.runFor(100);
    EXPECT_EQ(f.overlay(), ui::kClassicLevelScene);

    // Start, once told, enters the intro at once with a new campaign.
    f.tapButton(o->startButton());
    f.runFor(300);
    ASSERT_EQ(f.current(), ui::kClassicModeSetupScene);
    // The campaign in memory stood at level 2. Start begins again at level 1 with the difficulty
    // last selected, which is 3.
    EXPECT_EQ(f.campaign().level, 1);
    EXPECT_EQ(f.campaign().diff, 3);
    EXPECT_FALSE(f.findText("Autosave").isValid());
    EXPECT_EQ(f.app.platform->composer.getScene(ui::kClassicLevelScene), nullptr);

    // Back slides the overlay away; with standard mode unlocked there is no arrow.
    Campaign g;
    // Set before the overlay opens, as the arrow depends on it.
    g.setFlag(game::settingskey::standardUnlocked, true);
    g.openOverlay();
    EXPECT_FALSE(g.overlayScene()->arrow().isValid());
    g.tapButton(g.overlayScene()->backButton());
    g.runFor(500);
    EXPECT_EQ(g.overlay(), "");
    EXPECT_EQ(g.app.platform->composer.getScene(ui::kClassicLevelScene), nullptr);
}

}  // namespace
}  // namespace tarvenon::scenes

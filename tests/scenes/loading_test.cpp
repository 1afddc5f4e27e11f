/*
 * Runs the loading scene in a headless app, frame by frame, and checks its steps, its progress
 * bar, the device benchmark and the change to the menu. LoadingFixture supplies the scene's
 * services as small functions that write to its own records, and timedBridge puts in a bridge
 * whose clock makes the benchmark's result predictable. A Store held by shared pointer can outlive
 * a fixture, so a second fixture with the same Store acts as a later start. The last two tests
 * leave the services out, so the scene works on the app's own settings.
 */
#include "scenes/loading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/enginebridge.h"
#include "app/app.h"
#include "app/startup.h"
#include "support/appfixture.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using ::testing::ElementsAre;

// The stored benchmark as the settings keep it: the value and its "measured" mark.
struct Store {
    int value = 0;
    // Tells a measured 0 from nothing stored. A value of 5 is taken as stored even while this is
    // false, which MakesTheBridgeOnlyWhenMissing relies on.
    bool measured = false;
    // Counts the calls of storeBenchmark, so a second write of the same number can be told from no
    // write.
    int writes = 0;
};

// An engine and bridge whose clock charges every benchmark search the same time.
void timedBridge(App& app, double seconds) {
    // The engine has to exist before the bridge, which is built from a reference to it.
    app.engine = std::make_unique<engine::Engine>();
    // The time and the read count live on the heap because the clock is still called after this
    // function has returned, and copies of the clock function must share them.
    auto now = std::make_shared<double>(0);
    auto reads = std::make_shared<int>(0);
    app.dirovOziveBridge =
        std::make_unique<ai::EngineBridge>(*app.engine, app.chessboard, app.moves, app.gameModel,
                                           ai::BridgeHooks{[now, reads, seconds] {
                                                               const double t = *now;
                                                               // This counts on two clock reads for each search,
                                                               // one at its start and one at its end. Even reads
                                                               // return the time and then move it on, odd reads
                                                               // only return it: with 0.3 the reads give 0, 0.3,
                                                               // 0.3, 0.6, so each pair is 0.3 apart.
                                                               if ((*reads)++ % 2 == 0)
                                                                   *now += seconds;
                                                               return t;
                                                           },
                                                           app.console()});
}

// Has a blank menu scene and the loading scene registered and ready to enter. The services and the
// change hook hold a pointer to this object, so it must stay in place once it is built.
struct LoadingFixture {
    explicit LoadingFixture(std::shared_ptr<Store> s = std::make_shared<Store>()) : store(s) {
        auto& composer = app.platform->composer;
        composer.registerScene(ui::kMenuScene, [] { return std::make_unique<platform::Scene>(); });
        LoadingServices services;
        services.screen = [] { return LoadingScreen{160, 240, 0, 320, 480}; };
        // The Store is captured by shared pointer, so it stays alive as long as either a service
        // or a test holds it.
        services.storedBenchmark = [s] { return ai::storedBenchmark(s->value, s->measured); };
        services.storeBenchmark = [s](int highest) {
            s->value = highest;
            s->measured = true;
            ++s->writes;
        };
        services.loadUnlockables = [this] { loaded.push_back("unlockables"); };
        services.loadLeaderboardPaths = [this] { loaded.push_back("leaderboards"); };
        registerLoadingScene(app.sceneContext(), services);
        // The hook also sees the entry into the loading scene itself, so the menu is the second
        // change in the list.
        composer.setChangeHook(
            [this](const std::string& name, const platform::SceneOptions& o, bool) {
                changes.push_back({name, o.effect, o.time});
            });
    }

    // Gives null once the composer has removed the scene, so ask again after running frames
    // instead of keeping the pointer past the change to the menu.
    LoadingScene* scene() {
        return dynamic_cast<LoadingScene*>(app.platform->composer.getScene(ui::kLoadingScene));
    }

    void bridgeWithSearchTime(double seconds) { timedBridge(app, seconds); }

    // With position 0, rfind can match only at the start of a line. There is one such line for
    // each difficulty tried, the failed one included: failing at 12 gives 12 lines.
    int benchmarkLines() const {
        const auto& lines = app.platform->runtime.consoleLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
            return l.rfind("Benchmark ", 0) == 0;
        }));
    }

    // Enters the scene and runs until the menu shows; the status text after each step.
    std::vector<std::string> run() {
        auto& p = *app.platform;
        p.composer.gotoScene(ui::kLoadingScene);
        std::vector<std::string> statuses;
        // The loop does not stop when the scene goes; the frames left over let the cross-fade to
        // the menu finish.
        for (int frame = 0; frame < 120; ++frame) {
            // The step is read before the frame and compared after it, so a text is kept once per
            // step, and two steps with the same text both appear. The scene can go during the
            // frame, hence the second check for null.
            const int before = scene() ? scene()->nextStep() : 0;
            p.frame();
            if (scene() && scene()->nextStep() != before)
                statuses.push_back(scene()->statusText().text());
        }
        return statuses;
    }

    testing::HeadlessApp app;
    std::shared_ptr<Store> store;
    std::vector<std::string> loaded;
    struct Change {
        std::string name;
        platform::Effect effect;
        double time;
    };
    std::vector<Change> changes;
};

TEST(LoadingScene, CreatedWithAnEmptyFlickeringBarAndTheVolumeSet) {
    LoadingFixture f;
    f.bridgeWithSearchTime(0.3);
    f.app.platform->composer.gotoScene(ui::kLoadingScene);
    ASSERT_TRUE(f.scene());
    platform::DisplayObject bar = f.scene()->progressBar();
    EXPECT_EQ(f.scene()->statusText().text(), "Loading");
    EXPECT_DOUBLE_EQ(bar.width(), 0);
    EXPECT_DOUBLE_EQ(f.app.platform->audio.volume(), 0.1);
    // The bar flickers from full opacity towards 0.85.
    f.app.platform->frames(3);
    EXPECT_LT(bar.alpha(), 1);
    EXPECT_GE(bar.alpha(), 0.85);
}

// Ten steps give ten texts. The first two steps share one text and so do the last two, so the
// repeats belong in the list.
TEST(LoadingScene, StepsInOrderThenTheMenu) {
    LoadingFixture f;
    f.bridgeWithSearchTime(0.3);
    const auto statuses = f.run();
    EXPECT_THAT(statuses,
                ElementsAre("Loading store", "Loading store", "Loading AI script",
                            "Running device benchmark", "Extras", "Unlockables", "Leaderboards",
                            "Cleaning old scenes if they exist", "Last touches", "Last touches"));
    EXPECT_THAT(f.loaded, ElementsAre("unlockables", "leaderboards"));
    // The menu opens once, with a cross-fade of 500 ms; the loading scene is gone after it.
    ASSERT_EQ(f.changes.size(), 2u);
    EXPECT_EQ(f.changes[1].name, ui::kMenuScene);
    EXPECT_EQ(f.changes[1].effect, platform::Effect::crossFade);
    EXPECT_EQ(f.changes[1].time, 500);
    EXPECT_EQ(f.app.platform->composer.currentSceneName(), ui::kMenuScene);
    EXPECT_EQ(f.scene(), nullptr);
    const auto& lines = f.app.platform->runtime.consoleLines();
    EXPECT_THAT(lines, ::testing::Contains("10%"));
    EXPECT_THAT(lines, ::testing::Contains("100%"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Load complete"), 1);
}

TEST(LoadingScene, BarReachesFullWidthAtTheTenthStep) {
    LoadingFixture f;
    f.bridgeWithSearchTime(0.3);
    f.app.platform->composer.gotoScene(ui::kLoadingScene);
    LoadingScene* s = f.scene();
    platform::DisplayObject bar = s->progressBar();
    // Stops as soon as the tenth step is done, while the scene still exists; running on to the
    // menu would remove the scene and leave s dangling. The limit of 40 frames ends the loop if
    // the steps stall.
    for (int i = 0; i < 40 && s->nextStep() <= kLoadingSteps; ++i) f.app.platform->frame();
    EXPECT_EQ(s->nextStep(), kLoadingSteps + 1);
    // The bar is held by its left end at 30 and grows to the right, so the full 260 leaves 30 free
    // on both sides of the 320 wide screen.
    EXPECT_NEAR(bar.width(), 320 - 60, 1e-9);
    EXPECT_DOUBLE_EQ(bar.anchorX(), 0);
    EXPECT_DOUBLE_EQ(bar.x(), 30);
    EXPECT_DOUBLE_EQ(bar.y(), 465);
}

// The two fixtures share one Store, and the inner block destroys the first app before the second
// is built, so the result reaches the later run through the Store.
TEST(LoadingScene, BenchmarkRunsOnceAtFirstStartAndIsReadAfter) {
    auto store = std::make_shared<Store>();
    {
        LoadingFixture first(store);
        first.bridgeWithSearchTime(0.3);  // fails difficulty 12: highest difficulty 8
        first.run();
        EXPECT_EQ(first.benchmarkLines(), 12);
        // The highest difficulty is four below the one that failed: 12 gives 8 here, and in the
        // tests below 4 gives 0, 2 gives -2 and 14 gives 10.
        EXPECT_EQ(first.app.gameModel.highestDifficulty, 8);
    }
    EXPECT_EQ(store->value, 8);
    EXPECT_EQ(store->writes, 1);
    LoadingFixture later(store);
    later.bridgeWithSearchTime(0.3);
    later.run();
    EXPECT_EQ(later.benchmarkLines(), 0);
    EXPECT_EQ(later.app.gameModel.highestDifficulty, 8);
    EXPECT_EQ(store->writes, 1);
}

// A result of 0 equals the initial value in the Store, so the mark has to keep the second run from
// measuring again. A negative result is just as final.
TEST(LoadingScene, MeasuredZeroIsNotMeasuredAgain) {
    struct Case {
        double searchSeconds;
        int highest;
    } cases[] = {
        {2.8, 0},   // fails difficulty 4
        {3.8, -2},  // fails difficulty 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        auto store = std::make_shared<Store>();
        for (int run = 0; run < 2; ++run) {
            LoadingFixture f(store);
            f.bridgeWithSearchTime(c.searchSeconds);
            f.run();
            EXPECT_EQ(f.app.gameModel.highestDifficulty, c.highest);
            EXPECT_EQ(f.benchmarkLines() > 0, run == 0);
        }
        EXPECT_EQ(store->writes, 1);
        EXPECT_EQ(store->value, c.highest);
    }
}

TEST(LoadingScene, MakesTheBridgeOnlyWhenMissing) {
    LoadingFixture f;
    // The stored 5 makes the benchmark step read instead of measure, so the bridge is seen to be
    // made even when no search is run.
    f.store->value = 5;
    f.run();
    ASSERT_TRUE(f.app.dirovOziveBridge);
    EXPECT_EQ(f.app.gameModel.highestDifficulty, 5);
    EXPECT_EQ(f.benchmarkLines(), 0);

    LoadingFixture g;
    g.bridgeWithSearchTime(0.3);
    // Kept only to compare addresses: the same pointer after the run shows that the existing
    // bridge was left in place.
    const ai::EngineBridge* kept = g.app.dirovOziveBridge.get();
    g.run();
    EXPECT_EQ(g.app.dirovOziveBridge.get(), kept);
}

TEST(LoadingScene, HeadlessBenchmarkWithTheAppClock) {
    // The processor clock of the headless backend stands still: every difficulty passes
    // until the limit drops below zero at 14.
    LoadingFixture f;
    f.run();
    EXPECT_EQ(f.benchmarkLines(), 14);
    EXPECT_EQ(f.app.gameModel.highestDifficulty, 10);
    EXPECT_EQ(f.store->value, 10);
}

// The first scene of a started app: start-up enters it, it opens the menu and stores the
// benchmark in the settings.
TEST(LoadingScene, AfterStartUpOpensTheMenu) {
    testing::AppFixture f;
    // Registered before start(), because start-up enters this scene by itself. With no services
    // passed, the scene uses the app's own, so the result can be read from the settings
    // afterwards.
    registerLoadingScene(f.app.sceneContext());
    f.start(2);
    EXPECT_EQ(f.app.platform->composer.currentSceneName(), ui::kLoadingScene);
    f.app.platform->frames(60);
    EXPECT_EQ(f.app.platform->composer.currentSceneName(), ui::kMenuScene);
    EXPECT_EQ(f.app.platform->composer.getScene(ui::kLoadingScene), nullptr);
    EXPECT_EQ(f.app.gameModel.highestDifficulty, 10);
    EXPECT_EQ(ai::readDeviceBenchmark(*f.app.gameSettings), 10);
    EXPECT_TRUE(f.app.unlockables);
    EXPECT_TRUE(f.app.leaderboardPaths);
    EXPECT_DOUBLE_EQ(f.hb.masterVolume(), 0.1);
}

// The App's own wiring: the settings file keeps the benchmark, also a measured 0, across runs.
TEST(LoadingScene, AppServicesKeepTheBenchmarkInTheSettings) {
    // The process number keeps test processes that run side by side out of each other's files. The
    // folder is emptied first, since a number can come round again with files left from an aborted
    // run.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvenon-loading-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Each pass builds and destroys a whole app, so what the second one knows of the benchmark
    // comes from the files in dir.
    for (int run = 0; run < 2; ++run) {
        testing::HeadlessApp app(platform::HeadlessOptions{.documents = dir});
        app.gameSettings = std::make_unique<game::GameSettings>(app.platform->files, app.console());
        app.gameSettings->init();
        app.platform->composer.registerScene(ui::kMenuScene,
                                             [] { return std::make_unique<platform::Scene>(); });
        registerLoadingScene(app.sceneContext());
        // Fails difficulty 4: highest difficulty 0.
        timedBridge(app, 2.8);
        // Set to a number that the benchmark does not give here, so the 0 checked below must come
        // from the scene and not from a value left alone.
        app.gameModel.highestDifficulty = 1;
        app.platform->composer.gotoScene(ui::kLoadingScene);
        app.platform->frames(60);
        const auto& lines = app.platform->runtime.consoleLines();
        const bool measured = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Benchmark failed", 0) == 0;
        });
        EXPECT_EQ(app.gameModel.highestDifficulty, 0) << run;
        EXPECT_EQ(measured, run == 0) << "the benchmark runs at the first start only";
        EXPECT_TRUE(app.unlockables);
        EXPECT_TRUE(app.leaderboardPaths);
        EXPECT_EQ(app.gameSettings->getDeviceBenchmark(), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvenon::scenes

/*
 * Pins down the order of scene events and which objects may take touches around scene changes and
 * overlays. The fixture registers three scene names whose scenes write to one shared log, so the
 * log shows how the events of two scenes interleave. Without an effect a change is finished when
 * the call returns; with one, the "will" events come at once and the "did" events after frames
 * have run for the effect's time. Tests therefore clear the log before the step they check and run
 * past the effect before looking for its end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

// Records its events into a shared log; optional hooks run inside them.
struct LogScene : Scene {
    std::vector<std::string>& log;
    std::function<void(LogScene&, const std::string&)> hook;
    explicit LogScene(std::vector<std::string>& l) : log(l) {}
    // The entry is logged before the hook runs, so whatever a hook adds stands after its event,
    // and an event whose hook throws is still recorded.
    void note(const std::string& what) {
        log.push_back(sceneName() + ":" + what);
        if (hook) hook(*this, what);
    }
    static std::string ph(const SceneEvent& e) {
        return e.phase == ScenePhase::will ? "will" : "did";
    }
    void create(SceneEvent&) override { note("create"); }
    void show(SceneEvent& e) override { note("show-" + ph(e)); }
    void hide(SceneEvent& e) override { note("hide-" + ph(e)); }
    void destroy(SceneEvent&) override { note("destroy"); }
};

// Registers the scenes before each test body. The factories run when a scene is first entered, or
// entered again after its removal.
struct ComposerFixture : ::testing::Test {
    Headless h;
    std::vector<std::string> log;
    std::function<void(LogScene&, const std::string&)> hook;
    void SetUp() override {
        for (const char* name : {"menu", "game", "popup"}) {
            h.p.composer.registerScene(name, [this] {
                auto s = std::make_unique<LogScene>(log);
                // The fixture's hook is looked up at each event and not copied, so a test can set
                // it after the scenes have been registered.
                s->hook = [this](LogScene& sc, const std::string& w) {
                    if (hook) hook(sc, w);
                };
                return s;
            });
        }
    }
};

TEST_F(ComposerFixture, GotoSceneEventOrderAroundTheEffect) {
    h.p.composer.gotoScene("menu");
    EXPECT_EQ(log, (std::vector<std::string>{"menu:create", "menu:show-will", "menu:show-did"}));
    log.clear();
    h.p.composer.gotoScene("game", {.effect = Effect::crossFade, .time = 100});
    // The old scene hears first that it will hide; only then is the new one built and told that it
    // will show.
    EXPECT_EQ(log, (std::vector<std::string>{"menu:hide-will", "game:create", "game:show-will"}));
    EXPECT_TRUE(h.p.composer.isChanging());
    h.p.runFor(50);
    EXPECT_EQ(log.size(), 3u);  // the effect runs
    Scene* game = h.p.composer.getScene("game");
    // Halfway through the effect the alpha is only held between its ends, which leaves the exact
    // curve and frame timing open.
    EXPECT_GT(game->view().alpha(), 0);
    EXPECT_LT(game->view().alpha(), 1);
    h.p.runFor(100);
    EXPECT_EQ(log, (std::vector<std::string>{"menu:hide-will", "game:create", "game:show-will",
                                             "menu:hide-did", "game:show-did"}));
    EXPECT_EQ(h.p.composer.currentSceneName(), "game");
    // The scene left behind is hidden but kept, which is why going back to it needs no second
    // create.
    EXPECT_FALSE(h.p.composer.getScene("menu")->view().isVisible());
    EXPECT_EQ(game->view().alpha(), 1);
    // Back to the kept scene: no second create.
    log.clear();
    h.p.composer.gotoScene("menu");
    EXPECT_EQ(log, (std::vector<std::string>{"game:hide-will", "menu:show-will", "game:hide-did",
                                             "menu:show-did"}));
}

TEST_F(ComposerFixture, RemoveSceneFromItsOwnHideDid) {
    // The scene asks for its own removal while its event is still running. The destroy has to wait
    // until the hook has returned, or the scene would be deleted under its own code; the log
    // proves this by "after-remove-call" standing before "game:destroy".
    hook = [this](LogScene& s, const std::string& what) {
        if (s.sceneName() == "game" && what == "hide-did") {
            h.p.composer.removeScene("game");
            log.push_back("after-remove-call");
        }
    };
    h.p.composer.gotoScene("game");
    // The handles are taken while the scene lives, so that their validity can be asked once the
    // scene and its view are gone.
    DisplayObject view = h.p.composer.getScene("game")->view();
    auto child = h.p.display.newRect(view, 0, 0, 5, 5);
    h.p.composer.gotoScene("menu", {.effect = Effect::fade, .time = 100});
    h.p.runFor(200);
    EXPECT_EQ(h.p.composer.getScene("game"), nullptr);
    EXPECT_FALSE(view.isValid());
    EXPECT_FALSE(child.isValid());
    std::vector<std::string> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"game:hide-did", "after-remove-call", "game:destroy",
                                              "menu:show-did"}));
    // Entering it again builds it afresh.
    log.clear();
    h.p.composer.gotoScene("game");
    // Entry 0 is the hide of the menu, so the create of the new scene is entry 1.
    EXPECT_EQ(log[1], "game:create");
}

TEST_F(ComposerFixture, ParamsArePassedByReference) {
    auto params = std::make_shared<Params>();
    params->set("log", std::vector<int>{1, 2, 3});
    ParamsRef seen;
    // Hands the params it was created with to the test, which compares the pointers and then
    // changes the vector through one to read it through the other.
    struct P : Scene {
        ParamsRef& out;
        explicit P(ParamsRef& o) : out(o) {}
        void create(SceneEvent& e) override { out = e.params; }
    };
    h.p.composer.registerScene("replay", [&] { return std::make_unique<P>(seen); });
    h.p.composer.gotoScene("replay", {.params = params});
    ASSERT_EQ(seen.get(), params.get());
    seen->get<std::vector<int>>("log")->push_back(4);
    EXPECT_EQ(params->get<std::vector<int>>("log")->size(), 4u);
    EXPECT_EQ(params->get<std::string>("log"), nullptr);  // wrong type: no value
}

TEST_F(ComposerFixture, ModalOverlaySwallowsTouchesAndASceneChangeClosesIt) {
    h.p.composer.gotoScene("menu");
    int sceneTouches = 0;
    h.countTouches(h.p.composer.getScene("menu")->view(), sceneTouches);
    h.tap(100, 100);
    // A tap counts twice, once for the press and once for the lift.
    EXPECT_EQ(sceneTouches, 2);

    log.clear();
    h.p.composer.showOverlay("popup", {.effect = Effect::fade, .time = 100, .isModal = true});
    EXPECT_EQ(log, (std::vector<std::string>{"popup:create", "popup:show-will"}));
    h.p.runFor(150);
    EXPECT_EQ(log.back(), "popup:show-did");
    EXPECT_TRUE(h.p.composer.isOverlayModal());
    h.tap(100, 100);
    EXPECT_EQ(sceneTouches, 2);  // swallowed

    // While the overlay hides it takes nothing; once gone the scene gets touches again.
    int overlayTouches = 0;
    auto o = h.p.display.newRect(h.p.composer.getScene("popup")->view(), 160, 240, 50, 50);
    o.setTouchListener([&](const TouchEvent&) {
        ++overlayTouches;
        return true;
    });
    h.tap(160, 240);
    EXPECT_EQ(overlayTouches, 2);
    h.p.composer.hideOverlay(Effect::fade, 100);
    // The overlay is still visible for its 100 ms fade here, yet it must already refuse the tap.
    h.tap(160, 240);
    EXPECT_EQ(overlayTouches, 2);
    h.p.runFor(150);
    EXPECT_EQ(h.p.composer.overlayName(), "");
    // A hidden overlay is destroyed, unlike a scene left by gotoScene, which is kept.
    EXPECT_EQ(h.p.composer.getScene("popup"), nullptr);
    h.tap(100, 100);
    EXPECT_EQ(sceneTouches, 4);

    // A scene change closes an open overlay first.
    h.p.composer.showOverlay("popup", {.isModal = true});
    log.clear();
    // The overlay's whole closing, down to its destroy, comes before any event of the two scenes,
    // even though the overlay was modal.
    h.p.composer.gotoScene("game");
    EXPECT_EQ(log[0], "popup:hide-will");
    EXPECT_EQ(log[1], "popup:hide-did");
    EXPECT_EQ(log[2], "popup:destroy");
    EXPECT_EQ(h.p.composer.overlayName(), "");
}

// A finger already down when a gate closes over it (a modal overlay opens over its scene, an
// overlay it holds starts hiding, its scene starts changing) is cancelled at once, and the
// rest of it acts on nothing, not even after the gate has opened again: lifted where the
// player now sees the scene, it must not act on what lay hidden under the dialog.
TEST_F(ComposerFixture, TouchesInProgressEndWhenAGateClosesOverThem) {
    // One way for a gate to close: whether the finger holds an object of the overlay or of the
    // scene, and the call that closes the gate.
    struct Case {
        const char* name;
        bool onOverlay;  // the finger holds an object of the overlay, else of the scene
        std::function<void(Composer&)> close;
    };
    const Case cases[] = {
        {"modal overlay opens", false,
         [](Composer& c) {
             c.showOverlay("popup", {.effect = Effect::fade, .time = 100, .isModal = true});
         }},
        {"overlay hides", true, [](Composer& c) { c.hideOverlay(Effect::slideDown, 400); }},
        {"scene changes", false,
         [](Composer& c) { c.gotoScene("game", {.effect = Effect::fade, .time = 100}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform hides the fixture's own, so no scene, overlay or finger is carried over
        // from the case before.
        Headless h;
        for (const char* name : {"menu", "game", "popup"})
            h.p.composer.registerScene(name, [this] { return std::make_unique<LogScene>(log); });
        h.p.composer.gotoScene("menu");
        if (c.onOverlay) h.p.composer.showOverlay("popup", {.isModal = true});
        DisplayObject parent = h.p.composer.getScene(c.onOverlay ? "popup" : "menu")->view();
        std::vector<TouchPhase> phases;
        auto held = h.p.display.newRect(parent, 100, 100, 60, 60);
        held.setTouchListener([&](const TouchEvent& e) {
            phases.push_back(e.phase);
            // With the focus set, later events of this finger would go to the object wherever the
            // finger is, so silence afterwards cannot come from a missed hit.
            if (e.phase == TouchPhase::began) h.p.input.setFocus(held, e.id);
            return true;
        });
        h.hb.touchBegan(100, 100, 1);
        // The press has to be delivered before the gate closes; otherwise there would be nothing
        // to cancel.
        h.p.frame();
        c.close(h.p.composer);
        // No frame has run since the close, so the cancel must arrive within that call, and the
        // focus must be released with it.
        EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::cancelled}));
        EXPECT_FALSE(h.p.input.focus(1).isValid());
        // The finger moves and lifts once everything has settled: nothing hears of it.
        h.p.runFor(500);
        if (!c.onOverlay && h.p.composer.overlayName() != "") h.p.composer.hideOverlay();
        h.p.runFor(50);
        // The object reaches from 70 to 130, so (110, 110) still lies on it; the move and the lift
        // are ignored because the touch was cancelled and not because they miss.
        h.hb.touchMoved(110, 110, 1);
        h.p.frame();
        h.hb.touchEnded(110, 110, 1);
        h.p.frame();
        EXPECT_EQ(phases.size(), 2u);
        // Where the object is still shown, the next touch is a touch like any other.
        if (!held.isShownOnStage()) continue;
        // Only the modal case gets here, since in the others the held object is gone or hidden. A
        // new finger adds a press and a lift to the two phases already seen, which makes four.
        h.hb.touchBegan(100, 100, 2);
        h.p.frame();
        h.hb.touchEnded(100, 100, 2);
        h.p.frame();
        EXPECT_EQ(phases.size(), 4u);
    }
}

TEST_F(ComposerFixture, NothingTakesTouchesDuringASceneEffect) {
    h.p.composer.gotoScene("menu");
    int touches = 0;
    h.p.composer.gotoScene("game", {.effect = Effect::slideUp, .time = 200});
    h.countTouches(h.p.composer.getScene("game")->view(), touches);
    h.tap(160, 240);
    EXPECT_EQ(touches, 0);
    // The effect lasts 200 ms, so 250 ms is past its end and the same tap now counts.
    h.p.runFor(250);
    h.tap(160, 240);
    EXPECT_EQ(touches, 2);
}

TEST_F(ComposerFixture, UnknownSceneIsAnErrorLineNotACrash) {
    h.p.composer.gotoScene("nowhere");
    EXPECT_EQ(h.p.composer.currentSceneName(), "");
    // The failed change leaves a console line naming the scene, and no scene becomes current.
    EXPECT_NE(h.p.runtime.consoleLines().back().find("nowhere"), std::string::npos);
}

TEST_F(ComposerFixture, SceneErrorsReachTheHandler) {
    int errors = 0;
    h.p.runtime.setUnhandledErrorHandler([&](const ErrorEvent&) { ++errors; });
    // The exception is caught around the event and passed to the handler once; the change itself
    // carries on, so the scene is still the current one afterwards.
    hook = [](LogScene&, const std::string& what) {
        if (what == "create") throw std::runtime_error("broken scene");
    };
    h.p.composer.gotoScene("menu");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(h.p.composer.currentSceneName(), "menu");
}

}  // namespace
}  // namespace tarvenon::platform

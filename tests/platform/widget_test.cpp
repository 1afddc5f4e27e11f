/*
 * Feeds touches and keys into a headless platform and checks how buttons, switches, sliders and
 * text fields answer. Input goes in through the host object h.hb, h.p.frame() lets the platform
 * act on it, and the widget's callbacks append to a local log that is compared with the expected
 * sequence. Later tests build touch-taking widgets from one table and place them in a scroll view,
 * to check which finger may act on a widget and when the scroll view takes a drag away. Checks
 * follow a frame or a tap, since queued input may not have reached the widget before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(Button, PressReleaseAndSlidingOff) {
    Headless h;
    std::vector<std::string> got;
    // The two fill colours are the face at rest and the face while pressed; the checks below read
    // them back through face().
    Button b =
        h.p.widget.newButton(h.p.stage.sceneLayer(),
                             {.id = "play",
                              .x = 100,
                              .y = 100,
                              .width = 80,
                              .height = 40,
                              .label = "Play",
                              .fillColor = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}},
                              .onPress = [&](const TouchEvent&) { got.push_back("press"); },
                              .onRelease = [&](const TouchEvent&) { got.push_back("release"); }});
    EXPECT_EQ(b.label(), "Play");
    h.hb.touchBegan(100, 100);
    h.p.frame();
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(b.face().fillColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The lift is 10 units right and 5 down from the press, still on the 80 by 40 face, so it
    // counts as a release.
    h.hb.touchEnded(110, 105);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(b.face().fillColor(), (Color{1, 1, 1, 1}));

    // Released away from the face: no release.
    got.clear();
    h.hb.touchBegan(100, 100);
    h.hb.touchMoved(300, 300);
    h.hb.touchEnded(300, 300);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"press"}));

    // A disabled button swallows the whole tap: neither the press nor the release callback runs.
    b.setEnabled(false);
    got.clear();
    h.tap(100, 100);
    EXPECT_TRUE(got.empty());
    // Removing the view leaves b as a handle to nothing. Setting a label through it is ignored,
    // and reading one gives an empty string, neither the old "Play" nor the new "x".
    b.view().removeSelf();
    b.setLabel("x");  // inert
    EXPECT_EQ(b.label(), "");
}

TEST(Button, ImageFormShowsTheOverImageWhilePressed) {
    Headless h;
    int released = 0;
    // Both pictures exist from the start as children of the button's view. Pressing only swaps
    // which of them is visible, and the lift swaps them back.
    Button b = h.p.widget.newButton(h.p.stage.sceneLayer(),
                                    {.x = 100,
                                     .y = 100,
                                     .width = 60,
                                     .height = 60,
                                     .shape = ButtonShape::image,
                                     .defaultFile = "images/play.png",
                                     .overFile = "images/play_over.png",
                                     .onRelease = [&](const TouchEvent&) { ++released; }});
    DisplayObject normal = b.face();
    ASSERT_EQ(normal.kind(), Kind::image);
    // The button gives access to its resting picture through face() but the pressed one has to be
    // searched for: it is the image child that is not the face. If none is found, over stays an
    // invalid handle and the assertion below stops the test before it is used.
    DisplayObject over;
    for (int i = 0; i < b.view().numChildren(); ++i)
        if (b.view().child(i).kind() == Kind::image && !(b.view().child(i) == normal))
            over = b.view().child(i);
    ASSERT_TRUE(over.isValid());
    EXPECT_TRUE(normal.isVisible());
    EXPECT_FALSE(over.isVisible());
    h.hb.touchBegan(100, 100);
    h.p.frame();
    EXPECT_FALSE(normal.isVisible());
    EXPECT_TRUE(over.isVisible());
    h.hb.touchEnded(100, 100);
    h.p.frame();
    EXPECT_TRUE(normal.isVisible());
    EXPECT_FALSE(over.isVisible());
    EXPECT_EQ(released, 1);

    // A missing picture still leaves a button that can be pressed.
    h.hb.setImageMissing("images/none.png");
    Button fallback = h.p.widget.newButton(h.p.stage.sceneLayer(),
                                           {.x = 200,
                                            .y = 300,
                                            .shape = ButtonShape::image,
                                            .defaultFile = "images/none.png",
                                            .onRelease = [&](const TouchEvent&) { ++released; }});
    EXPECT_TRUE(fallback.face().isValid());
    h.tap(200, 300);
    // Both buttons count into the same variable, so 2 means one release from each.
    EXPECT_EQ(released, 2);
}

TEST(Button, AnInstalledFactoryMakesEveryButton) {
    Headless h;
    int made = 0;
    // The factory builds through newPlainButton because newButton is the call that leads here;
    // using newButton inside would enter the factory again without end.
    h.p.widget.setButtonFactory([&](DisplayObject parent, ButtonOptions o) {
        ++made;
        return h.p.widget.newPlainButton(parent, std::move(o));
    });
    h.p.widget.newButton(h.p.stage.sceneLayer(), {.label = "A"});
    EXPECT_EQ(made, 1);
}

TEST(Switch, TogglesBetweenTheTwoSheetFrames) {
    Headless h;
    auto sheet = h.p.display.newImageSheet("images/switch.png", 100, 100, 2);
    std::vector<bool> states;
    Switch s = h.p.widget.newSwitch(
        h.p.stage.sceneLayer(),
        {.x = 50, .y = 50, .width = 40, .height = 40, .sheet = sheet, .onRelease = [&](bool on) {
             states.push_back(on);
         }});
    EXPECT_FALSE(s.isOn());
    h.tap(50, 50);
    h.tap(50, 50);
    // The callback gets the state after the change: the switch starts off, so the first tap
    // reports true and the second false.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    s.setState(true);
    // Setting the state from code also changes the picture; the on state is shown by sheet frame
    // 2.
    EXPECT_EQ(s.view().child(0).frame(), 2);
}

TEST(Slider, ValueFollowsTheFinger) {
    Headless h;
    std::vector<int> values;
    Slider s = h.p.widget.newSlider(
        h.p.stage.sceneLayer(),
        {.x = 160, .y = 100, .width = 200, .value = 30, .listener = [&](const SliderEvent& e) {
             values.push_back(e.value);
         }});
    EXPECT_EQ(s.value(), 30);
    // The track is 200 wide and centred on 160, so it runs from 60 to 260. Pressing at 160 jumps
    // the value from 30 to (160 - 60) / 200 = 50 percent.
    h.hb.touchBegan(160, 100);
    h.hb.touchMoved(210, 100);
    h.hb.touchMoved(400, 100);  // beyond the end: clamped
    h.hb.touchEnded(400, 100);
    h.p.frame();
    // One value per touch event: 210 gives (210 - 60) / 200 = 75, 400 is held at 100, and the lift
    // reports 100 once more. Four events within a single frame are not merged.
    EXPECT_EQ(values, (std::vector<int>{50, 75, 100, 100}));
}

// Every touch-taking widget, at (160, 100) inside a full-width scroll view, with a log of
// what it did. The log shows only the widget's own reactions.
struct TouchedWidget {
    const char* name;
    // Builds the widget under the given parent and returns its view. The callbacks keep a
    // reference to log, so log has to outlive the widget.
    std::function<DisplayObject(Widgets&, DisplayObject parent, std::vector<std::string>& log)>
        make;
};

const char* phaseName(TouchPhase p) {
    // Indexed by the numeric value of the phase, so the names must stay in the order of the
    // TouchPhase enumerators, and a further phase needs a further entry or the read goes past the
    // end.
    static const char* names[] = {"began", "moved", "ended", "cancelled"};
    return names[static_cast<int>(p)];
}

std::vector<TouchedWidget> touchedWidgets() {
    // Returns a maker for one button shape. The shape is captured by value because the maker runs
    // long after this call has returned.
    auto button = [](ButtonShape shape) {
        return [shape](Widgets& w, DisplayObject parent, std::vector<std::string>& log) {
            // The y of 60 is within the scroll content. The scroll view is 400 high and centred on
            // 240, so its top is at 40 and the widget lands at 40 + 60 = 100 on the screen.
            return w
                .newButton(
                    parent,
                    {.x = 160,
                     .y = 60,
                     .width = 80,
                     .height = 40,
                     .shape = shape,
                     .defaultFile = "images/play.png",
                     .onPress = [&log](const TouchEvent&) { log.push_back("press"); },
                     .onRelease = [&log](const TouchEvent&) { log.push_back("release"); },
                     .onEvent = [&log](const TouchEvent& e) { log.push_back(phaseName(e.phase)); }})
                .view();
        };
    };
    return {
        {"button", button(ButtonShape::rect)},
        {"image button", button(ButtonShape::image)},
        {"switch",
         [](Widgets& w, DisplayObject parent, std::vector<std::string>& log) {
             return w
                 .newSwitch(parent,
                            {.x = 160,
                             .y = 60,
                             .width = 40,
                             .height = 40,
                             .onPress = [&log](bool) { log.push_back("press"); },
                             .onRelease = [&log](bool on) { log.push_back(on ? "on" : "off"); }})
                 .view();
         }},
        {"slider",
         [](Widgets& w, DisplayObject parent, std::vector<std::string>& log) {
             return w
                 .newSlider(parent, {.x = 160,
                                     .y = 60,
                                     .width = 200,
                                     .listener =
                                         [&log](const SliderEvent& e) {
                                             // Entries read like "began:50", which is what a press
                                             // in the middle of the track gives.
                                             log.push_back(std::string(phaseName(e.phase)) + ":" +
                                                           std::to_string(e.value));
                                         }})
                 .view();
         }},
        {"text field",
         [](Widgets& w, DisplayObject parent, std::vector<std::string>& log) {
             return w
                 .newTextField(parent, {.x = 160,
                                        .y = 60,
                                        .width = 200,
                                        .height = 30,
                                        .listener =
                                            [&log](const TextInputEvent& e) {
                                                // Only gaining the focus is logged. The holder's
                                                // lift must add to the log in the shared test, so a
                                                // field has to take the focus on the lift and not
                                                // already on the press.
                                                if (e.phase == TextInputPhase::began)
                                                    log.push_back("focus");
                                            }})
                 .view();
         }},
    };
}

// A fresh platform, scroll view and widget for one scenario. h comes first because the scroll view
// is made from it, and an instance must not be copied or moved, since the widget's callbacks refer
// to its log.
struct WidgetInScroll {
    Headless h;
    ScrollView scroll = h.p.widget.newScrollView(h.p.stage.sceneLayer(),
                                                 {.x = 160, .y = 240, .width = 320, .height = 400});
    std::vector<std::string> log;
    DisplayObject widget;
    explicit WidgetInScroll(const TouchedWidget& w) {
        widget = w.make(h.p.widget, scroll.content(), log);
    }
    // Runs a frame after each event, so the log and the focus can be checked between steps of one
    // gesture.
    void touch(TouchPhase phase, double x, double y, long id = 1) {
        h.hb.touch(phase, x, y, id);
        h.p.frame();
    }
};

TEST(Widgets, OnlyTheTouchThatBeganOnAWidgetActsOnIt) {
    for (const auto& w : touchedWidgets()) {
        SCOPED_TRACE(w.name);
        {
            // A finger that began outside every widget and is lifted over this one.
            WidgetInScroll f(w);
            // (20, 20) lies above the top edge of the scroll view at 40, so neither the scroll
            // view nor the widget sees this finger begin.
            f.touch(TouchPhase::began, 20, 20, 2);
            f.touch(TouchPhase::moved, 160, 100, 2);
            f.touch(TouchPhase::ended, 160, 100, 2);
            EXPECT_TRUE(f.log.empty());
        }
        {
            // A second finger lifted over the widget while the first still holds it.
            WidgetInScroll f(w);
            f.touch(TouchPhase::began, 160, 100, 1);
            // A copy of what the press alone logged. Widgets log different words, so the checks
            // compare against this instead of fixed text.
            const auto held = f.log;
            f.touch(TouchPhase::began, 20, 20, 2);
            f.touch(TouchPhase::ended, 170, 100, 2);
            EXPECT_EQ(f.log, held);
            // Nor does a second finger that presses it meanwhile.
            f.touch(TouchPhase::began, 170, 100, 3);
            f.touch(TouchPhase::ended, 170, 100, 3);
            EXPECT_EQ(f.log, held);
            // The first finger is still bound to the widget after the other two have come and
            // gone.
            EXPECT_EQ(f.h.p.input.focus(1), f.widget);
            f.touch(TouchPhase::ended, 160, 100, 1);
            EXPECT_GT(f.log.size(), held.size());  // the holder's lift still acts
        }
        {
            // The scroll view takes the touch over: the widget lets go without acting, and
            // the rest of the drag, lifted over the widget, stays with the scroll view.
            WidgetInScroll f(w);
            f.touch(TouchPhase::began, 160, 100);
            // A vertical drag of 30 units is enough for the scroll view to claim the finger.
            f.touch(TouchPhase::moved, 160, 130);
            EXPECT_EQ(f.h.p.input.focus(1), f.scroll.view());
            // Taken after the takeover, so an entry for the cancelled phase is allowed; what
            // follows must add nothing.
            const auto cancelled = f.log;
            f.touch(TouchPhase::moved, 160, 100);
            f.touch(TouchPhase::ended, 160, 100);
            EXPECT_EQ(f.log, cancelled);
        }
    }
}

TEST(TextField, TypingEditingAndSubmitting) {
    Headless h;
    std::vector<std::string> events;
    TextField f = h.p.widget.newTextField(
        h.p.stage.sceneLayer(),
        {.x = 160,
         .y = 100,
         .width = 200,
         .height = 30,
         .text = "Hello",
         .selectAll = true,
         .listener = [&](const TextInputEvent& e) {
             // Same order as the TextInputPhase enumerators, whose value is the index.
             static const char* names[] = {"began", "editing", "submitted", "ended"};
             events.push_back(std::string(names[static_cast<int>(e.phase)]) + ":" + e.text);
         }});
    h.tap(160, 100);
    EXPECT_TRUE(f.hasFocus());
    EXPECT_TRUE(h.hb.textInputActive());
    h.hb.typeText("ab");  // replaces the selected text
    h.hb.typeText("é");
    // Deletes a whole character: "é" is two bytes in UTF-8, and taking one byte would leave broken
    // text instead of "ab".
    h.hb.key("deleteBack");
    h.hb.key("enter");
    h.p.frame();
    EXPECT_EQ(f.text(), "ab");
    // Enter submits but does not end the editing, so there is no "ended" entry yet.
    EXPECT_EQ(events, (std::vector<std::string>{"began:Hello", "editing:ab", "editing:abé",
                                                "editing:ab", "submitted:ab"}));
    // An empty object takes the focus away. The field reports "ended" within this call, as no
    // frame runs before the checks.
    h.p.widget.setKeyboardFocus({});
    EXPECT_FALSE(h.hb.textInputActive());
    EXPECT_EQ(events.back(), "ended:ab");

    // A secure field shows stars only.
    TextField pw = h.p.widget.newTextField(h.p.stage.sceneLayer(),
                                           {.y = 200, .text = "abc", .isSecure = true});
    // Child 1 of the view is the text label. It gets one star per character, while text() keeps
    // the real content.
    EXPECT_EQ(pw.view().child(1).text(), "***");
    EXPECT_EQ(pw.text(), "abc");
}

TEST(TextField, TextBoxTakesLineBreaksAndWraps) {
    Headless h;
    std::vector<std::string> texts;
    // 10 pt: 6 units a character; the box wraps at 60 - 8 units.
    TextField box = h.p.widget.newTextField(h.p.stage.sceneLayer(),
                                            {.x = 160,
                                             .y = 200,
                                             .width = 60,
                                             .height = 80,
                                             .multiline = true,
                                             .fontSize = 10,
                                             .listener = [&](const TextInputEvent& e) {
                                                 if (e.phase == TextInputPhase::submitted)
                                                     texts.push_back("submitted");
                                             }});
    h.tap(160, 200);
    ASSERT_TRUE(box.hasFocus());
    h.hb.typeText("one two three");
    h.hb.key("enter");
    h.hb.typeText("four");
    h.p.frame();
    EXPECT_EQ(box.text(), "one two three\nfour");
    EXPECT_TRUE(texts.empty());  // enter is a line break in a box, not a submit
    DisplayObject label = box.view().child(1);
    // 52 units hold 8 characters of 6. "one two" needs 42 and fits, adding " three" would need 78,
    // so the line breaks there; "four" starts a line of its own because of the typed break.
    EXPECT_EQ(label.textLines(), (std::vector<std::string>{"one two", "three", "four"}));

    // Keys other than editing ones stay with the box; the back key goes on.
    h.hb.key("x");
    h.hb.key("back");
    h.p.frame();
    // Stops the test here if the list is empty, as the next line reads its first element. A size
    // of 1 also shows that "x" and the earlier enter were consumed.
    ASSERT_EQ(h.hb.unhandledKeys().size(), 1u);
    EXPECT_EQ(h.hb.unhandledKeys()[0].keyName, "back");
}

}  // namespace
}  // namespace tarvenon::platform

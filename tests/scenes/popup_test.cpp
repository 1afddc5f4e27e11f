/*
 * Opens the popup scenes over a started app and checks their layout, touches, dragging, fade-in
 * and text input. The fixture's buttons note their index in a shared list and then hide the
 * overlay, so each opening yields one press and the next press needs a new opening. Tests build
 * the parameters, open the scene and read its dialog. References into a dialog belong to that
 * opening and are fetched again after the next.
 */
#include "scenes/popup.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;
using testing::centreOf;

struct PopupFixture : AppFixture {
    std::vector<int> pressed;
    PopupFixture() {
        start();
        app.analytics->hideOverlayTracked();  // the stand-in's own dialog
        // That dialog has to be gone before a test opens a popup of its own.
        p.runFor(300);
    }
    ui::PopupButton button(const std::string& title, int index) {
        ui::PopupButton b;
        b.title = title;
        b.buttonPushed = [this, index](const platform::TouchEvent& e) {
            // The handler is told the phase of the touch. Without this check a call for another
            // phase would count as a press too.
            if (e.phase != platform::TouchPhase::ended) return;
            pressed.push_back(index);
            app.analytics->hideOverlayTracked(platform::Effect::fade, 100);
        };
        return b;
    }
    void open(const std::string& scene, ui::PopupParams params) {
        auto sp = std::make_shared<platform::Params>();
        sp->set(ui::kPopupParamsKey, std::move(params));
        app.analytics->showOverlayTracked(
            scene, {.effect = platform::Effect::fade, .time = 100, .params = sp, .isModal = true});
        // Covers the 100 ms fade with room to spare. A popup that rises from the bottom needs
        // longer, and its test waits on.
        p.runFor(400);
    }
    // The cast is unchecked, so this is for kPopupScene alone; the list variant is another type
    // and its test casts for itself.
    PopupScene& popup() { return *static_cast<PopupScene*>(p.composer.getScene(ui::kPopupScene)); }
};

// The reported indices count from 1 and the dialog's buttons from 0, so buttons[2] reports 3. With
// no delay given, buttonDelay stays unset.
ui::PopupParams threeButtons(PopupFixture& f, std::optional<double> delay = std::nullopt) {
    ui::PopupParams pp;
    pp.titleText = "Quit Game?";
    pp.bodyText = "You will lose this game.";
    pp.button1 = f.button("Yes", 1);
    pp.button2 = f.button("No", 2);
    pp.button3 = f.button("Maybe", 3);
    pp.buttonDelay = delay;
    return pp;
}

TEST(PopupScene, ButtonsReportTheirIndexAndActOnceNotDuringTheSlideOut) {
    PopupFixture f;
    f.open(ui::kPopupScene, threeButtons(f));
    auto& d = f.popup().dialog();
    ASSERT_EQ(d.buttons.size(), 3u);
    auto face = [&](int i) { return d.buttons[i].face(); };

    // A second finger on another button while the first is down: only one acts.
    const platform::Point c3 = centreOf(face(2)), c1 = centreOf(face(0));
    // The last argument tells the fingers apart. Button 3 is touched and released first, so by the
    // time the second finger lifts from button 1 the popup is already closing.
    f.hb.touchBegan(c3.x, c3.y, 1);
    f.hb.touchBegan(c1.x, c1.y, 2);
    f.p.frame();
    f.hb.touchEnded(c3.x, c3.y, 1);
    f.p.frame();
    f.hb.touchEnded(c1.x, c1.y, 2);
    f.p.frame();
    EXPECT_EQ(f.pressed, std::vector<int>{3});

    // During the slide-out nothing takes touches.
    f.tapObject(face(1));
    EXPECT_EQ(f.pressed, std::vector<int>{3});
    f.p.runFor(300);
    EXPECT_EQ(f.p.composer.overlayName(), "");
    // Hiding the popup also gives the tracking back to the screen beneath it.
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "standin");

    // The next opening is built anew and acts again.
    f.open(ui::kPopupScene, threeButtons(f));
    f.tapObject(f.popup().dialog().buttons[1].face());
    // The list is kept across openings, so the new press follows the old one.
    EXPECT_EQ(f.pressed, (std::vector<int>{3, 2}));
}

TEST(PopupScene, LayoutOfOneAndThreeButtons) {
    PopupFixture f;
    ui::PopupParams one;
    one.titleText = "Notice";
    one.button1 = f.button("Okay", 1);
    f.open(ui::kPopupScene, one);
    // The panel's width, which a single button fills completely.
    const double P = 0.9 * f.app.screenAW;
    auto& d1 = f.popup().dialog();
    ASSERT_EQ(d1.buttons.size(), 1u);
    EXPECT_DOUBLE_EQ(d1.buttons[0].face().width(), P);
    EXPECT_DOUBLE_EQ(d1.buttons[0].view().x(), f.app.screenCX);
    // No body: one empty line still, the panel 20 shorter and 15 higher.
    const double th = d1.title.height(), bh = d1.body.height();
    EXPECT_GT(bh, 0);
    EXPECT_DOUBLE_EQ(d1.height, bh + 3 * th + 30 - 20);
    EXPECT_DOUBLE_EQ(d1.panelY, f.app.screenCY - 15);
    EXPECT_DOUBLE_EQ(d1.buttons[0].view().y(), f.app.screenCY + bh / 2 + 32 - 30);
    // The press closes this popup, so the next open() starts from a clear screen.
    f.tapObject(d1.buttons[0].face());
    f.p.runFor(300);

    f.open(ui::kPopupScene, threeButtons(f, 200));
    auto& d = f.popup().dialog();
    // The first button stands on the right, the second on the left and the third between them. For
    // P = 290, Bw is 90 and the outer two are centred 95 from the middle.
    const double Bw = (P - 20) / 3;
    EXPECT_DOUBLE_EQ(d.buttons[0].view().x(), f.app.screenCX + Bw + 5);
    EXPECT_DOUBLE_EQ(d.buttons[1].view().x(), f.app.screenCX - Bw - 5);
    EXPECT_DOUBLE_EQ(d.buttons[2].view().x(), f.app.screenCX);
    EXPECT_DOUBLE_EQ(d.buttons[2].view().y(), d.buttons[0].view().y() - 2);
    EXPECT_EQ(d.buttons[0].face().height(), 0.1 * f.app.screenAH);
    f.tapObject(d.buttons[0].face());
    f.p.runFor(300);

    // A label wider than its button is drawn smaller, within the face.
    ui::PopupParams two;
    two.titleText = "Name?";
    two.button1 = f.button("Save to Device", 1);
    two.button2 = f.button("Cancel", 2);
    f.open(ui::kPopupScene, two);
    auto& d2 = f.popup().dialog();
    ASSERT_EQ(d2.buttons.size(), 2u);
    EXPECT_LT(d2.buttons[0].labelObject().fontSize(), 20);
    EXPECT_LE(d2.buttons[0].labelObject().width(), d2.buttons[0].face().width());
    // The short label keeps the size of 20, so shrinking is decided for each button by itself.
    EXPECT_DOUBLE_EQ(d2.buttons[1].labelObject().fontSize(), 20);
}

TEST(PopupScene, ButtonsFadeInAfterTheDelayTheThirdOneEarlier) {
    PopupFixture f;
    auto sp = std::make_shared<platform::Params>();
    sp->set(ui::kPopupParamsKey, threeButtons(f, 200));
    // Shown without open(), whose 400 ms would run past the fade-in this test has to catch
    // halfway.
    f.app.analytics->showOverlayTracked(ui::kPopupScene, {.params = sp, .isModal = true});
    f.p.frame();
    auto& d = f.popup().dialog();
    f.p.runFor(175);  // ~175 ms in: the third has started, the others not yet
    EXPECT_GT(d.buttons[2].view().alpha(), 0);
    EXPECT_EQ(d.buttons[0].view().alpha(), 0);
    EXPECT_EQ(d.buttons[1].view().alpha(), 0);
    f.p.runFor(300);
    EXPECT_EQ(d.buttons[0].view().alpha(), 1);
}

TEST(PopupScene, RisesFromTheBottomAndDragStopsAtTheEdges) {
    PopupFixture f;
    ui::PopupParams pp = threeButtons(f);
    pp.startY = "bottom";
    f.open(ui::kPopupScene, pp);
    // The rise is still to finish after the wait in open().
    f.p.runFor(1000);
    auto& d = f.popup().dialog();
    auto view = f.popup().group();
    // The group's y is an offset from the centred position. With screenB 480, screenCY 240 and a
    // height of 100 it is 190: the panel's centre is at 430 and its lower edge at 480, on the
    // bottom of the screen.
    EXPECT_NEAR(view.y(), f.app.screenB - f.app.screenCY - d.height / 2, 1e-6);
    EXPECT_NEAR(d.panelY + view.y() + d.height / 2, f.app.screenB, 1e-6);

    // Drag far up: the panel's centre stops on the top edge.
    auto b = d.panel.contentBounds();
    // Just inside the panel's corner, clear of the buttons, so the touch takes hold of the dialog.
    const double x = b.xMin + 5, y = b.yMin + 5;
    f.hb.touchBegan(x, y);
    f.p.frame();
    f.hb.touchMoved(x, y - 2000);
    f.p.frame();
    EXPECT_NEAR(d.panelY + view.y(), f.app.screenT, 1e-6);
    f.hb.touchMoved(x, y + 4000);
    f.p.frame();
    // Downwards the centre may pass the bottom edge by 0.15 of the height, 15 for a panel 100
    // high, while upwards it stops on the edge itself.
    EXPECT_NEAR(d.panelY + view.y(), f.app.screenB + 0.15 * d.height, 1e-6);
    f.hb.touchEnded(x, y + 4000);
    f.p.frame();
    EXPECT_TRUE(f.pressed.empty());
}

TEST(PopupScene, AFingerThatTravelsFromAButtonDragsTheDialogInstead) {
    PopupFixture f;
    f.open(ui::kPopupScene, threeButtons(f));
    auto& d = f.popup().dialog();
    auto group = f.popup().group();
    const double startY = group.y();
    const platform::Point c = centreOf(d.buttons[1].face());
    const double x = c.x, y = c.y;
    f.hb.touchBegan(x, y);
    f.p.frame();
    f.hb.touchMoved(x, y - 5);  // a tap's jitter: still the button's
    f.p.frame();
    EXPECT_TRUE(d.buttons[1].isPressed());
    f.hb.touchMoved(x, y - 40);
    f.p.frame();
    f.hb.touchMoved(x, y - 60);
    f.p.frame();
    // The dialog follows the whole way from where the finger came down, 60 and not just the part
    // after the button let go.
    EXPECT_NEAR(group.y(), startY - 60, 1e-6);
    EXPECT_FALSE(d.buttons[1].isPressed());
    f.hb.touchEnded(x, y - 60);
    f.p.frame();
    // Lifting the finger after a drag is not a press, though it began on a button.
    EXPECT_TRUE(f.pressed.empty());
    // The dialog still answers a plain tap afterwards.
    f.tapObject(d.buttons[0].face());
    EXPECT_EQ(f.pressed, std::vector<int>{1});
}

TEST(PopupScene, TextInputTakesTheKeyboardAndMasksAPassword) {
    PopupFixture f;
    std::string typed;
    ui::PopupParams pp;
    pp.titleText = "Password";
    pp.bodyText = "\n";
    pp.button1 = f.button("Okay", 1);
    pp.textInputIsPassword = true;
    pp.textInput = [&typed](const platform::TextInputEvent& e) { typed = e.text; };
    f.open(ui::kPopupScene, pp);
    auto field = f.popup().dialog().field;
    ASSERT_TRUE(field.view().isValid());
    // The field has the focus on opening, so the text below needs no tap.
    EXPECT_TRUE(field.hasFocus());
    f.hb.typeText("abc");
    f.p.frame();
    // The callback gets the real text; only the drawing is masked.
    EXPECT_EQ(typed, "abc");
    bool shownMasked = false;
    // The masked text is drawn by one of the field's children, so each is looked at, without
    // relying on their order.
    for (int i = 0; i < field.view().numChildren(); ++i)
        shownMasked = shownMasked || field.view().child(i).text() == "***";
    EXPECT_TRUE(shownMasked);
    // Moved up so that the keyboard leaves the panel free.
    EXPECT_NEAR(f.popup().group().y(), f.app.screenT - f.popup().dialog().height / 2, 1e-6);
}

TEST(PopupListButtons, FourButtonsReadFromTheTopThreeFourTwoOne) {
    PopupFixture f;
    ui::PopupParams pp;
    pp.titleText = "Export Options";
    pp.bodyText = "Choose";
    pp.button1 = f.button("One", 1);
    pp.button2 = f.button("Two", 2);
    pp.button3 = f.button("Three", 3);
    pp.button4 = f.button("Four", 4);
    f.open(ui::kPopupListButtonsScene, pp);
    auto* scene =
        static_cast<PopupListButtonsScene*>(f.p.composer.getScene(ui::kPopupListButtonsScene));
    const auto& b = scene->buttons();
    // y grows downwards, so a smaller yMin is nearer the top of the screen.
    auto top = [&](int i) { return b[i].face().contentBounds().yMin; };
    EXPECT_LT(top(2), top(3));
    EXPECT_LT(top(3), top(1));
    EXPECT_LT(top(1), top(0));
    // All four share one id, so a button can be told only by its index: b[3] is the one that
    // reports 4.
    for (const auto& button : b) EXPECT_EQ(button.id(), "button1");
    f.tapObject(b[3].face());
    EXPECT_EQ(f.pressed, std::vector<int>{4});
}

}  // namespace
}  // namespace tarvenon::scenes

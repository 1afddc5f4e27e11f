#include "ui/menubutton.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::ui {
namespace {

// A word wider than its button is drawn smaller until it fits inside its face; one that fits keeps
// its size. The same holds for a label given later (a button made blank, then labelled), and a
// short label after a long one gets its full size back.
TEST(MenuButton, AWordWiderThanItsButtonIsDrawnToFit) {
    testing::AppFixture f;
    f.start();
    auto& display = f.p.display;
    const auto font = f.app.defaultGameFont;
    struct Case {
        const char* label;
        double width;
        bool shrinks;
    };
    for (const bool later : {false, true}) {
        for (const Case c : {Case{"\n\nLobby", 75, false}, Case{"\n\nQuick Match", 100, true},
                             Case{"Quick Match\nOK", 100, true}, Case{"", 60, false}}) {
            SCOPED_TRACE(std::string(c.label) + (later ? " (setLabel)" : ""));
            auto b =
                newMenuButton(f.app.ui(), f.p.stage.sceneLayer(),
                              {.label = later ? "" : c.label, .width = c.width, .fontSize = 18});
            if (later) b.setLabel(c.label);
            const double size = b.labelObject().fontSize();
            if (!c.shrinks) {
                EXPECT_DOUBLE_EQ(size, 18);
                continue;
            }
            // Drawn smaller, within the face and short of its rounded ends, but not much.
            EXPECT_LT(size, 18);
            const double drawn = display.measureText(font, size, "Quick Match");
            EXPECT_LE(drawn, c.width - 10);
            EXPECT_GE(drawn, 0.8 * c.width);
            b.setLabel("OK");
            EXPECT_DOUBLE_EQ(b.labelObject().fontSize(), 18);
        }
    }
}

}  // namespace
}  // namespace tarvenon::ui

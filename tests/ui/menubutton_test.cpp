#include "ui/menubutton.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::ui {
namespace {

// A word wider than its button is drawn smaller until it fits; one that fits keeps its size.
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
    for (const Case c : {Case{"\n\nLobby", 75, false}, Case{"\n\nQuick Match", 100, true},
                         Case{"Quick Match\nOK", 100, true}, Case{"", 60, false}}) {
        auto b = newMenuButton(f.app, f.p.stage.sceneLayer(),
                               {.label = c.label, .width = c.width, .fontSize = 18});
        const double size = b.labelObject().fontSize();
        if (!c.shrinks) {
            EXPECT_DOUBLE_EQ(size, 18) << c.label;
            continue;
        }
        EXPECT_LT(size, 18) << c.label;
        EXPECT_NEAR(display.measureText(font, size, "Quick Match"), c.width, 1e-6) << c.label;
    }
}

}  // namespace
}  // namespace tarvenon::ui

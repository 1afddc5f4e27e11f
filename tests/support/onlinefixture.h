#pragma once
// Two started Apps, each with its own room client, joined to one in-process room hub: the
// two devices of an online match. Their virtual clocks move together, frame by frame, so
// what one sends reaches the other at its next frame.

#include <memory>
#include <string>

#include "scenes/game.h"
#include "services/backendservice.h"
#include "services/roomhub.h"
#include "support/appfixture.h"

namespace tarvenon::testing {

struct OnlineDevice {
    // Without a back-end service, each device gets one of its own.
    OnlineDevice(services::RoomHub& hub, const std::string& user,
                 std::shared_ptr<services::BackendService> backend = nullptr) {
        fixture.app.backendService = std::move(backend);
        fixture.start();
        app.gameSettings->setUserName(user);
        app.roomClient->useHub(&hub);
        scenes::registerGameScene(app);
    }
    online::MultiplayerModule& module() { return *app.multiplayerModule; }
    const online::StaticGameData& facts() { return app.multiplayerModule->STATIC_GAME_DATA; }
    AppFixture fixture;
    App& app = fixture.app;
};

struct OnlinePair {
    // Frames on both devices, one after the other.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            a.app.platform->frame();
            b.app.platform->frame();
        }
    }
    // A tap on one device while both clocks keep step.
    void tap(OnlineDevice& d, platform::Point at) {
        d.fixture.hb.touchBegan(at.x, at.y, 1);
        frames(1);
        d.fixture.hb.touchEnded(at.x, at.y, 1);
        frames(1);
    }
    void runFor(double ms) {
        const double end = a.app.platform->runtime.getTimer() + ms;
        while (a.app.platform->runtime.getTimer() < end) frames(1);
    }
    services::RoomHub hub;
    OnlineDevice a{hub, "alice"};
    OnlineDevice b{hub, "bob"};
};

// The text with this content that is shown on stage, searched from the top, or an inert handle.
inline platform::DisplayObject shownText(platform::DisplayObject root, const std::string& text) {
    if (root.kind() == platform::Kind::text && root.text() == text && root.isShownOnStage())
        return root;
    for (int i = root.numChildren() - 1; i >= 0; --i)
        if (auto found = shownText(root.child(i), text)) return found;
    return {};
}

}  // namespace tarvenon::testing

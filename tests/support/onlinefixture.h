#pragma once
// Two started Apps, each with its own documents folder and account, that reach one server of
// their own over loopback: the two devices of an online match. Their virtual clocks move
// together, frame by frame, and after each frame the fixture waits (in real time, bounded)
// until everything either device sent has been answered and every text sent to their room
// has reached both, so that what one sends reaches the other before its next frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scenes/game.h"
#include "support/appfixture.h"
#include "support/network.h"

namespace tarvenon::testing {

struct OnlineDevice {
    // Signs the user up on the server, or logs in when the account exists already.
    OnlineDevice(ServerProcess& server, const std::string& user) {
        fixture.server = server.wsUrl();
        fixture.start();
        scenes::registerGameScene(app.sceneContext());
        signIn(user);
    }
    static std::string passwordOf(const std::string& user) { return "secret-" + user; }
    void signIn(const std::string& user) {
        std::optional<online::PlayerDataResult> r;
        auto keep = [&r](const online::PlayerDataResult& x) { r = x; };
        app.playerData->signUpPlayer(user, passwordOf(user), user + "@example.com", keep);
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); }, [&] { pumpNetwork(); }));
        if (r->isError && r->errorCode == 2001) {
            r.reset();
            app.playerData->logInPlayer(user, passwordOf(user), keep);
            ASSERT_TRUE(waitUntil([&] { return r.has_value(); }, [&] { pumpNetwork(); }));
        }
        ASSERT_FALSE(r->isError) << user << ": " << r->message.value_or("");
        ASSERT_EQ(app.gameSettings->getUserName(), user);
    }
    // What the frame pumps do, without moving the clock.
    void pumpNetwork() {
        app.backendClient->pump();
        app.roomClient->pump();
    }
    // Nothing of this device is on its way.
    bool quiet() const {
        const auto& room = *app.roomClient;
        return app.backendClient->pendingAnswers() == 0 && !room.isConnecting() &&
               !room.isClosing() && room.awaitingAnswers() == 0 && room.ownTextsInFlight() == 0;
    }
    online::MultiplayerModule& module() { return *app.multiplayerModule; }
    const online::StaticGameData& facts() { return app.multiplayerModule->STATIC_GAME_DATA; }
    AppFixture fixture;
    App& app = fixture.app;
};

struct OnlinePair {
    OnlinePair() = default;
    // A server started with options of its own (shorter time-outs, a fixed port).
    explicit OnlinePair(ServerProcess::Options options) : server(std::move(options)) {}
    // Both devices quiet and, in one room, holding the same texts of it.
    bool quiet() const {
        if (!a.quiet() || !b.quiet()) return false;
        const auto &ra = *a.app.roomClient, &rb = *b.app.roomClient;
        if (ra.isConnected() && rb.isConnected() && !ra.roomId().empty() &&
            ra.roomId() == rb.roomId())
            return ra.textsReceived() == rb.textsReceived();
        return true;
    }
    // Pumps both devices' clients, without frames, until nothing is on its way.
    void settle() {
        EXPECT_TRUE(deliver([this] { return quiet(); })) << "the network did not settle";
    }
    // Pumps both devices' clients, without frames, until `done` holds.
    bool deliver(const std::function<bool()>& done) {
        return waitUntil(done, [this] {
            a.pumpNetwork();
            b.pumpNetwork();
        });
    }
    // Frames on both devices, one after the other, each followed by the delivery of what
    // they sent.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            a.app.platform->frame();
            b.app.platform->frame();
            settle();
        }
    }
    // Frames until `done` holds, at most `most` of them.
    bool framesUntil(const std::function<bool()>& done, int most = 600) {
        for (int i = 0; i < most && !done(); ++i) frames(1);
        return done();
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
    // A server of the pair's own, so that rooms left by an earlier pair never meet this one.
    ServerProcess server;
    OnlineDevice a{server, "alice"};
    OnlineDevice b{server, "bob"};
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

// The friends list, add-friend and profile overlays, with two devices on one server.

#include <gtest/gtest.h>

#include "game/gamesettings.h"
#include "scenes/friendslist.h"
#include "scenes/menu.h"
#include "scenes/popup.h"
#include "scenes/profilescreen.h"
#include "support/appfixture.h"
#include "support/backendfixture.h"
#include "support/menufixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::findAllByName;

// One device: an app with its own settings and session on the given server. Two of them in a test
// share only that server, and each one's clock advances just through its own calls.
struct Phone : testing::MenuFixture {
    explicit Phone(const std::string& server) : testing::MenuFixture({.server = server}) {}
    void signUp(const std::string& name) {
        bool done = false;
        // Signs up through playerData, without the form. The password is "pw " and the name, which
        // the account deletion test relies on. The callback writes to a local variable, so the
        // answer has to arrive before this method returns; after() waits for it.
        f.app.playerData->signUpPlayer(name, "pw " + name, name + "@example.com",
                                       [&](const online::PlayerDataResult& r) {
                                           EXPECT_FALSE(r.isError);
                                           done = true;
                                       });
        after(100);
        // A failed ASSERT leaves this method only, and the calling test runs on.
        ASSERT_TRUE(done);
    }
    // Runs the clock on, then lets every request that started meanwhile be answered.
    void after(double ms) {
        // The clock goes first because timers and animations may start requests. The two frames at
        // the end let the screen show what the answers brought.
        f.p.runFor(ms);
        EXPECT_TRUE(testing::drain(*f.app.backendClient)) << "no answer from the server";
        f.p.frames(2);
    }
    void open(const char* scene, platform::ParamsRef params = nullptr) {
        // The slide takes 400 ms and the wait 600, so the overlay is in place and its first
        // requests are answered on return. Null params become an empty object.
        f.app.analytics->showOverlayTracked(
            scene, {.effect = platform::Effect::slideUp,
                    .time = 400,
                    .params = params ? params : std::make_shared<platform::Params>(),
                    .isModal = true});
        after(600);
    }
    template <typename S>
    S* overlay(const char* name) {
        // Null when another overlay is in front or the scene is of another type. A pointer belongs
        // to one opening, so the tests fetch it again after moving between overlays.
        if (f.p.composer.overlayName() != name) return nullptr;
        return dynamic_cast<S*>(f.p.composer.getScene(name));
    }
    void press(const platform::Button& b) {
        f.tapObject(b.face());
        // Long enough for one overlay to give way to another, as when the friends list opens
        // add-friend.
        after(900);
    }
    // Returns the text of every match, so comparing the whole vector also catches a row too many.
    std::vector<std::string> texts(platform::DisplayObject root, const std::string& name) {
        std::vector<std::string> out;
        for (auto o : findAllByName(root, name)) out.push_back(o.text());
        return out;
    }
};

struct Friends : ::testing::Test {
    std::string service = testing::sharedServer().wsUrl();
};

// Ana finds bo by search and sends a request, bo accepts it on his own device, and ana sees the
// result when she opens her list again.
TEST_F(Friends, TwoPlayersBefriendEachOtherThroughTheOverlays) {
    Phone ana(service), bo(service);
    ana.signUp("ana");
    bo.signUp("bo");

    ana.open(ui::kFriendsListScene);
    auto* list = ana.overlay<FriendsListScene>(ui::kFriendsListScene);
    ASSERT_NE(list, nullptr);
    // The placeholder has to be gone, since open() waited for the lists to be answered.
    EXPECT_FALSE(testing::findByName(list->friendsArea().view(), "fetching").isValid());
    ana.press(list->addFriendButton());
    auto* add = ana.overlay<AddFriendScene>(ui::kAddFriendScene);
    ASSERT_NE(add, nullptr);
    // The field takes the focus on opening, which is why the letter below is typed without a tap.
    EXPECT_TRUE(add->searchField().hasFocus());
    ana.f.hb.typeText("b");
    ana.after(100);
    // One letter is enough to find bo, and ana does not turn up in her own results.
    ASSERT_EQ(add->addButtons().size(), 1u);
    EXPECT_EQ(ana.texts(add->resultsArea().view(), "user"), std::vector<std::string>{"bo"});
    ana.press(add->addButtons()[0]);
    ASSERT_NE(ana.popup(), nullptr);
    ana.after(200);
    // The dialog's first button confirms the request. press() waits for the server's answer, so
    // the toast is there to be read next.
    ana.press(ana.popup()->dialog().buttons[0]);
    EXPECT_EQ(ana.f.p.native.toastHistory().back(), "Friend request to bo successfully sent.");
    // Back on a fresh add-friend overlay, whose Back returns to the friends list.
    add = ana.overlay<AddFriendScene>(ui::kAddFriendScene);
    ASSERT_NE(add, nullptr);
    ana.press(add->backButton());
    list = ana.overlay<FriendsListScene>(ui::kFriendsListScene);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ana.texts(list->requestsArea().view(), "message"),
              std::vector<std::string>{"Request sent. Pending response..."});

    bo.open(ui::kFriendsListScene);
    auto* boList = bo.overlay<FriendsListScene>(ui::kFriendsListScene);
    ASSERT_EQ(boList->acceptButtons().size(), 1u);
    EXPECT_EQ(bo.texts(boList->requestsArea().view(), "message"),
              std::vector<std::string>{"Hello bo, it's ana!"});
    // Until bo accepts, ana is a request to him and not yet a friend.
    EXPECT_EQ(bo.texts(boList->friendsArea().view(), "name"), std::vector<std::string>{});
    bo.press(boList->acceptButtons()[0]);
    EXPECT_EQ(bo.texts(boList->friendsArea().view(), "name"), std::vector<std::string>{"ana"});
    // A new account starts at 1000 in each of the three ratings.
    EXPECT_EQ(bo.texts(boList->friendsArea().view(), "rating"),
              (std::vector<std::string>{"1000", "1000", "1000"}));

    // Ana sees bo among her friends, and he leaves her pending list.
    ana.press(list->backButton());
    ana.open(ui::kFriendsListScene);
    list = ana.overlay<FriendsListScene>(ui::kFriendsListScene);
    EXPECT_EQ(ana.texts(list->friendsArea().view(), "name"), std::vector<std::string>{"bo"});
    // The names asked and not yet answered are kept on the device. Once bo comes back as a friend
    // his name is taken out, which leaves an empty array, not a missing entry.
    EXPECT_EQ(*ana.f.app.gameSettings->getData(game::settingskey::pendingFriendRequests),
              nlohmann::json::array());
    // The two lists are asked for together and may answer in either order, so the request
    // list drops the pending row from the next opening on at the latest.
    ana.press(list->backButton());
    ana.open(ui::kFriendsListScene);
    list = ana.overlay<FriendsListScene>(ui::kFriendsListScene);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(findAllByName(list->requestsArea().view(), "pendingRow").empty());
}

TEST(FriendsRows, NamesAndRatingColours) {
    EXPECT_EQ(shortRowName(std::string(17, 'a')), std::string(17, 'a'));
    // Up to 17 characters stay as they are. At 18 the name is cut to 14 and three dots are added,
    // which makes 17 again.
    EXPECT_EQ(shortRowName(std::string(18, 'a')), std::string(14, 'a') + "...");
    // One rating above, one below and one at the starting value of 1000: the first leans to green,
    // the second to red, the last has full blue.
    const platform::Color high = ratingColor(1500), low = ratingColor(500), mid = ratingColor(1000);
    EXPECT_FLOAT_EQ(high.r, 0.5f);
    EXPECT_FLOAT_EQ(high.g, 1);
    EXPECT_FLOAT_EQ(low.g, 0.5f);
    EXPECT_FLOAT_EQ(low.r, 1);
    EXPECT_FLOAT_EQ(mid.b, 1);
}

TEST_F(Friends, ProfileDeletesTheAccountOnlyWithTheRightPassword) {
    Phone ana(service);
    ana.signUp("ana");
    // Put in by hand so that the deletion has something to clear.
    ana.f.app.gameSettings->setData(game::settingskey::pendingFriendRequests,
                                    nlohmann::json::array({"bo"}));
    int started = 0;
    auto params = std::make_shared<platform::Params>();
    // Counts the calls of the callback handed to the scene. It must stand at 1 after two refused
    // deletions and one that succeeds.
    params->set<OnlineToStart>(kOnlineToStartKey, [&] { ++started; });
    ana.open(ui::kProfileScene, params);
    auto* profile = ana.overlay<ProfileScene>(ui::kProfileScene);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->emailValue().text(), "ana@example.com");
    EXPECT_EQ(profile->ratingValue(2).text(), "1000");

    struct Case {
        std::string password, alert;
    };
    for (const auto& c :
         std::vector<Case>{{"", "Please enter password to confirm account deletion."},
                           {"wrong", "Username/Password did not match"}}) {
        deleteAccountWithPassword(ana.f.app.sceneContext(), c.password);
        ana.after(100);
        EXPECT_EQ(ana.f.p.native.alertHistory().back().title, c.alert);
        while (ana.f.p.native.pressAlertButton(1)) ana.f.p.frames(1);
        // A refused deletion leaves the player logged in, so the next attempt starts from the same
        // state.
        EXPECT_EQ(ana.f.app.gameSettings->getUserName(), "ana");
    }
    // A room connection open under the account closes with it.
    auto& room = *ana.f.app.roomClient;
    ana.f.app.multiplayerModule->backend.connect();
    ASSERT_TRUE(testing::waitUntil([&] { return !room.isConnecting(); }, [&] { ana.f.p.frame(); }));
    ASSERT_TRUE(room.isConnected());
    // The password signUp() made for "ana".
    deleteAccountWithPassword(ana.f.app.sceneContext(), "pw ana");
    ana.after(600);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(ana.f.app.gameSettings->getUserName());
    // The connection closes over several frames, so the state is read only when closing has ended.
    ASSERT_TRUE(testing::waitUntil([&] { return !room.isClosing(); }, [&] { ana.f.p.frame(); }));
    EXPECT_FALSE(room.isConnected());
    EXPECT_EQ(*ana.f.app.gameSettings->getData(game::settingskey::pendingFriendRequests),
              nlohmann::json::array());
    services::BackendClient other;
    testing::useServer(other, service);
    std::optional<int> code;
    other.getUser("ana", {[&](const auto&) { code = 0; },
                          [&](const services::BackendError& e) { code = e.appErrorCode; }});
    ASSERT_TRUE(testing::drain(other));
    EXPECT_EQ(code, 2000);
}

}  // namespace
}  // namespace tarvenon::scenes

// The SDL backend's input, app events, sound, clocks and folders, driven through SDL's own
// event queue and the dummy audio driver.

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sdlfixture.h"

namespace tarvenon::platform::sdl {
namespace {

namespace fs = std::filesystem;
using testing::pushMouse;
using testing::SdlPlatform;

void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}

void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    push(e);
}

void simple(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    push(e);
}

struct Seen {
    TouchPhase phase;
    long id;
    double x, y;
};

// A 720 x 1280 window shows the 360 x 640 layout at twice the size: window pixels halve.
TEST(SdlInput, MouseAndFingersBecomeTouchesAtContentCoordinates) {
    SdlPlatform sp(720, 1280);
    auto& d = sp.p->display;
    std::vector<Seen> left, right;
    int taps = 0;
    auto a = d.newRect(sp.p->stage.sceneLayer(), 90, 200, 100, 100);
    a.setTouchListener([&](const TouchEvent& e) {
        left.push_back({e.phase, e.id, e.x, e.y});
        return true;
    });
    a.setTapListener([&](const TapEvent&) {
        ++taps;
        return true;
    });
    auto b = d.newRect(sp.p->stage.sceneLayer(), 270, 200, 100, 100);
    b.setTouchListener([&](const TouchEvent& e) {
        right.push_back({e.phase, e.id, e.x, e.y});
        return true;
    });

    // The mouse: press, drag a little, release near the start: a touch and a tap.
    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 400);
    pushMouse(SDL_MOUSEMOTION, 204, 402);
    pushMouse(SDL_MOUSEBUTTONUP, 204, 402);
    sp.p->frame();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].phase, TouchPhase::began);
    EXPECT_DOUBLE_EQ(left[0].x, 100);
    EXPECT_DOUBLE_EQ(left[0].y, 200);
    EXPECT_EQ(left[1].phase, TouchPhase::moved);
    EXPECT_EQ(left[2].phase, TouchPhase::ended);
    EXPECT_DOUBLE_EQ(left[2].x, 102);
    EXPECT_EQ(taps, 1);
    // Motion without a pressed button is no touch.
    pushMouse(SDL_MOUSEMOTION, 210, 410);
    sp.p->frame();
    EXPECT_EQ(left.size(), 3u);

    // Two fingers at once, one on each rect, each with its own touch id.
    left.clear();
    finger(SDL_FINGERDOWN, 7, 100.0f / 360, 200.0f / 640);
    finger(SDL_FINGERDOWN, 8, 270.0f / 360, 210.0f / 640);
    finger(SDL_FINGERMOTION, 8, 272.0f / 360, 212.0f / 640);
    finger(SDL_FINGERUP, 7, 100.0f / 360, 200.0f / 640);
    finger(SDL_FINGERUP, 8, 272.0f / 360, 212.0f / 640);
    sp.p->frame();
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_NEAR(left[0].x, 100, 1e-3);
    EXPECT_NEAR(right[0].y, 210, 1e-3);
    EXPECT_NE(left[0].id, right[0].id);
    EXPECT_EQ(right[2].phase, TouchPhase::ended);
    EXPECT_NEAR(right[2].x, 272, 1e-3);
    EXPECT_EQ(taps, 2);  // the first finger lifted where it landed

    // A finger the backend never saw go down is ignored; touches from a finger's synthesised
    // mouse events are not counted twice.
    right.clear();
    finger(SDL_FINGERUP, 99, 270.0f / 360, 200.0f / 640);
    SDL_Event synth{};
    synth.type = SDL_MOUSEBUTTONDOWN;
    synth.button.which = SDL_TOUCH_MOUSEID;
    synth.button.button = SDL_BUTTON_LEFT;
    synth.button.x = 540;
    synth.button.y = 400;
    push(synth);
    sp.p->frame();
    EXPECT_TRUE(right.empty());
}

// A wider window keeps the layout in the middle; touches land on it where it is drawn.
TEST(SdlInput, AfterAResizeTouchesStillLandWhereTheLayoutIsDrawn) {
    SdlPlatform sp;
    std::vector<Seen> seen;
    auto r = sp.p->display.newRect(sp.p->stage.sceneLayer(), 100, 200, 40, 40);
    r.setTouchListener([&](const TouchEvent& e) {
        seen.push_back({e.phase, e.id, e.x, e.y});
        return true;
    });
    SDL_SetWindowSize(sp.backend->window(), 900, 640);
    sp.p->frame();
    ASSERT_DOUBLE_EQ(sp.backend->view().offsetX, 270);
    pushMouse(SDL_MOUSEBUTTONDOWN, 270 + 100, 200);
    pushMouse(SDL_MOUSEBUTTONUP, 270 + 100, 200);
    sp.p->frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].x, 100);
    EXPECT_DOUBLE_EQ(seen[0].y, 200);
}

TEST(SdlInput, LosingFocusCancelsTheTouchesInProgress) {
    SdlPlatform sp;
    std::vector<TouchPhase> phases;
    auto r = sp.p->display.newRect(sp.p->stage.sceneLayer(), 100, 100, 100, 100);
    r.setTouchListener([&](const TouchEvent& e) {
        phases.push_back(e.phase);
        return true;
    });
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(lost);
    pushMouse(SDL_MOUSEBUTTONUP, 100, 100);  // the release after it belongs to no touch
    sp.p->frame();
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::cancelled}));
}

TEST(SdlInput, KeysArriveByNameAndTextOnlyWhileTextInputIsOn) {
    struct Case {
        SDL_Keycode sym;
        const char* name;
    };
    const Case cases[] = {{SDLK_ESCAPE, "back"},
                          {SDLK_AC_BACK, "back"},
                          {SDLK_RETURN, "enter"},
                          {SDLK_KP_ENTER, "enter"},
                          {SDLK_BACKSPACE, "deleteBack"},
                          {SDLK_a, "a"},
                          {SDLK_7, "7"},
                          {SDLK_LEFT, "left"}};
    for (const Case& c : cases) EXPECT_EQ(keyName(c.sym), c.name) << c.name;

    SdlPlatform sp;
    std::vector<std::string> keys;
    sp.p->input.addKeyListener([&](const KeyEvent& e) {
        keys.push_back(e.keyName + (e.phase == KeyPhase::down ? " down" : " up"));
        return true;
    });
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);  // a held back key acts once
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE, true);  // a held delete keeps deleting
    sp.p->frame();
    EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "deleteBack down",
                                              "deleteBack down"}));

    std::string typed;
    sp.p->input.setTextSink([&](const RawText& t) { typed += t.text; },
                            [](const KeyEvent&) { return false; });
    sp.backend->startTextInput();
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é♞");
    push(text);
    sp.p->frame();
    EXPECT_EQ(typed, "é♞");
    sp.backend->stopTextInput();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST(SdlInput, AppEventsReachTheSystemListenerAndCloseEndsTheLoop) {
    SdlPlatform sp;
    std::vector<SystemEventType> events;
    sp.p->setSystemListener([&](const SystemEvent& e) { events.push_back(e.type); });
    simple(SDL_APP_WILLENTERBACKGROUND);
    simple(SDL_APP_DIDENTERFOREGROUND);
    // A minimised desktop window is the app in the background; restoring brings it back.
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(w);
    push(w);
    w.window.event = SDL_WINDOWEVENT_RESTORED;
    push(w);
    push(w);
    sp.p->frame();
    EXPECT_EQ(events,
              (std::vector<SystemEventType>{SystemEventType::suspend, SystemEventType::resume,
                                            SystemEventType::suspend, SystemEventType::resume}));
    EXPECT_FALSE(sp.p->quitRequested());
    simple(SDL_QUIT);
    sp.p->run();  // returns once the quit arrives
    EXPECT_TRUE(sp.p->quitRequested());
    EXPECT_EQ(events.back(), SystemEventType::exit);
}

TEST(SdlAudio, EveryGameSoundLoadsAndPlaysOnItsOwnChannel) {
    SdlPlatform sp;
    const char* names[] = {"set1", "set2", "slide1", "slide2", "pip1",
                           "pip2", "pop1", "pop2",   "death1", "alarm1"};
    std::vector<SoundHandle> sounds;
    for (const char* n : names) {
        // The game asks for .mp3; the generated recording of that name plays instead.
        SoundHandle h = sp.p->audio.loadSound(std::string("sounds/") + n + ".mp3");
        EXPECT_TRUE(h.isValid()) << n;
        sounds.push_back(h);
    }
    ASSERT_TRUE(sp.backend->audioOpen());
    sp.p->audio.setAmbientMix(true);
    sp.p->audio.setVolume(0.1);
    EXPECT_EQ(Mix_MasterVolume(-1), 13);

    // All at once: effects overlap on separate channels.
    std::vector<int> channels;
    for (const auto& s : sounds) channels.push_back(sp.p->audio.play(s, {.loops = -1}));
    for (size_t i = 0; i < channels.size(); ++i) {
        EXPECT_EQ(channels[i], static_cast<int>(i) + 1);
        EXPECT_TRUE(sp.backend->channelBusy(channels[i]));
    }
    sp.p->audio.stop(3);
    EXPECT_FALSE(sp.backend->channelBusy(3));
    EXPECT_EQ(sp.p->audio.play(sounds[0]), 3);  // the freed channel is reused
    sp.p->audio.stop();
    for (int c = 1; c <= Audio::kChannels; ++c) EXPECT_FALSE(sp.backend->channelBusy(c)) << c;

    EXPECT_FALSE(sp.p->audio.loadSound("sounds/nothere.mp3").isValid());
    EXPECT_FALSE(sp.p->audio.loadSound("").isValid());
    sp.backend->playSound(-1, 1, 0);   // no such sound
    sp.backend->playSound(0, 999, 0);  // no such channel
    EXPECT_FALSE(sp.backend->channelBusy(999));
}

TEST(SdlBackendFolders, DocumentsAndClocks) {
    SdlPlatform sp;
    EXPECT_EQ(sp.backend->documentsFolder(), sp.documents.path);
    nlohmann::json doc = {{"sound", true}};
    ASSERT_FALSE(sp.p->files.saveJson("settingsData.json", doc).isError);
    EXPECT_TRUE(fs::exists(sp.documents.path / "settingsData.json"));

    double t0 = sp.backend->millisSinceLaunch();
    sp.p->frames(3);  // paced at 60 a second
    EXPECT_GE(sp.backend->millisSinceLaunch() - t0, 2 * 1000.0 / 60 - 1);
    EXPECT_GT(sp.backend->calendarSeconds(), 1.7e9);
    EXPECT_GE(sp.backend->processorSeconds(), 0);
    EXPECT_EQ(sp.backend->systemInfo().platform, "linux");
    EXPECT_EQ(sp.backend->systemInfo().environment, "simulator");  // the desktop window
    EXPECT_FALSE(sp.backend->openURL(""));
}

// A documents folder that cannot be made stops the launch with a clear error, and leaves
// SDL in a state where the next launch works.
TEST(SdlBackendFolders, UnusableDocumentsFolderIsAnError) {
    testing::TempFolder tmp("tarvenon-sdl-blocked-");
    fs::path blocker = tmp.path / "file";
    { std::ofstream(blocker) << "x"; }
    testing::useHeadlessDrivers();
    const SdlOptions o = testing::testOptions(blocker / "documents", 360, 640, fs::path());
    EXPECT_THROW(SdlBackend{o}, std::exception);
    SdlPlatform again;
    again.p->frame();
    EXPECT_TRUE(fs::is_directory(again.backend->documentsFolder()));
}

TEST(SdlLayout, ContentSizeFollowsTheWindowShapeAndFitsOnResize) {
    struct Case {
        double w, h, contentW, contentH;
    };
    const Case sizes[] = {{360, 640, 360, 640},
                          {720, 1280, 360, 640},
                          {450, 800, 360, 640},
                          {320, 480, 426.66666666666669, 640},
                          {1280, 720, 1137.7777777777778, 640},
                          {400, 1000, 360, 900},
                          {0, 0, 360, 640}};
    for (const Case& c : sizes) {
        Size s = contentSizeFor(c.w, c.h);
        EXPECT_NEAR(s.width, c.contentW, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(s.height, c.contentH, 1e-9) << c.w << "x" << c.h;
    }
    // Letterboxed: the 360 x 640 layout in a wide target, centred, with more shown at the sides.
    ContentView v = ContentView::fit(360, 640, 1000, 640);
    EXPECT_DOUBLE_EQ(v.scale, 1);
    EXPECT_DOUBLE_EQ(v.offsetX, 320);
    EXPECT_DOUBLE_EQ(v.actualContent().width, 1000);
    Point p = v.toContent(320, 0);
    EXPECT_DOUBLE_EQ(p.x, 0);
    Point back = v.toPixel(180, 320);
    EXPECT_DOUBLE_EQ(back.x, 500);
    EXPECT_DOUBLE_EQ(back.y, 320);
    ContentView tall = ContentView::fit(360, 640, 720, 2000);
    EXPECT_DOUBLE_EQ(tall.scale, 2);
    EXPECT_DOUBLE_EQ(tall.offsetY, (2000 - 1280) / 2.0);
}

}  // namespace
}  // namespace tarvenon::platform::sdl

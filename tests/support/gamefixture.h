#pragma once
// A headless App with the game scene registered, stand-in scenes for the menu and the
// screens a game leads to, recorded sounds and settings, and helpers that drive the game
// as a user does: taps on squares and on labelled buttons, and the virtual clock.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "game/gamemodel.h"
#include "scenes/game.h"
#include "support/appfixture.h"
#include "support/boardfixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {

// A scene that only records that it was entered, with its parameters.
class StubScene : public platform::Scene {
  public:
    explicit StubScene(std::vector<platform::ParamsRef>* entries) : entries_(entries) {}
    void show(platform::SceneEvent& e) override {
        if (e.phase == platform::ScenePhase::did) entries_->push_back(e.params);
    }

  private:
    std::vector<platform::ParamsRef>* entries_;
};

class GameFixture {
  public:
    explicit GameFixture(scenes::ComputerFactory computers = nullptr,
                         platform::HeadlessOptions options = {})
        : fixture(std::move(options)) {
        fixture.start();
        auto& composer = app.platform->composer;
        for (const char* name : {ui::kMenuScene, ui::kReplayScene, ui::kUnlockScene,
                                 ui::kWinClassicScene, ui::kClassicModeSetupScene}) {
            auto* list = &entered[name];
            composer.registerScene(name, [list] { return std::make_unique<StubScene>(list); });
        }
        scenes::registerGameScene(app.sceneContext(), std::move(computers));
    }

    // A two-player game on the 8 x 8 board; black is local too unless blackControl says
    // otherwise.
    void start(const std::string& mode = "", int blackControl = 0,
               platform::ParamsRef params = nullptr) {
        auto& m = app.gameModel;
        m.startWithGameDefault();
        m.mode = mode;
        m.playerNum = 2;
        m.boardWidth = 8;
        m.boardHeight = 8;
        m.squareSize = 40;
        m.controls = {0, blackControl, -1, -1};
        m.visiblePlayers = {true, true, false, false};
        if (mode == game::gamemode::sandbox) m.coolDownTime = 0;
        app.platform->composer.gotoScene(ui::kGameScene, {.params = params});
        frames(2);
    }

    // Starts from a position (rows of eight codes, "." for empty, top row first).
    void startFrom(std::initializer_list<const char*> rows, const std::string& mode = "",
                   int blackControl = 0);

    scenes::GameScene* scene() {
        return dynamic_cast<scenes::GameScene*>(app.platform->composer.getScene(ui::kGameScene));
    }
    scenes::GameScene& game() {
        auto* s = scene();
        EXPECT_NE(s, nullptr);
        return *s;
    }

    platform::Point at(game::Square sq) {
        const platform::Point local = game().squareCentre(sq);
        return game().gameGroup().group.localToContent(local.x, local.y);
    }
    game::ChessPiece* piece(game::Square sq) { return app.chessboard.board.at(sq); }

    void tapAt(platform::Point p, long id = 1) { fixture.tap(p.x, p.y, id); }
    void tap(game::Square sq) { tapAt(at(sq)); }
    // Taps the centre of the shown text with this label; fails the test when there is none.
    bool tapLabel(const std::string& label);
    platform::DisplayObject findText(const std::string& text, platform::DisplayObject root = {});

    void frames(int n) { app.platform->frames(n); }
    void runFor(double ms) { app.platform->runFor(ms); }
    double now() { return app.platform->runtime.getTimer(); }
    bool soundPlayed(const std::string& name) const {
        for (const auto& s : hb.playedSounds()) {
            if (s.file.rfind("sounds/" + name, 0) == 0) return true;
        }
        return false;
    }
    std::string overlay() { return app.platform->composer.overlayName(); }
    std::string current() { return app.platform->composer.currentSceneName(); }

    void setFlag(const std::string& key, nlohmann::json value) {
        app.gameSettings->setData(key, std::move(value));
    }
    bool flag(const std::string& key) { return app.gameSettings->isTrue(key); }
    data::ClassicModeData& campaign() { return *app.levelData.classic; }
    // The campaign's autosave record, or nothing.
    const nlohmann::json* autosave() {
        return app.gameDataStore->getFreshData(campaign().autoSaveKey());
    }

    AppFixture fixture;
    App& app = fixture.app;
    platform::HeadlessBackend& hb = fixture.hb;
    std::map<std::string, std::vector<platform::ParamsRef>> entered;
};

inline void GameFixture::startFrom(std::initializer_list<const char*> rows, const std::string& mode,
                                   int blackControl) {
    auto params = std::make_shared<platform::Params>();
    params->set(scenes::kCustomLevelKey, cellCodes(rows));
    start(mode, blackControl, params);
}

inline platform::DisplayObject GameFixture::findText(const std::string& text,
                                                     platform::DisplayObject root) {
    if (!root) root = app.platform->stage.root();
    if (root.kind() == platform::Kind::text && root.text() == text && root.isShownOnStage()) {
        return root;
    }
    for (int i = root.numChildren() - 1; i >= 0; --i) {
        if (auto found = findText(text, root.child(i))) return found;
    }
    return {};
}

inline bool GameFixture::tapLabel(const std::string& label) {
    auto t = findText(label);
    EXPECT_TRUE(t.isValid()) << "no label " << label;
    if (!t) return false;
    fixture.tapObject(t);
    return true;
}

// The white queen stands just below the black king, the white king at the foot of the
// board; takeKing has her take him.
inline void startQueenBesideKing(GameFixture& f, const std::string& mode = "",
                                 int blackControl = 0) {
    f.startFrom(
        {
            ". . . . bk . . .",
            ". . . . wq . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . wk . . .",
        },
        mode, blackControl);
}

// The piece on e7 takes the king on e8.
inline void takeKing(GameFixture& f) {
    f.tap({5, 2});
    f.tap({5, 1});
}

}  // namespace tarvenon::testing

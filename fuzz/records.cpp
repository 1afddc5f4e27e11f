// The named-record loader. The first byte of an input names the record, the rest is its
// file: 'c' the campaign's autosave, 's' the store's balances, 'h' its award history, 'n'
// the notifications, anything else a record no one reads. A file is either read as the
// record it holds, which is stored and read back the same, or kept aside byte for byte and
// read as none. The record then goes where the game reads it on a started App: the autosave
// through the campaign's level screen, its resume and a game on the saved board; the store's
// and the notifications' records through their managers' start.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "app.h"
#include "data/classicmodedata.h"
#include "game/gamedatastore.h"
#include "game/gamesettings.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/game.h"
#include "services/notificationmanager.h"
#include "services/storemanager.h"
#include "support.h"
#include "ui/scenenames.h"

namespace {

using namespace tarvenon;
using fuzz::require;
using nlohmann::json;

std::string keyFor(char c) {
    switch (c) {
        case 'c':
            return data::ClassicModeData::autoSaveKey(1, 2);
        case 's':
            return services::StoreManager::kRecordKey;
        case 'h':
            return services::StoreManager::kHistoryKey;
        case 'n':
            return services::NotificationManager::kRecordKey;
        default:
            return "fuzz";
    }
}

// Loads the text on a documents folder of its own; the record when the file holds one.
std::optional<json> load(const std::string& key, const std::string& text) {
    static const auto folder = fuzz::freshFolder();
    fuzz::emptyFolder(folder);
    platform::Files files(folder);
    const std::string name = game::GameDataStore::fileName(key);
    require(!files.writeText(name, text).isError, "cannot write the record's file");
    game::GameDataStore store(files, nullptr);
    std::string error;
    const json* record = store.getFreshData(key, &error);

    std::optional<json> parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::exception&) {
    }
    if (!parsed) {
        require(!record && !error.empty(), "an unreadable record without an error");
        auto aside = files.readText(game::GameDataStore::fileName(key + ".unreadable"));
        require(!aside.isError && *aside.value == text, "an unreadable file was not kept aside");
        return std::nullopt;
    }
    require(error.empty(), "a readable record gave an error: " + error);
    if (parsed->is_null()) {
        require(!record, "a null record was read as one");
        return parsed;
    }
    require(record && *record == *parsed, "the record read is not the file's");
    require(store.getData(key) == record, "the record read is not the one cached");
    store.setData(key, *parsed);
    game::GameDataStore again(files, nullptr);
    const json* back = again.getFreshData(key);
    require(back && *back == *parsed, "a stored record reads back otherwise");
    return parsed;
}

// A computer that never moves: the campaign's game runs with its board alone.
struct IdleComputer : scenes::ComputerController {
    double update() override { return 1000; }
    void resumeCoroutineIfSuspended() override {}
    void destroy() override {}
};

testing::AppFixture& app() {
    static auto f = [] {
        auto f = fuzz::startApp();
        scenes::registerGameScene(f->app.sceneContext(),
                                  [](int, int, std::vector<game::ChessPiece*>&) {
                                      return std::make_unique<IdleComputer>();
                                  });
        return f;
    }();
    return *f;
}

void resumeCampaign(testing::AppFixture& f) {
    App& a = f.app;
    auto& composer = a.platform->composer;
    a.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 1);
    a.gameSettings->setData(game::settingskey::currentSpeedSelectedClassic, 2);
    a.analytics->showOverlayTracked(ui::kClassicLevelScene, {.isModal = true});
    a.platform->frames(3);
    auto* level =
        dynamic_cast<scenes::ClassicLevelScene*>(composer.getScene(ui::kClassicLevelScene));
    require(level != nullptr, "the campaign's level screen did not open");
    // The resume button shows for a record the screen can read; a tap on it then leads on.
    if (level->resumeButton().view().isShownOnStage()) f.tapObject(level->resumeButton().view());
    a.platform->runFor(300);
    a.analytics->hideOverlayTracked();
    a.platform->frames(2);
    const json* record = a.gameDataStore->getData(data::ClassicModeData::autoSaveKey(1, 2));
    if (!record || !record->is_object()) return;
    require(composer.currentSceneName() == ui::kClassicModeSetupScene,
            "an autosave did not lead to the campaign's start");
    // The game on the resumed board, as the start passes it once the player taps.
    auto params = std::make_shared<platform::Params>();
    params->set("chessboard", std::string("default"));
    params->set(scenes::kCustomLevelKey,
                data::savedBoard(*record).value_or(data::ClassicModeData::variant(1, 1).board));
    params->set(scenes::kCustomCoolDownsKey, data::savedCoolDowns(*record));
    composer.gotoScene(ui::kGameScene, {.params = params});
    a.platform->frames(30);
}

void drive(const std::string& key, const std::string& text) {
    testing::AppFixture& f = app();
    App& a = f.app;
    require(!a.platform->files.writeText(game::GameDataStore::fileName(key), text).isError,
            "cannot write the record's file");
    if (key == data::ClassicModeData::autoSaveKey(1, 2)) {
        resumeCampaign(f);
    } else if (key == services::StoreManager::kRecordKey ||
               key == services::StoreManager::kHistoryKey) {
        a.storeManager->init();
        (void)a.storeManager->timeForNextDailyAward();
        (void)a.storeManager->previewDailyAward();
        (void)a.storeManager->getDailyAwardHistory();
    } else if (key == services::NotificationManager::kRecordKey) {
        a.NotificationManager->init();
    }
    fuzz::goIdle(a);
    a.platform->files.remove(game::GameDataStore::fileName(key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string key = keyFor(static_cast<char>(data[0]));
    const std::string text = fuzz::asText(data + 1, size - 1);
    if (auto record = load(key, text); record && key != "fuzz") drive(key, text);
    return 0;
}

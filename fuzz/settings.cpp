// The settings loader. Any file is either read, keeping every key it holds and adding the
// missing defaults, or kept aside byte for byte while the defaults take its place; either
// way the record is written back as read. A file read as a record then drives a started
// App the way its start-up does: the settings are read again, and the menu pages and the
// mode screens that read them are opened.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "ai/enginebridge.h"
#include "app.h"
#include "game/gamesettings.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/menu.h"
#include "scenes/puzzlelevel.h"
#include "scenes/standardlevel.h"
#include "scenes/survivallevel.h"
#include "support.h"
#include "ui/scenenames.h"

namespace {

using namespace tarvenon;
using fuzz::require;
using nlohmann::json;

const std::string kFile = game::GameSettings::kFile;
const std::string kAside = "settingsData.unreadable.json";

void readEverything(const game::GameSettings& s) {
    for (const auto& [key, value] : s.record().items()) (void)s.isTrue(key);
    for (int level = -1; level <= 12; ++level) (void)s.isThisStandardLevelUnlocked(level);
    (void)s.getDeviceBenchmark();
    (void)s.getUserName();
    (void)ai::readDeviceBenchmark(s);
}

// Loads the text on a documents folder of its own; the parsed record when it is one.
std::optional<json> load(const std::string& text) {
    static const auto folder = fuzz::freshFolder();
    fuzz::emptyFolder(folder);
    platform::Files files(folder);
    require(!files.writeText(kFile, text).isError, "cannot write the settings file");
    game::GameSettings settings(files, nullptr);
    settings.init();

    const json defaults = game::GameSettings::defaults();
    for (const auto& [key, value] : defaults.items())
        require(settings.getData(key) != nullptr, "no " + key + " after loading");
    std::optional<json> parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::exception&) {
    }
    if (parsed && parsed->is_object()) {
        require(!files.exists(kAside), "a readable record was kept aside");
        for (const auto& [key, value] : parsed->items())
            require(settings.getData(key) && *settings.getData(key) == value,
                    "the stored " + key + " changed on loading");
    } else {
        auto aside = files.readText(kAside);
        require(!aside.isError && *aside.value == text, "an unreadable file was not kept aside");
        require(settings.record() == defaults, "an unreadable file left more than the defaults");
        parsed.reset();
    }
    auto written = files.loadJson(kFile);
    require(!written.isError && *written.value == settings.record(),
            "the file does not hold the record as loaded");
    readEverything(settings);
    return parsed;
}

testing::AppFixture& app() {
    static auto f = fuzz::startApp();
    return *f;
}

void overlay(App& a, const char* name) {
    auto params = std::make_shared<platform::Params>();
    params->set<int>("levelChosen", 1);
    a.analytics->showOverlayTracked(name, {.params = params, .isModal = true});
    a.platform->frames(3);
    a.analytics->hideOverlayTracked();
    a.platform->frames(2);
}

void drive(const std::string& text) {
    App& a = app().app;
    require(!a.platform->files.writeText(kFile, text).isError, "cannot write the settings file");
    a.gameSettings->init();
    readEverything(*a.gameSettings);
    (void)scenes::storedPracticeDifficulty(a.sceneContext());

    a.analytics->gotoSceneTracked(ui::kMenuScene);
    a.platform->frames(2);
    if (auto* menu =
            dynamic_cast<scenes::MenuScene*>(a.platform->composer.getScene(ui::kMenuScene))) {
        for (ui::MenuPage page : {ui::MenuPage::start, ui::MenuPage::more, ui::MenuPage::start}) {
            menu->switchPage(page);
            a.platform->frames(40);
        }
    }
    for (const char* name : {ui::kStandardLevelScene, ui::kSurvivalLevelScene,
                             ui::kPuzzleLevelScene, ui::kClassicLevelScene})
        overlay(a, name);
    auto params = std::make_shared<platform::Params>();
    params->set("init", true);
    a.analytics->gotoSceneTracked(ui::kClassicModeSetupScene, {.params = params});
    a.platform->frames(2);
    fuzz::goIdle(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::asText(data, size);
    if (load(text)) drive(text);
    return 0;
}

#include "app/startup.h"

#include "app/app.h"
#include "game/gamesettings.h"
#include "net/loop.h"
#include "online/movesender.h"
#include "scenes/onlineends.h"
#include "scenes/registry.h"
#include "services/serveraddress.h"
#include "ui/scenenames.h"

namespace tarvenon {

void installUnhandledErrorHandler(App& app) {
    App* a = &app;
    app.platform->runtime.setUnhandledErrorHandler([a](const platform::ErrorEvent& e) {
        // The runtime has written the error to the console already.
        if (a->analytics) a->analytics->reportRuntimeError(e);
        a->showAlert2("Runtime Error", e.errorMessage, std::vector<std::string>{"Cool story bro."});
    });
}

void installBackKeyHandler(App& app) {
    auto* native = &app.platform->native;
    App* a = &app;
    app.platform->input.addKeyListener([native, a](const platform::KeyEvent& e) {
        if (e.keyName != "back") return false;
        // It first cancels the newest of our drawn alerts, as it cancels a phone's own.
        if (a->alertPopup && a->alertPopup->isShowingAlert()) {
            if (e.phase == platform::KeyPhase::up) a->alertPopup->cancelNewest();
            return true;
        }
        const std::string platformName = native->systemInfo().platform;
        return platformName == "android" || platformName == "winphone";
    });
}

void installSuspendHandler(App& app) {
    App* a = &app;
    app.platform->setSystemListener([a](const platform::SystemEvent& e) {
        if (e.type != platform::SystemEventType::suspend) return;
        namespace gm = game::gamemode;
        const std::string& mode = a->gameModel.mode;
        if (mode == gm::sandbox || mode == gm::replay || mode == gm::classic ||
            mode == gm::standard)
            return;
        if (!a->gameModel.gameIsActive) return;
        if (a->platform->composer.currentSceneName() != ui::kGameScene) return;
        auto params = std::make_shared<platform::Params>();
        params->set("showYouCantLeaveGameLikeThat", true);
        a->analytics->hideOverlayTracked();
        a->analytics->gotoSceneTracked(
            ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100, .params = params});
    });
}

namespace {

// The server from the command line, else the environment, else the local default; a
// malformed one leaves every online operation failing as unreachable.
std::optional<services::ServerAddress> serverAddress(App& app, const StartUpOptions& options,
                                                     net::Loop& network) {
    std::string url = services::ServerAddress::kDefault;
    if (options.server)
        url = *options.server;
    else if (options.env)
        if (auto v = options.env(kServerVariable); v && !v->empty()) url = *v;
    auto address = services::ServerAddress::parse(url);
    if (address.isError) {
        app.print("Online play stays offline: " + address.message);
        return std::nullopt;
    }
    if (options.env)
        if (auto ca = options.env(kServerCaVariable); ca && !ca->empty())
            if (auto problem = network.setCaFile(*ca); !problem.empty())
                app.print("Secure connections check only the system's certificates: " + problem);
    return address.value;
}

// The metrics follow the window: scenes built from now on lay out for the area it shows,
// and those that keep to its edges follow (their own resize listeners, which come after
// this one). A search minimised to its bar keeps the bar's height off the bottom.
void followWindowSize(App& app) {
    auto& p = *app.platform;
    static_cast<ui::ScreenMetrics&>(app) =
        ui::computeScreenMetrics(p.native.screen(), p.native.safeAreaInsets());
    if (auto* search = app.multiplayerModule.get()) search->setupUIScreenHeightChanges();
    if (app.screenAreaChanged) app.screenAreaChanged();
}

}  // namespace

void startUp(App& app, StartUpOptions options) {
    auto& p = *app.platform;
    auto console = app.console();
    scenes::registerStartUpScenes(app.sceneContext());

    p.audio.setAmbientMix(true);
    app.gameDataStore = std::make_unique<game::GameDataStore>(p.files, console);
    app.NotificationManager = std::make_unique<services::NotificationManager>(
        *app.gameDataStore, console, &p.native, &p.runtime);
    app.NotificationManager->init();
    if (auto launched = p.native.launchNotification())
        app.NotificationManager->onNotification(*launched);
    app.hideEconomy = true;
    app.achievements = std::make_unique<data::Achievements>(console);
    app.developerSwitches = {};
    installUnhandledErrorHandler(app);
    installBackKeyHandler(app);
    app.materialDesignButtons = std::make_unique<ui::MaterialDesignButtons>(p);
    app.materialDesignButtons->initHooks();
    // The looping easing and setManually are part of the platform's tweens.
    p.native.setStatusBarHidden(true);
    p.input.setMultitouch(true);
    app.levelData.standardSetup = data::standardSetup();
    app.levelData.classic = std::make_unique<data::ClassicModeData>(*app.gameDataStore);
    app.gameSettings = std::make_unique<game::GameSettings>(p.files, console);
    app.gameSettings->init();
    app.logSave = std::make_unique<data::LogSave>(p.files, console);
    app.logSave->init();

    // Both clients share one network loop, which only their pumps poll.
    auto network = std::make_shared<net::Loop>();
    const std::optional<services::ServerAddress> server = serverAddress(app, options, *network);
    app.backendClient = std::make_unique<services::BackendClient>(network);
    app.backendClient->setDebugLogging(false);
    auto keys = app::loadServiceKeys(p.files, options.env);
    if (keys.isError) {
        app.print("No service keys: " + keys.message);
        keys.value = app::ServiceKeys{};
    }
    app.backendClient->initialize(keys.value->appKey, keys.value->secretKey);
    app.backendClient->buildUserService();
    app.backendClient->currentUserName.clear();
    app.backendClient->sessionId.clear();
    app.backendClient->useServer(server);
    app.backendClient->setLog(console);
    // The session of the last log-in on this device goes on with the stored user name.
    app.backendClient->useSessionFile(p.files);
    services::BackendClient* backend = app.backendClient.get();
    p.runtime.addFrameListener([backend](const platform::FrameEvent&) { backend->pump(); });

    static_cast<ui::ScreenMetrics&>(app) =
        ui::computeScreenMetrics(p.native.screen(), p.native.safeAreaInsets());
    p.runtime.addResizeListener([a = &app](const platform::ResizeEvent&) { followWindowSize(*a); });

    app.analytics = std::make_unique<app::Analytics>(app);
    ui::MaterialDesignButtons* look = app.materialDesignButtons.get();
    app.analytics->installButtonFactory(
        [look](platform::DisplayObject parent, platform::ButtonOptions o) {
            return look->newButton(parent, std::move(o));
        });

    app.defaultGameFont = "fonts/BLKCHCRY.TTF";
    app.readableTextGameFont = "fonts/Roboto-Regular.ttf";
    app.pieceServices.readableTextGameFont = app.readableTextGameFont;
    app.readableTextGameFontBold = "fonts/Roboto-Bold.ttf";

    app.roomClient = std::make_unique<services::RoomClient>(network);
    app.roomClient->initialize(keys.value->appKey, keys.value->secretKey);
    keys.value.reset();
    app.roomClient->useServer(server);
    app.roomClient->setLog(console);
    // The room connection opens with the back-end session; the server names the user from it.
    app.roomClient->useTokenSource([backend] { return backend->sessionId; });
    services::RoomClient* room = app.roomClient.get();
    p.runtime.addFrameListener([room](const platform::FrameEvent&) { room->pump(); });

    app.multiplayerModule = std::make_unique<online::MultiplayerModule>(app.multiplayerContext());
    // Online, the pieces' requests travel through the module and its messages reach them.
    online::connectMultiplayer(app.pieceServices, *app.multiplayerModule);
    app.multiplayerModule->buildUI();
    app.multiplayerModule->setupUIScreenHeightChanges();
    // A broken match, a refused session: the player is told and led on.
    scenes::installOnlineEnds(app.sceneContext());
    app.playerData = std::make_unique<online::PlayerData>(p.files, *app.backendClient, console,
                                                          app.gameSettings.get());
    app.playerData->init();

    App* a = &app;
    app.gameModel.setSources(
        {.screenArea =
             [a] {
                 return game::ScreenArea{a->screenAW, a->screenAH};
             },
         .premovesSetting =
             [a] {
                 return a->gameSettings && a->gameSettings->isTrue(game::settingskey::premoves);
             },
         .queueMovesSetting =
             [a] {
                 return a->gameSettings && a->gameSettings->isTrue(game::settingskey::queueMoves);
             }});
    app.gameModel.mode.clear();
    app.gameModel.startWithGameDefault();
    app.gameModel.highestDifficulty = 1;
    app.gameModel.displayInGroups = true;

    // The widget theme belongs to a widget library we do not have.
    app.chessTransition = std::make_unique<ui::ChessTransition>(app.ui(), app.gameModel);
    installSuspendHandler(app);
    app.gameSounds = std::make_unique<game::GameSounds>(p.audio);
    app.virtualKeyBoardSize = p.native.systemInfo().environment == "simulator" ? 0 : 100;
    app.analytics->setUpUser(*app.gameSettings, options.seed);
    app.isGamePause = true;
    app.alertPopup = std::make_unique<ui::AlertPopup>(
        app.ui(), [a](const std::string& title, const std::string& message) {
            if (a->analytics) a->analytics->reportAlert(title, message);
        });
    services::FreebieTiming timing;
    if (app.developerSwitches.freebiesEvery10Seconds) timing.interval = 60;
    if (app.developerSwitches.freebiesExpireIn30Seconds) timing.window = 30;
    platform::Runtime* runtime = &p.runtime;
    app.storeManager = std::make_unique<services::StoreManager>(
        *app.gameDataStore, [runtime] { return runtime->calendarTime(); }, console, timing);
    app.storeManager->init();
    app.currentScreen = ui::MenuPage::main;

    const bool haveLoading = p.composer.isRegistered(ui::kLoadingScene);
    app.analytics->gotoSceneTracked(haveLoading ? ui::kLoadingScene : ui::kStandInScene,
                                    {.effect = platform::Effect::none});
}

}  // namespace tarvenon

#include "online/multiplayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/app.h"
#include "game/gamemodel.h"
#include "online/playerdata.h"
#include "ui/menubutton.h"

namespace tarvenon::online {

void configureQuickMatchGame(game::GameModel& m) {
    m.startWithTwoPlayerDefault();
    m.controls = {0, 0, 0, 0};
    m.visiblePlayers = {true, true, true, true};
    m.isOnline = true;
    m.onlineType = "quickMatch";
    m.mode = "online";
}

void RoomConnection::connect() {
    if (state != "offline" || !owner_.app_.roomClient) return;
    owner_.app_.roomClient->connect(owner_.ownName());
}

void RoomConnection::disconnect() {
    if (state != "online") return;
    if (owner_.app_.roomClient) owner_.app_.roomClient->disconnect();
}

void RoomConnection::startQuickMatch() {
    if (state == "offline") {
        owner_.updateUIText("Connecting...");
        finishedConnectingCallback = [this] { startQuickMatch(); };
        connect();
        return;
    }
    owner_.updateUIText("Connected...");
    owner_.app_.print(quickMatchProperties.dump());
    if (owner_.app_.roomClient) owner_.app_.roomClient->findRooms(quickMatchProperties);
}

MultiplayerModule::MultiplayerModule(App& app) : app_(app) {
    registerListeners();
}

void MultiplayerModule::registerListeners() {
    if (!app_.roomClient) return;
    services::RoomListeners l;
    l.onConnect = [this](int code) {
        // A connect refused because one is open or on its way leaves that one's state.
        if (code != 0) {
            if (!app_.roomClient->isConnected()) backend.state = "offline";
            return;
        }
        backend.state = "online";
        if (auto done = std::move(backend.finishedConnectingCallback)) {
            backend.finishedConnectingCallback = nullptr;
            done();
        }
    };
    // A refused disconnect (none open) changes nothing.
    l.onDisconnect = [this](int code) {
        if (code == 0) backend.state = "offline";
    };
    l.onMatchedRooms = [this](int code, const std::vector<services::RoomInfo>& rooms) {
        if (code != 0) {
            app_.print("Room search failed: " + std::to_string(code));
            return;
        }
        const std::string n = std::to_string(rooms.size());
        updateUIText("Found " + n + (rooms.size() == 1 ? " game..." : " games..."));
        if (!rooms.empty()) {
            updateUIText("Joining room " + rooms.front().id + "...");
            app_.roomClient->joinAndSubscribe(rooms.front().id);
            return;
        }
        updateUIText("Creating new game...");
        const std::string user = ownName();
        app_.roomClient->createRoom(user + "'s Game Room", user, 2, backend.quickMatchProperties,
                                    15);
    };
    l.onRoomCreated = [this](int code, const std::string& roomId, const std::string&) {
        if (code != 0) return;
        updateUIText("Joining room " + roomId + "...");
        app_.roomClient->joinAndSubscribe(roomId);
    };
    l.onJoinedAndSubscribed = [this](int code, const std::string& roomId) {
        if (code == 0) updateUIText("Done! In room " + roomId + ".");
    };
    l.onPeerUpdate = [this](const std::string& sender, const std::string& text) {
        onUpdatePeersReceived(sender, text);
    };
    l.onUserJoined = [this](const std::string& user, const std::string& roomId) {
        onUserJoinedRoom(user, roomId);
    };
    l.onUserLeft = [this](const std::string& user, const std::string& roomId) {
        app_.print("user left");
        app_.print("user: " + user);
        app_.print("roomId: " + roomId);
    };
    app_.roomClient->setListeners(std::move(l));
}

std::string MultiplayerModule::ownName() const {
    if (!app_.gameSettings) return {};
    return app_.gameSettings->getUserName().value_or("");
}

void MultiplayerModule::onUserJoinedRoom(const std::string& user, const std::string& roomId) {
    if (user == ownName()) return;
    app_.print("user joined");
    app_.print("user: " + user);
    app_.print("roomId: " + roomId);
    const bool p1IsWhite = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const std::string text = std::string(1, CHESS_MULT_STATICS.ID.GAME_START) + ownName() + "," +
                             user + "*" + (p1IsWhite ? "1" : "0");
    app_.print("sending: " + text);
    send(text);
}

void MultiplayerModule::updateUIText(const std::string& text) {
    app_.print(text);
    if (app_.gameModel.multiplayerUpdateHandler)
        app_.gameModel.multiplayerUpdateHandler({.type = "text", .content = text});
}

void MultiplayerModule::disconnect(const std::function<void()>& onDone) {
    backend.disconnect();
    if (onDone) onDone();
}

// ---------------------------------------------------------------------------------------
// The quick-match panel

namespace {
using platform::DisplayObject;
using platform::easing::outBack;
}  // namespace

void MultiplayerModule::buildUI() {
    if (panel_.isValid()) return;
    auto& p = *app_.platform;
    auto& d = p.display;
    panel_ = d.newGroup(p.stage.aboveLayer());
    panel_.setName("quickMatchPanel");
    {
        auto probe = d.newText(panel_, {.text = "Speed: ", .fontSize = 18});
        h_ = probe.height();
        probe.removeSelf();
    }
    const double h = h_;
    auto swallow = [](const platform::TouchEvent&) { return true; };

    backdrop_ = d.newRect(panel_, 0, 0, 5 * app_.screenAW, 5 * app_.screenAHWithSB);
    backdrop_.setFillColor(0, 0, 0, 0.8f);
    backdrop_.setName("quickMatchBackdrop");
    backdrop_.setTouchListener(swallow);

    setupW_ = 10.5 * h + 20;
    setupH_ = 8.5 * h;
    card_ = d.newRoundedRect(panel_, 0, -h, setupW_, setupH_, 10);
    card_.setFillColor(1, 1, 1, 0.085f);
    card_.setName("quickMatchCard");
    card_.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && uiState == "quickMatchMinimized" && atRest_)
            maximizeQuickMatchSearch();
        return true;
    });
    const double top = -h - setupH_ / 2;

    title_ = d.newText(panel_, {.text = "Quick Match",
                                .y = top + h,
                                .font = app_.defaultGameFont,
                                .fontSize = 24,
                                .align = platform::TextAlign::center});
    title_.setFillColor(1, 1, 1);
    title_.setName("quickMatchTitle");
    countText_ = d.newText(panel_, {.text = "2",
                                    .font = app_.defaultGameFont,
                                    .fontSize = 32,
                                    .align = platform::TextAlign::center});
    countText_.setVisible(false);
    nameText_ = d.newText(
        panel_,
        {.font = app_.defaultGameFont, .fontSize = 32, .align = platform::TextAlign::center});
    nameText_.setVisible(false);

    auto button = [&](DisplayObject parent, const std::string& label, double x, double y, double w,
                      double bh, double fontSize, std::function<void()> fn) {
        return ui::newMenuButton(
            app_, parent,
            {.label = label,
             .x = x,
             .y = y,
             .width = w,
             .height = bh,
             .cornerRadius = 5,
             .fontSize = fontSize,
             .id = label,
             .onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); }});
    };

    // The setup view. The rated choice stays at its stored value: its line is hidden.
    setupView_ = d.newGroup(panel_);
    setupView_.setName("quickMatchSetup");
    auto rated =
        d.newText(setupView_,
                  {.text = "Rated: ", .x = -setupW_ / 2 + 10, .y = top + 2.5 * h, .fontSize = 18});
    rated.setVisible(false);
    auto speed =
        d.newText(setupView_,
                  {.text = "Speed: ", .x = -setupW_ / 2 + 10, .y = top + 3.5 * h, .fontSize = 18});
    speed.setAnchor(0, 0.5);
    speed.setFillColor(1, 1, 1);
    const char* labels[4] = {"1", "5", "15", "Any"};
    const double rowLeft = -setupW_ / 2 + 10 + speed.width();
    for (int i = 0; i < 4; ++i) {
        auto b = button(setupView_, labels[i], rowLeft + 0.75 * h + i * 1.6 * h, top + 3.5 * h,
                        1.5 * h, 1.5 * h, 18, [this, i] {
                            if (app_.gameSettings)
                                app_.gameSettings->setData("currentSpeedQuickMatch", i + 1);
                            drawSpeedButtons();
                        });
        if (i == 0 || i == 2) b.setEnabled(false);
        speedButtons_.push_back(b);
    }
    const double bw = 5.25 * h, bh = 2.25 * h, by = top + setupH_ - 10 - bh / 2;
    button(setupView_, "Cancel", -bw / 2 - 2.5, by, bw, bh, 18,
           [this] { hideQuickMatchSearchAndSetup(); });
    button(setupView_, "Start Search", bw / 2 + 2.5, by, bw, bh, 18, [this] {
        auto& props = backend.quickMatchProperties;
        props = {{"numPlayers", 2}};
        auto* settings = app_.gameSettings.get();
        if (settings) {
            const auto* r = settings->getData("currentIsRatedQuickMatch");
            if (!r) settings->setData("currentIsRatedQuickMatch", false);
            props["rated"] = settings->isTrue("currentIsRatedQuickMatch");
            const auto* sp = settings->getData("currentSpeedQuickMatch");
            if (sp && sp->is_number_integer() && sp->get<int>() != 4) props["speed"] = *sp;
        }
        startQuickMatchSearch();
    });

    // The spinner.
    spinnerSide_ = setupW_ - 54;
    spinner_ = d.newGroup(panel_);
    spinner_.setName("LoadingIcon");
    auto icon = d.newImageRect(spinner_, "images/loadingicon.png", 30, 30);
    icon.setFillColor(0.8f, 0.8f, 0.8f);
    spinner_.setScale(spinnerSide_ / 30, spinnerSide_ / 30);
    spinner_.setVisible(false);

    // The search view.
    searchView_ = d.newGroup(panel_);
    searchView_.setName("quickMatchSearch");
    // Below the centre, under the turning half-size spinner (a quarter of the side below the
    // centre), on the search card's lower edge.
    const double sw = spinnerSide_ / 2, sh = spinnerSide_ / 4, sy = 3 * spinnerSide_ / 8 - 3;
    button(searchView_, "Cancel", -sw / 2 - 2.5, sy, sw, sh, 18, [this] {
        if (uiState != "quickMatchSearching") return;
        backend.disconnect();
        backend.finishedConnectingCallback = [this] { backend.disconnect(); };
        hideQuickMatchSearchAndShowSetup();
    });
    button(searchView_, "Minimize", sw / 2 + 2.5, sy, sw, sh, 18, [this] {
        if (uiState == "quickMatchSearching") minimizeQuickMatchSearch();
    });

    barHeight_ = title_.height();
    panel_.setPosition(app_.screenCX, app_.screenCY);
    searchView_.setVisible(false);
    drawSpeedButtons();
    hideQuickMatchSearchAndSetup();
}

void MultiplayerModule::drawSpeedButtons() {
    int chosen = 2;
    if (app_.gameSettings)
        if (const auto* v = app_.gameSettings->getData("currentSpeedQuickMatch");
            v && v->is_number_integer())
            chosen = v->get<int>();
    for (std::size_t i = 0; i < speedButtons_.size(); ++i)
        speedButtons_[i].view().setAlpha(static_cast<int>(i) + 1 == chosen ? 1.0f : 0.5f);
}

void MultiplayerModule::setupUIScreenHeightChanges() {
    normal_ = {app_.screenB, app_.screenCY, app_.screenAH};
    minimised_ = {app_.screenB - barHeight_, app_.screenCY - barHeight_ / 2,
                  app_.screenAH - barHeight_};
}

void MultiplayerModule::useMetrics(const Heights& h) {
    if (h.screenAH == 0) return;  // not recorded yet
    app_.screenB = h.screenB;
    app_.screenCY = h.screenCY;
    app_.screenAH = h.screenAH;
}

void MultiplayerModule::spin(bool on) {
    if (!spinner_.isValid()) return;
    app_.platform->transition.cancel(spinner_.child(0));
    if (on) resumeSpin();
}

void MultiplayerModule::resumeSpin() {
    if (!spinner_.isValid() || !spinner_.isVisible()) return;
    auto icon = spinner_.child(0);
    auto& tr = app_.platform->transition;
    if (spinTween_.isActive()) {
        tr.resume(spinTween_);
        return;
    }
    spinTween_ = tr.to(icon, {.time = 1500,
                              .transition = platform::easing::inOutBack,
                              .props = {{"rotation", -360}},
                              .iterations = 0,
                              .delta = true});
}

void MultiplayerModule::shapeCard(double w, double h, double cardY, double panelY, bool ease) {
    auto& tr = app_.platform->transition;
    tr.cancel(card_);
    tr.cancel(panel_);
    atRest_ = false;
    tr.to(
        card_,
        {.time = 500, .transition = outBack, .props = {{"width", w}, {"height", h}, {"y", cardY}}});
    tr.to(panel_, {.time = ease ? 500.0 : 0.0,
                   .transition = outBack,
                   .props = {{"x", app_.screenCX}, {"y", panelY}},
                   .onComplete = [this](DisplayObject) { atRest_ = true; }});
}

void MultiplayerModule::growIn(DisplayObject view, double from, double time) {
    auto& tr = app_.platform->transition;
    tr.cancel(view);
    view.setVisible(true);
    view.setScale(from, from);
    view.setAlpha(0.1f);
    tr.to(view, {.time = time,
                 .transition = outBack,
                 .props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}});
}

void MultiplayerModule::showQuickMatchUI() {
    if (!panel_.isValid()) return;
    if (!uiState.empty()) {
        maximizeQuickMatchSearch();
        return;
    }
    uiState = "quickMatchSetup";
    auto& tr = app_.platform->transition;
    panel_.setVisible(true);
    backdrop_.setVisible(true);
    setupView_.setVisible(true);
    setupView_.setScale(1, 1);
    setupView_.setAlpha(1);
    searchView_.setVisible(false);
    countText_.setVisible(false);
    nameText_.setVisible(false);
    title_.setText("Quick Match");
    title_.setScale(1, 1);
    title_.setPosition(0, -h_ - setupH_ / 2 + h_);
    spinner_.setVisible(false);
    spin(false);
    tr.cancel(card_);
    card_.setWidth(setupW_);
    card_.setHeight(setupH_);
    card_.setY(-h_);
    drawSpeedButtons();
    tr.cancel(panel_);
    panel_.setPosition(app_.screenCX, app_.screenB);
    atRest_ = false;
    tr.to(panel_, {.time = 250,
                   .transition = platform::easing::outExpo,
                   .props = {{"y", app_.screenCY}},
                   .onComplete = [this](DisplayObject) { atRest_ = true; }});
}

void MultiplayerModule::startQuickMatchSearch() {
    backend.startQuickMatch();
    uiState = "quickMatchSearching";
    setupView_.setVisible(false);
    growIn(searchView_, 0.7, 400);
    spinner_.setVisible(true);
    spinner_.setPosition(0, 0);
    spin(true);
    title_.setText("Searching...");
    title_.setPosition(0, -spinnerSide_ / 2 + h_);
    countText_.setVisible(false);
    nameText_.setVisible(false);
    shapeCard(spinnerSide_, spinnerSide_, 0, app_.screenCY, false);
    auto& tr = app_.platform->transition;
    const double half = spinnerSide_ / 60;
    tr.to(spinner_,
          {.time = 500, .transition = outBack, .props = {{"xScale", half}, {"yScale", half}}});
}

void MultiplayerModule::minimizeQuickMatchSearch() {
    uiState = "quickMatchMinimized";
    searchView_.setVisible(false);
    backdrop_.setVisible(false);
    auto& tr = app_.platform->transition;
    const double b = barHeight_;
    const double barY = normal_.screenB - b / 2;
    shapeCard(app_.screenAW, b, 0, barY, true);
    tr.cancel(spinner_);
    tr.to(
        spinner_,
        {.time = 500,
         .transition = outBack,
         .props = {
             {"x", -app_.screenAW / 2 + b / 2}, {"y", 0}, {"xScale", b / 30}, {"yScale", b / 30}}});
    title_.setText("Search minimized. Tap to expand.");
    tr.cancel(title_);
    tr.to(title_, {.time = 500,
                   .transition = outBack,
                   .props = {{"xScale", 0.75}, {"yScale", 0.75}, {"x", 0}, {"y", 0}}});
    useMetrics(minimised_);
}

void MultiplayerModule::maximizeQuickMatchSearch() {
    useMetrics(normal_);
    uiState = "quickMatchSearching";
    setupView_.setVisible(false);
    growIn(searchView_, 0.7, 400);
    backdrop_.setVisible(true);
    title_.setText("Searching...");
    auto& tr = app_.platform->transition;
    tr.cancel(title_);
    title_.setPosition(0, -spinnerSide_ / 2 + h_);
    tr.to(title_, {.time = 500, .transition = outBack, .props = {{"xScale", 1}, {"yScale", 1}}});
    shapeCard(spinnerSide_, spinnerSide_, 0, app_.screenCY, true);
    spinner_.setVisible(true);
    tr.cancel(spinner_);
    const double half = spinnerSide_ / 60;
    tr.to(spinner_, {.time = 500,
                     .transition = outBack,
                     .props = {{"x", 0}, {"y", 0}, {"xScale", half}, {"yScale", half}}});
    spin(true);
}

void MultiplayerModule::hideQuickMatchSearchAndShowSetup() {
    uiState = "quickMatchSetup";
    panel_.setVisible(true);
    panel_.setPosition(app_.screenCX, app_.screenCY);
    growIn(setupView_, 0.1, 500);
    searchView_.setVisible(false);
    title_.setText("Quick Match");
    title_.setPosition(0, -h_ - setupH_ / 2 + h_);
    spinner_.setVisible(false);
    spin(false);
    shapeCard(setupW_, setupH_, -h_, app_.screenCY, false);
}

void MultiplayerModule::hideQuickMatchSearchAndSetup() {
    uiState.clear();
    if (panel_.isValid()) panel_.setVisible(false);
    spin(false);
}

void MultiplayerModule::foundOppenent(const std::string& name) {
    useMetrics(normal_);
    uiState = "quickMatchSearching";
    if (panel_.isValid()) {
        auto& tr = app_.platform->transition;
        panel_.setVisible(true);
        setupView_.setVisible(false);
        searchView_.setVisible(false);
        backdrop_.setVisible(true);
        spinner_.setVisible(false);
        spin(false);
        title_.setText("Oppenent found!\nBegin in:");
        tr.cancel(title_);
        title_.setPosition(0, -spinnerSide_ / 2 + h_);
        tr.to(title_,
              {.time = 500, .transition = outBack, .props = {{"xScale", 1}, {"yScale", 1}}});
        countText_.setText("2");
        countText_.setPosition(0, h_);
        countText_.setVisible(true);
        nameText_.setText(name);
        const double fit = std::min(1.0, spinnerSide_ / std::max(1.0, nameText_.width()));
        nameText_.setScale(fit, fit);
        nameText_.setPosition(0, spinnerSide_ / 2 - nameText_.height() * fit / 2);
        nameText_.setVisible(true);
        shapeCard(spinnerSide_, spinnerSide_, 0, app_.screenCY, true);
    }
    countdownTimer_.cancel();
    countdown_ = 2;
    countdownTimer_ = app_.platform->runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            --countdown_;
            if (countText_.isValid()) countText_.setText(std::to_string(countdown_));
            if (countdown_ > 0) return;
            const platform::SceneOptions fade{.effect = platform::Effect::fade, .time = 100};
            if (!app_.platform->composer.isRegistered(kReadyScreenScene)) {
                app_.print("No ready screen to go to");
            } else {
                app::gotoScene(app_, kReadyScreenScene, fade);
            }
            hideQuickMatchSearchAndSetup();
        },
        2);
}

std::string MultiplayerModule::moveMessage(char kind, game::Square from,
                                           std::optional<game::Square> to, int chessPieceID) {
    std::string s(1, kind);
    s += std::to_string(from.x) + std::to_string(from.y);
    if (to) s += std::to_string(to->x) + std::to_string(to->y);
    s += std::to_string(chessPieceID);
    return s;
}

void MultiplayerModule::send(const std::string& text) {
    if (app_.roomClient) app_.roomClient->sendToRoom(text);
}

void MultiplayerModule::queueMove(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_MOVE, piece.pos, target, piece.chessPieceID));
}

void MultiplayerModule::queueMoveToFront(const game::ChessPiece& piece, game::Square target) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_QUEUE_TO_FRONT_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

void MultiplayerModule::dequeueMove(const game::ChessPiece& piece) {
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_DEQUEUE_MOVE, piece.pos, std::nullopt,
                     piece.chessPieceID));
}

void MultiplayerModule::executeMove(const game::ChessPiece& piece, game::Square target) {
    ++numberOfMovesNeedingToBeExecuted;
    send(moveMessage(CHESS_MULT_STATICS.ID.GAME_EXECUTE_MOVE, piece.pos, target,
                     piece.chessPieceID));
}

void MultiplayerModule::ignore(const std::string& why, const std::string& message) {
    app_.print("Peer message ignored (" + why + "): " + message);
}

void MultiplayerModule::onUpdatePeersReceived(const std::string& sender,
                                              const std::string& message) {
    app_.print("PEER RECEIVED UPDATE: " + message);
    const auto& ID = CHESS_MULT_STATICS.ID;
    const char kind = message.empty() ? '\0' : message[0];
    if (kind == ID.GAME_START) {
        onPairing(sender, message);
    } else if (kind == ID.GAME_SETUP) {
        onSetup(sender, message);
    } else if (kind == ID.GAME_EXECUTE_MOVE || kind == ID.GAME_QUEUE_MOVE ||
               kind == ID.GAME_QUEUE_TO_FRONT_MOVE || kind == ID.GAME_DEQUEUE_MOVE) {
        onMove(sender, message);
    } else {
        app_.print("something else happened");
    }
}

void MultiplayerModule::onPairing(const std::string& sender, const std::string& message) {
    const auto comma = message.find(',', 1);
    const auto star = comma == std::string::npos ? comma : message.find('*', comma + 1);
    if (star == std::string::npos || star + 2 != message.size()) {
        ignore("malformed pairing", message);
        return;
    }
    const std::string p1 = message.substr(1, comma - 1);
    const std::string p2 = message.substr(comma + 1, star - comma - 1);
    const std::string me = ownName();
    // Player 1 names itself; a member cannot pair others, nor pair us under another name.
    if (p1.empty() || p2.empty() || p1 == p2 || p1 != sender || (me != p1 && me != p2)) {
        ignore("pairing not from its player 1 or not about this device", message);
        return;
    }
    auto& g = STATIC_GAME_DATA;
    g.PLAYERS = {p1, p2};
    g.P1_IS_WHITE = message.back() == '1';
    g.PLAYERS_READY = {false, false};
    app_.print("  p1 " + p1);
    app_.print("  p2 " + p2);
    app_.print(std::string("  p1IsWhite ") + (g.P1_IS_WHITE ? "true" : "false"));
    // Only fills the local cache; nothing waits on the answers.
    if (app_.playerData) {
        app_.playerData->downloadToCache(p1);
        app_.playerData->downloadToCache(p2);
    }
    if (p1 == me) {
        g.THIS_DEVICE_PLAYER_NUMBER = 1;
        foundOppenent(p2);
    } else {
        g.THIS_DEVICE_PLAYER_NUMBER = 2;
        foundOppenent(p1);
    }
}

void MultiplayerModule::onSetup(const std::string& sender, const std::string& message) {
    const std::string value = message.substr(1);
    const auto& players = STATIC_GAME_DATA.PLAYERS;
    auto isPlayer = [&](int n) {
        return players.size() == 2 && players[static_cast<std::size_t>(n - 1)] == sender;
    };
    if (value == "0") {
        if (!isPlayer(1)) {
            ignore("start not from player 1", message);
            return;
        }
        if (STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE)
            STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE();
        return;
    }
    if (value == "1" || value == "2") {
        const int n = value[0] - '0';
        if (!isPlayer(n)) {
            ignore("ready not from that player", message);
            return;
        }
        STATIC_GAME_DATA.PLAYERS_READY[static_cast<std::size_t>(n - 1)] = true;
        return;
    }
    app_.print("couldn't find appropriate GAME_SETUP action for " + value);
}

void MultiplayerModule::onMove(const std::string& sender, const std::string& message) {
    const auto& ID = CHESS_MULT_STATICS.ID;
    const char kind = message[0];
    const auto& g = STATIC_GAME_DATA;
    const bool isExecute = kind == ID.GAME_EXECUTE_MOVE;
    if (g.PLAYERS.size() != 2) {
        ignore("no match", message);
        return;
    }
    // The host alone orders executions.
    if (isExecute && sender != g.PLAYERS[0]) {
        ignore("execute not from player 1", message);
        return;
    }
    const bool hasTarget = kind != ID.GAME_DEQUEUE_MOVE;
    const std::size_t idStart = hasTarget ? 5 : 3;
    const bool digitsOnly = std::all_of(message.begin() + 1, message.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    // A text that is no move message stands for no execute the host counted.
    if (message.size() <= idStart || message.size() - idStart > 9 || !digitsOnly) {
        ignore("malformed move", message);
        return;
    }
    // The host counts every execute message that comes back, applied or not.
    auto countExecute = [&] {
        if (!isExecute || g.THIS_DEVICE_PLAYER_NUMBER != 1) return;
        --numberOfMovesNeedingToBeExecuted;
        if (numberOfMovesNeedingToBeExecuted == 0 && checkIfAnyQueuedMovesCanExecute)
            checkIfAnyQueuedMovesCanExecute();
    };
    game::Square from{message[1] - '0', message[2] - '0'};
    game::Square to{};
    if (hasTarget) {
        to = {message[3] - '0', message[4] - '0'};
        if (!app_.chessboard.spaceIsOnBoard(to) || to == from) {
            ignore("target off the board or on the piece's own square", message);
            countExecute();
            return;
        }
    }
    const int id = std::stoi(message.substr(idStart));
    game::ChessPiece* byId = app_.chessboard.pieceByID(id);
    if (!byId) {
        ignore("unknown piece", message);
        countExecute();
        return;
    }
    game::ChessPiece* piece = game::ChessBoard::getPiece(from.x, from.y, app_.chessboard.board);
    // A piece that has moved or gone since the message was built: dropped without a word.
    if (!piece || piece != byId) {
        countExecute();
        return;
    }
    const std::string& white = g.P1_IS_WHITE ? g.PLAYERS[0] : g.PLAYERS[1];
    const std::string& black = g.P1_IS_WHITE ? g.PLAYERS[1] : g.PLAYERS[0];
    const std::string& owner = piece->playerOwnershipID == 1 ? white : black;
    // An execute carries out only what the owner queued on this board, to that target.
    if (isExecute && !(piece->moveQueued && *piece->moveQueued == to)) {
        ignore("execute of a move this board does not hold queued", message);
        // The owner changed its move while the execute was on its way; the host may order
        // the new one.
        piece->processingOnlineMoveRequest = false;
        countExecute();
        return;
    }
    // Requests about a piece come from its owner. Player 2 also clears a move that has been
    // executed and still stands in the queue: its target is the piece's own square.
    const bool executedCleanUp = kind == ID.GAME_DEQUEUE_MOVE && sender == g.PLAYERS[1] &&
                                 piece->moveQueued && *piece->moveQueued == piece->pos;
    if (!isExecute && sender != owner && !executedCleanUp) {
        ignore("request not from the piece's owner", message);
        return;
    }
    const auto& h = peerMoveHandlers;
    if (kind == ID.GAME_EXECUTE_MOVE && h.executeMoveFromOnline)
        h.executeMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_MOVE && h.queueMoveFromOnline)
        h.queueMoveFromOnline(*piece, to);
    else if (kind == ID.GAME_QUEUE_TO_FRONT_MOVE && h.queueMoveToFrontFromOnline)
        h.queueMoveToFrontFromOnline(*piece, to);
    else if (kind == ID.GAME_DEQUEUE_MOVE && h.dequeueMoveFromOnline)
        h.dequeueMoveFromOnline(*piece);
    countExecute();
}

}  // namespace tarvenon::online

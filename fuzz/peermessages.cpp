// The peer-message handler on both boards of an online match: two started Apps in one room,
// the host (player 1, white) and the guest, each in the game scene. An input is lines of
// "<sender><message>", the sender 'a' for the host, 'b' for the guest, any other letter a
// stranger; each message reaches both devices, what the host sends in answer goes through
// the room, and both clocks move together. Afterwards both boards, queues and queued moves
// must be the same while both devices still agree on the match. The match is set up again
// only when an input changed it.

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>

#include "app.h"
#include "game/chessboard.h"
#include "game/gamesettings.h"
#include "game/movequeue.h"
#include "online/multiplayer.h"
#include "scenes/game.h"
#include "support.h"
#include "support/fakeroom.h"
#include "ui/scenenames.h"

namespace {

using namespace tarvenon;
using fuzz::require;

const std::string kHost = "alice";
const std::string kGuest = "bob";

struct Device {
    Device(int n, testing::FakeRoom& room) : number(n), f(fuzz::startApp()), app(f->app) {
        app.gameSettings->setUserName(number == 1 ? kHost : kGuest);
        app.gameSettings->setData(game::settingskey::premoves, true);
        app.gameSettings->setData(game::settingskey::queueMoves, true);
        scenes::registerGameScene(app.sceneContext());
        room.join(*app.roomClient, number == 1 ? kHost : kGuest);
        pair();
    }
    // The match's facts as the pairing left them.
    void pair() {
        auto& facts = module().STATIC_GAME_DATA;
        facts.PLAYERS = {kHost, kGuest};
        facts.P1_IS_WHITE = true;
        facts.THIS_DEVICE_PLAYER_NUMBER = number;
        facts.PLAYERS_READY = {false, false};
        facts.SETUP_SCREEN_FUNCTION_LEAVE = nullptr;
    }
    bool paired() {
        const auto& facts = module().STATIC_GAME_DATA;
        return facts.PLAYERS == std::vector<std::string>{kHost, kGuest} && facts.P1_IS_WHITE &&
               facts.THIS_DEVICE_PLAYER_NUMBER == number && module().uiState.empty();
    }
    online::MultiplayerModule& module() { return *app.multiplayerModule; }
    bool inGame() {
        return app.platform->composer.currentSceneName() == ui::kGameScene &&
               !app.platform->composer.isChanging();
    }
    int number;
    std::unique_ptr<testing::AppFixture> f;
    App& app;
};

// What both devices must agree on: pieces with their cool-downs, the queue and every queued
// move.
std::string state(App& app) {
    auto& board = app.chessboard;
    std::ostringstream out;
    auto [cells, cool] = board.printBoardAsTableWithCooldownTimes(board.board);
    for (std::size_t y = 0; y < cells.size(); ++y) {
        for (std::size_t x = 0; x < cells[y].size(); ++x) {
            out << cells[y][x];
            if (cool[y][x]) out << '(' << std::lround(*cool[y][x] * 10) << ')';
        }
        out << '\n';
    }
    for (const game::ChessPiece* p : app.movequeue.queue())
        out << "queue " << p->chessPieceID << '>' << p->moveQueued->x << p->moveQueued->y << '\n';
    board.forEachPieceOnBoard([&](game::ChessPiece& p) {
        if (p.moveQueued)
            out << "target " << p.chessPieceID << '>' << p.moveQueued->x << p.moveQueued->y << '\n';
    });
    out << (board.gameOver ? "over" : "on");
    return out.str();
}

struct Match {
    testing::FakeRoom room;
    Device host{1, room};
    Device guest{2, room};
    std::string initial;
    int games = 0;

    Match() {
        start();
        initial = state(host.app);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            host.app.platform->frame();
            guest.app.platform->frame();
            room.deliverAll();
        }
    }
    bool unchanged() { return host.inGame() && guest.inGame() && host.paired() && guest.paired(); }
    // Both devices enter a fresh game of the quick match, as the ready screen leads there.
    void start() {
        // An accepted pairing message counts down to the ready screen; the count runs out
        // first, since nothing else stops it.
        if (!host.module().uiState.empty() || !guest.module().uiState.empty())
            for (int i = 0; i < 150; ++i) frames(1);
        for (Device* d : {&host, &guest}) {
            fuzz::goIdle(d->app);
            d->module().hideQuickMatchSearchAndSetup();
            d->pair();
            // Not reset by the game between matches: an input may leave it off by any amount.
            d->module().numberOfMovesNeedingToBeExecuted = 0;
            online::configureQuickMatchGame(d->app.gameModel);
            auto params = std::make_shared<platform::Params>();
            params->set("chessboard", std::string("default"));
            params->set(scenes::kCustomLevelKey, d->app.levelData.standardSetup);
            d->app.platform->composer.gotoScene(ui::kGameScene, {.params = params});
        }
        frames(2);
        // The goIdle frames left the two clocks apart; the later one waits for the other.
        const double t =
            std::max(host.app.platform->runtime.getTimer(), guest.app.platform->runtime.getTimer());
        for (Device* d : {&host, &guest}) d->app.platform->runUntil(t);
        require(host.inGame() && guest.inGame(), "the match did not start");
    }
};

// A new game keeps the pieces of the one before alive (the board never frees a piece it has
// retired), so after this many games the match is made again on fresh Apps.
constexpr int kGamesPerMatch = 500;

std::unique_ptr<Match>& match() {
    static auto* m = new std::unique_ptr<Match>(std::make_unique<Match>());
    return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Match& m = *match();
    std::istringstream in(fuzz::asText(data, size));
    int count = 0;
    for (std::string line; std::getline(in, line) && count < 64; ++count) {
        if (line.empty()) continue;
        const std::string sender = line[0] == 'a'   ? kHost
                                   : line[0] == 'b' ? kGuest
                                                    : std::string(1, line[0]);
        const std::string message = line.substr(1);
        m.host.module().onUpdatePeersReceived(sender, message);
        m.guest.module().onUpdatePeersReceived(sender, message);
        m.frames(1);
    }
    m.frames(10);
    for (Device* d : {&m.host, &m.guest})
        d->module().STATIC_GAME_DATA.PLAYERS_READY = {false, false};
    const std::string host = state(m.host.app), guest = state(m.guest.app);
    // A pairing message accepted during the match re-pairs only the devices it names, and the
    // boards of two devices that no longer agree on the match may part; they are compared
    // while both keep the match's facts.
    if (m.host.paired() && m.guest.paired())
        require(host == guest, "the boards differ:\n" + host + "\n---\n" + guest);
    for (Device* d : {&m.host, &m.guest}) d->app.platform->runtime.clearConsole();
    if (host != m.initial || !m.unchanged()) {
        if (++m.games < kGamesPerMatch) {
            m.start();
        } else {
            match().reset();
            match() = std::make_unique<Match>();
        }
    }
    return 0;
}

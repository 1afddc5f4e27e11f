#include "game/logs.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/platform.h"

namespace tarvenon::game {

using nlohmann::json;

// --- record writers ---

bool QueueEntry::sameStateAs(const QueueEntry& o) const {
    return pos == o.pos && conflictGroupId == o.conflictGroupId &&
           absolutePiecesAhead == o.absolutePiecesAhead &&
           relativeConflictAhead == o.relativeConflictAhead &&
           absoluteTotalPieces == o.absoluteTotalPieces &&
           relativeConflictTotalPieces == o.relativeConflictTotalPieces;
}

void MoveData::addMovementToLogData(MovementEntry entry, int time) {
    entry.time = time;
    moves.push_back(entry);
}

bool MoveData::addQueueToLogData(QueueEntry entry, Square piecePos, int time) {
    entry.time = time;
    entry.pos = entry.pos - piecePos;
    if (!queues.empty() && queues.back().sameStateAs(entry)) return false;
    queues.push_back(entry);
    return true;
}

void MoveData::addFreakOutToLogData(Square kingSquare, bool isKing, int time) {
    freakOuts.push_back({kingSquare.x, kingSquare.y, time, isKing});
}

bool MoveData::addEnPassantToLog(bool canEnPassant, bool isLit, int time) {
    if (!enPassant) enPassant.emplace();
    if (enPassant->empty() && !canEnPassant && !isLit) return false;
    if (!enPassant->empty() && enPassant->back().canEnPassant == canEnPassant &&
        enPassant->back().isLit == isLit) {
        return false;
    }
    enPassant->push_back({time, canEnPassant, isLit});
    return true;
}

bool sameContent(const ReplayLog& a, const ReplayLog& b) {
    if (a.pieces.size() != b.pieces.size()) return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        if (!a.pieces[i] || !b.pieces[i]) {
            if (a.pieces[i] != b.pieces[i]) return false;
            continue;
        }
        if (!(*a.pieces[i] == *b.pieces[i])) return false;
    }
    if (bool(a.moveDescriptionHistory) != bool(b.moveDescriptionHistory)) return false;
    if (a.moveDescriptionHistory && *a.moveDescriptionHistory != *b.moveDescriptionHistory) {
        return false;
    }
    return a.endTime == b.endTime && a.gameModel == b.gameModel && a.title == b.title;
}

// --- JSON writing ---

namespace {

json squareJson(Square s) {
    return json::array({s.x, s.y});
}

json countsJson(const CountList& c) {
    return json::array({c[0], c[1], c[2], c[3]});
}

json pieceJson(const MoveData& d) {
    json j;
    j["pieceType"] = d.pieceType;
    j["playerOwnershipID"] = d.playerOwnershipID;
    j["description"] = d.description;
    j["creationTime"] = d.creationTime;
    json moves = json::array();
    for (const auto& m : d.moves) {
        json e;
        e["1"] = squareJson(m.square);
        if (m.noCoolDown) e["2"] = true;
        if (m.noAnimation) e["3"] = true;
        e["time"] = m.time;
        if (m.thereIsAKill) e["thereIsAKill"] = true;
        moves.push_back(std::move(e));
    }
    j["moves"] = std::move(moves);
    json queues = json::array();
    for (const auto& q : d.queues) {
        queues.push_back(
            {{"time", q.time},
             {"pos", squareJson(q.pos)},
             {"conflictGroupId", q.conflictGroupId},
             {"absolutePiecesAhead", countsJson(q.absolutePiecesAhead)},
             {"relativeConflictAhead", countsJson(q.relativeConflictAhead)},
             {"absoluteTotalPieces", countsJson(q.absoluteTotalPieces)},
             {"relativeConflictTotalPieces", countsJson(q.relativeConflictTotalPieces)}});
    }
    j["queues"] = std::move(queues);
    json freakOuts = json::array();
    for (const auto& f : d.freakOuts) {
        freakOuts.push_back({{"1", f.x}, {"2", f.y}, {"time", f.time}, {"no", f.no}});
    }
    j["freakOuts"] = std::move(freakOuts);
    if (d.enPassant) {
        json list = json::array();
        for (const auto& e : *d.enPassant) {
            list.push_back(
                {{"time", e.time}, {"canEnPassant", e.canEnPassant}, {"isLit", e.isLit}});
        }
        j["enPassant"] = std::move(list);
    }
    if (d.deathTime) j["deathTime"] = *d.deathTime;
    if (d.animateDeath) j["animateDeath"] = *d.animateDeath;
    if (d.directionX) j["directionX"] = *d.directionX;
    if (d.directionY) j["directionY"] = *d.directionY;
    if (d.directionR) j["directionR"] = *d.directionR;
    if (d.gameGroupRotationChange) j["gameGroupRotationChange"] = *d.gameGroupRotationChange;
    if (d.gameGroupXChange) j["gameGroupXChange"] = *d.gameGroupXChange;
    if (d.gameGroupYChange) j["gameGroupYChange"] = *d.gameGroupYChange;
    return j;
}

}  // namespace

json replayLogToJson(const ReplayLog& log) {
    json j;
    json pieces = json::array();
    for (const auto& p : log.pieces) {
        if (p) pieces.push_back(pieceJson(*p));
    }
    j["pieces"] = std::move(pieces);
    j["pauses"] = json::array();
    if (log.endTime) j["endTime"] = *log.endTime;
    if (log.gameModel) {
        j["gameModel"] = {{"playerNum", log.gameModel->playerNum},
                          {"boardWidth", log.gameModel->boardWidth},
                          {"boardHeight", log.gameModel->boardHeight},
                          {"coolDownTime", log.gameModel->coolDownTime}};
    }
    if (log.moveDescriptionHistory) {
        json history = json::array();
        for (const auto& e : *log.moveDescriptionHistory) {
            history.push_back({{"1", e.text}, {"time", e.time}});
        }
        j["moveDescriptionHistory"] = std::move(history);
    }
    if (log.title) j["title"] = *log.title;
    return j;
}

std::string replayLogToJsonText(const ReplayLog& log) {
    return replayLogToJson(log).dump();
}

// --- JSON reading ---

namespace {

struct LogFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one JSON value with its path, for messages such as "pieces[3].moves[0].time: ...".
class Reader {
  public:
    Reader(const json& value, std::string path) : v_(value), path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw LogFormatError(path_.empty() ? what : path_ + ": " + what);
    }

    const json& value() const { return v_; }
    bool has(const char* key) const { return v_.is_object() && v_.contains(key); }

    Reader field(const char* key) const {
        if (!v_.is_object()) fail("expected an object");
        auto it = v_.find(key);
        if (it == v_.end()) fail(std::string("missing \"") + key + "\"");
        return {*it, join(key)};
    }
    Reader at(std::size_t i) const { return {v_[i], path_ + "[" + std::to_string(i) + "]"}; }

    const json& object() const {
        if (!v_.is_object()) fail("expected an object");
        return v_;
    }
    std::size_t arraySize() const {
        if (!v_.is_array()) fail("expected a list");
        return v_.size();
    }
    int integer(long long lo = std::numeric_limits<int>::min(),
                long long hi = std::numeric_limits<int>::max()) const {
        long long n = 0;
        if (v_.is_number_integer()) {
            n = v_.get<long long>();
        } else if (v_.is_number_float()) {
            double d = v_.get<double>();
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15) {
                fail("expected a whole number");
            }
            n = static_cast<long long>(d);
        } else {
            fail("expected a whole number");
        }
        if (n < lo || n > hi) {
            fail("value " + std::to_string(n) + " outside " + std::to_string(lo) + ".." +
                 std::to_string(hi));
        }
        return static_cast<int>(n);
    }
    double number() const {
        if (!v_.is_number()) fail("expected a number");
        double d = v_.get<double>();
        if (!std::isfinite(d)) fail("expected a finite number");
        return d;
    }
    bool boolean() const {
        if (!v_.is_boolean()) fail("expected true or false");
        return v_.get<bool>();
    }
    std::string text() const {
        if (!v_.is_string()) fail("expected a text");
        return v_.get<std::string>();
    }

  private:
    std::string join(const char* key) const {
        return path_.empty() ? std::string(key) : path_ + "." + key;
    }
    const json& v_;
    std::string path_;
};

constexpr int kMaxTime = std::numeric_limits<int>::max();

struct Bounds {
    int width = 8;
    int height = 8;
};

Square readSquare(const Reader& r, const Bounds& b) {
    if (r.arraySize() != 2) r.fail("expected a square {x, y}");
    return {r.at(0).integer(1, b.width), r.at(1).integer(1, b.height)};
}

Square readOffset(const Reader& r, const Bounds& b) {
    if (r.arraySize() != 2) r.fail("expected an offset {dx, dy}");
    return {r.at(0).integer(-b.width, b.width), r.at(1).integer(-b.height, b.height)};
}

CountList readCounts(const Reader& r) {
    if (r.arraySize() != 4) r.fail("expected four counts");
    CountList c{};
    for (std::size_t i = 0; i < 4; ++i) c[i] = r.at(i).integer(0, 64);
    return c;
}

bool optionalFlag(const Reader& r, const char* key) {
    return r.has(key) && r.field(key).boolean();
}

std::optional<int> optionalSign(const Reader& r, const char* key) {
    if (!r.has(key)) return std::nullopt;
    int v = r.field(key).integer(-1, 1);
    if (v == 0) r.field(key).fail("expected -1 or 1");
    return v;
}

std::optional<double> optionalNumber(const Reader& r, const char* key) {
    if (!r.has(key)) return std::nullopt;
    return r.field(key).number();
}

MoveData readPiece(const Reader& r, const Bounds& b) {
    r.object();
    MoveData d;
    d.pieceType = r.field("pieceType").text();
    if (d.pieceType.size() != 1 || !pieceTypeFromLetter(d.pieceType[0])) {
        r.field("pieceType").fail("expected one of p, r, n, b, q, k");
    }
    d.playerOwnershipID = r.field("playerOwnershipID").integer(1, 4);
    d.description = r.field("description").text();
    d.creationTime = r.field("creationTime").integer(0, kMaxTime);

    Reader moves = r.field("moves");
    const std::size_t nMoves = moves.arraySize();
    if (nMoves == 0) moves.fail("a piece has at least one placement");
    for (std::size_t i = 0; i < nMoves; ++i) {
        Reader e = moves.at(i);
        e.object();
        MovementEntry m;
        m.square = readSquare(e.field("1"), b);
        m.noCoolDown = optionalFlag(e, "2");
        m.noAnimation = optionalFlag(e, "3");
        m.time = e.field("time").integer(0, kMaxTime);
        m.thereIsAKill = optionalFlag(e, "thereIsAKill");
        d.moves.push_back(m);
    }

    Reader queues = r.field("queues");
    for (std::size_t i = 0, n = queues.arraySize(); i < n; ++i) {
        Reader e = queues.at(i);
        e.object();
        QueueEntry q;
        q.time = e.field("time").integer(0, kMaxTime);
        q.pos = readOffset(e.field("pos"), b);
        q.conflictGroupId = e.field("conflictGroupId").integer(-1, kMaxTime);
        if (q.conflictGroupId == 0) e.field("conflictGroupId").fail("group ids start at 1");
        q.absolutePiecesAhead = readCounts(e.field("absolutePiecesAhead"));
        q.relativeConflictAhead = readCounts(e.field("relativeConflictAhead"));
        q.absoluteTotalPieces = readCounts(e.field("absoluteTotalPieces"));
        q.relativeConflictTotalPieces = readCounts(e.field("relativeConflictTotalPieces"));
        d.queues.push_back(q);
    }

    Reader freakOuts = r.field("freakOuts");
    for (std::size_t i = 0, n = freakOuts.arraySize(); i < n; ++i) {
        Reader e = freakOuts.at(i);
        e.object();
        FreakOutEntry f;
        f.x = e.field("1").integer(1, b.width);
        f.y = e.field("2").integer(1, b.height);
        f.time = e.field("time").integer(0, kMaxTime);
        f.no = e.field("no").boolean();
        d.freakOuts.push_back(f);
    }

    if (r.has("enPassant")) {
        Reader list = r.field("enPassant");
        d.enPassant.emplace();
        for (std::size_t i = 0, n = list.arraySize(); i < n; ++i) {
            Reader e = list.at(i);
            e.object();
            d.enPassant->push_back({e.field("time").integer(0, kMaxTime),
                                    e.field("canEnPassant").boolean(), e.field("isLit").boolean()});
        }
    }
    if (r.has("deathTime")) d.deathTime = r.field("deathTime").integer(0, kMaxTime);
    if (r.has("animateDeath")) d.animateDeath = r.field("animateDeath").boolean();
    d.directionX = optionalSign(r, "directionX");
    d.directionY = optionalSign(r, "directionY");
    d.directionR = optionalSign(r, "directionR");
    d.gameGroupRotationChange = optionalNumber(r, "gameGroupRotationChange");
    d.gameGroupXChange = optionalNumber(r, "gameGroupXChange");
    d.gameGroupYChange = optionalNumber(r, "gameGroupYChange");
    return d;
}

ReplayLog readLog(const json& j) {
    Reader root(j, "");
    if (!j.is_object()) root.fail("a replay log is a JSON object");
    ReplayLog log;

    Reader model = root.field("gameModel");
    model.object();
    ReplayGameModel gm;
    gm.playerNum = model.field("playerNum").integer(2, 4);
    if (gm.playerNum == 3) model.field("playerNum").fail("expected 2 or 4 players");
    gm.boardWidth = model.field("boardWidth").integer(1, 14);
    gm.boardHeight = model.field("boardHeight").integer(1, 14);
    gm.coolDownTime = model.field("coolDownTime").number();
    if (gm.coolDownTime < 0) model.field("coolDownTime").fail("negative cool-down");
    log.gameModel = gm;
    const Bounds bounds{gm.boardWidth, gm.boardHeight};

    log.endTime = root.field("endTime").integer(0, kMaxTime);
    if (root.has("pauses")) root.field("pauses").arraySize();

    Reader pieces = root.field("pieces");
    for (std::size_t i = 0, n = pieces.arraySize(); i < n; ++i) {
        log.pieces.push_back(std::make_shared<MoveData>(readPiece(pieces.at(i), bounds)));
    }

    Reader history = root.field("moveDescriptionHistory");
    const std::size_t nHistory = history.arraySize();
    if (nHistory == 0) history.fail("the history starts with \"Game start\"");
    log.moveDescriptionHistory = std::make_shared<MoveDescriptionHistory>();
    for (std::size_t i = 0; i < nHistory; ++i) {
        Reader e = history.at(i);
        e.object();
        log.moveDescriptionHistory->push_back(
            {e.field("1").text(), e.field("time").integer(0, kMaxTime)});
    }

    if (root.has("title")) {
        const json& t = root.field("title").value();
        if (!t.is_string() && !t.is_number()) root.field("title").fail("expected a text");
        // A name saved as a number is kept as its text.
        log.title = t.is_string() ? t.get<std::string>() : t.dump();
    }
    return log;
}

}  // namespace

ReplayLogResult replayLogFromJson(const json& j) {
    try {
        return {false, {}, std::make_shared<ReplayLog>(readLog(j))};
    } catch (const LogFormatError& e) {
        return {true, std::string("Malformed replay log: ") + e.what(), nullptr};
    } catch (const json::exception& e) {
        return {true, std::string("Malformed replay log: ") + e.what(), nullptr};
    }
}

ReplayLogResult replayLogFromJsonText(const std::string& text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        return {true,
                "Unreadable replay log (truncated or not JSON) at byte " + std::to_string(e.byte),
                nullptr};
    } catch (const json::out_of_range&) {
        // The parser's one range error: a number beyond a double.
        return {true, "Unreadable replay log (a number too large to read)", nullptr};
    } catch (const json::exception& e) {
        return {true, std::string("Unreadable replay log: ") + e.what(), nullptr};
    }
    return replayLogFromJson(j);
}

// --- the game log ---

namespace {

constexpr double kTickerSlideMs = 500;

bool achievementMode(const std::string& mode) {
    return mode == "classic" || mode == "standard" || mode == "online";
}

platform::TweenParams inOutQuad(platform::PropList props) {
    platform::TweenParams p;
    p.time = kTickerSlideMs;
    p.transition = platform::easing::inOutQuad;
    p.props = std::move(props);
    return p;
}

std::shared_ptr<MoveDescriptionHistory> freshHistory() {
    return std::make_shared<MoveDescriptionHistory>(
        MoveDescriptionHistory{{std::string("Game start"), 0}});
}

}  // namespace

GameLog::GameLog(platform::Platform& platform, ChessBoard& board, GameModel& gameModel)
    : moveDescriptionHistory(freshHistory()),
      platform_(platform),
      board_(board),
      gameModel_(gameModel),
      replayLog_(std::make_shared<ReplayLog>()) {}

TickerMetrics GameLog::metrics() const {
    return hooks.screenMetrics ? hooks.screenMetrics() : TickerMetrics{};
}

double GameLog::measure(const std::string& s) const {
    // The text object's own metric: set the text alone and read its width.
    platform::DisplayObject text = logText;
    text.setText(s);
    return text.width();
}

std::string GameLog::tickerText(const MoveDescriptionHistory& history, int p) {
    std::string out;
    for (int i = std::max(1, p - 5); i <= p && i <= static_cast<int>(history.size()); ++i) {
        if (!out.empty()) out += ", ";
        out += history[i - 1].text;
    }
    return out;
}

void GameLog::placeTickerAtRest() {
    const TickerMetrics m = metrics();
    logText.setText("Game start");
    const double width = logText.width();
    logText.setX(-width / 2 + 0.45 * m.screenAW);
    const double boxWidth = width + 8;
    logTextBackground.setWidth(boxWidth);
    logTextBackground.setX(0.45 * m.screenAW - boxWidth / 2 + 4 + m.screenCX);
}

void GameLog::newLog(platform::DisplayObject text, platform::DisplayObject background) {
    replayLog_ = std::make_shared<ReplayLog>();
    board_.startNewGameTime();
    playerMoveNumber = {};
    moveDescriptionHistory = freshHistory();
    logText = std::move(text);
    logTextBackground = std::move(background);
    placeTickerAtRest();
}

void GameLog::addPause() {
    board_.pauseGameTime();
}

void GameLog::finishPause() {
    board_.resumeGameTime();
}

int GameLog::playerMoveNumberOf(int player) const {
    return player >= 1 && player <= 4 ? playerMoveNumber[player - 1] : 0;
}

void GameLog::unlockIfLocalHuman(int owner, const char* achievement) const {
    if (gameModel_.controlOf(owner) == 0 && achievementMode(gameModel_.mode) &&
        hooks.unlockAchievement) {
        hooks.unlockAchievement(achievement);
    }
}

std::string GameLog::numberPositionToAlgebraicPositionString(Square square) const {
    std::string out;
    if (square.x >= 1 && square.x <= 26) {
        out += static_cast<char>('a' + square.x - 1);
    } else {
        out += '?';
    }
    out += std::to_string(gameModel_.boardHeight - square.y + 1);
    return out;
}

void GameLog::logMove(const ChessPiece& piece, Square target) {
    std::string text = piece.description;
    const ChessPiece* victim = ChessBoard::getPiece(target.x, target.y, board_.board);
    if (victim && victim != &piece) {
        text += " takes " + victim->description + " at ";
        if (victim->pieceType == PieceType::Queen) {
            unlockIfLocalHuman(victim->playerOwnershipID, "God Save the Queen");
        }
    } else if (piece.pieceType == PieceType::Pawn && target.x != piece.pos.x &&
               target.y != piece.pos.y) {
        text += " en passant to ";
        unlockIfLocalHuman(piece.playerOwnershipID, "En Passant");
    } else if (piece.pieceType == PieceType::King &&
               (std::abs(target.x - piece.pos.x) > 1 || std::abs(target.y - piece.pos.y) > 1)) {
        text += " castles to ";
        unlockIfLocalHuman(piece.playerOwnershipID, "Building a Castle");
    } else {
        text += " moves to ";
    }
    text += numberPositionToAlgebraicPositionString(target);
    moveDescriptionHistory->push_back({std::move(text), board_.getGameTime()});
    if (piece.playerOwnershipID >= 1 && piece.playerOwnershipID <= 4) {
        ++playerMoveNumber[piece.playerOwnershipID - 1];
    }
    updateText();
}

void GameLog::updateText() {
    const MoveDescriptionHistory& history = *moveDescriptionHistory;
    const int n = static_cast<int>(history.size());
    if (n == 0 || !logText) return;
    const TickerMetrics m = metrics();
    const double newest = measure(history.back().text) + 4;
    logText.setText(tickerText(history, n));
    const double width = logText.width();
    const double rest = -width / 2 + 0.45 * m.screenAW;
    // The new description slides in from the right.
    logText.setX(rest + newest);
    platform_.transition.to(logText, inOutQuad({{"x", rest}}));
    platform_.transition.to(
        logTextBackground,
        inOutQuad({{"width", newest}, {"x", 0.45 * m.screenAW - newest / 2 + 2.5 + m.screenCX}}));
}

void GameLog::addPieceMoveDataToGameReplayLog(std::shared_ptr<MoveData> record) {
    if (record) replayLog_->pieces.push_back(std::move(record));
}

void GameLog::close() {
    replayLog_->endTime = board_.getGameTime();
    board_.forEachPieceOnBoard([this](ChessPiece& piece) {
        if (!piece.dying && hooks.storeInLog) hooks.storeInLog(piece);
    });
    replayLog_->gameModel = ReplayGameModel{gameModel_.playerNum, gameModel_.boardWidth,
                                            gameModel_.boardHeight, gameModel_.coolDownTime};
    replayLog_->moveDescriptionHistory = moveDescriptionHistory;
}

void GameLog::newLogFake(platform::DisplayObject text, platform::DisplayObject background) {
    fakeLocation = 1;
    logText = std::move(text);
    logTextBackground = std::move(background);
    placeTickerAtRest();
}

void GameLog::updateFakeLog(const MoveDescriptionHistory& history, int t) {
    const int n = static_cast<int>(history.size());
    if (n == 0) return;
    int p = std::clamp(fakeLocation, 1, n);
    if (history[p - 1].time > t) {
        while (p > 1 && history[p - 1].time > t) --p;
    } else {
        while (p < n && history[p].time <= t) ++p;
    }
    fakeLocation = p;
    setFakeLog(history, t);
}

void GameLog::setFakeLog(const MoveDescriptionHistory& history, int t) {
    const int n = static_cast<int>(history.size());
    if (n == 0 || !logText) return;
    const int p = std::clamp(fakeLocation, 1, n);
    const TickerMetrics m = metrics();
    const double elapsed = (t - history[p - 1].time) / 60.0 * 1000;
    const double w0 = measure(history[(p > 1 ? p - 1 : p) - 1].text) + 4;
    const double w1 = measure(history[p - 1].text) + 4;
    logText.setText(tickerText(history, p));
    const double width = logText.width();
    const double rest = -width / 2 + 0.45 * m.screenAW;

    platform::ManualParams text;
    text.time = kTickerSlideMs;
    text.timeElapsed = elapsed;
    text.transition = platform::easing::inOutQuad;
    text.props = {{"x", rest}};
    platform_.transition.setManually(logText, text, {{"x", rest + w0}});

    platform::ManualParams box = text;
    box.props = {{"width", w1}, {"x", 0.45 * m.screenAW - w1 / 2 + 2.5 + m.screenCX}};
    platform_.transition.setManually(
        logTextBackground, box,
        {{"width", w0}, {"x", 0.45 * m.screenAW - w0 / 2 + 2.5 + m.screenCX}});
}

}  // namespace tarvenon::game

/*
 * Records what happens to each piece during a game, turns the whole log into JSON and rebuilds it
 * from JSON with strict checks. The add functions append timed entries to a piece's record and
 * drop repeated queue or en-passant states, so those lists hold changes only. Writing and reading
 * are mirror images: both use the same keys and, for counts and death values, the same field
 * tables, so a change on one side needs its match on the other. Reading takes the game model
 * first, because the board size limits the squares and offsets that follow. A format error
 * anywhere inside unwinds as an exception and leaves as a result with a message.
 */
#include "game/replaylog.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game/chesspiece.h"
#include "platform/files.h"

namespace tarvenon::game {

using nlohmann::json;
namespace keys = replaykeys;

// --- record writers ---

bool QueueEntry::sameStateAs(const QueueEntry& o) const {
    // The time is left out on purpose: two entries that differ only in when they were logged count
    // as the same state.
    return pos == o.pos && conflictGroupId == o.conflictGroupId &&
           absolutePiecesAhead == o.absolutePiecesAhead &&
           relativeConflictAhead == o.relativeConflictAhead &&
           absoluteTotalPieces == o.absoluteTotalPieces &&
           relativeConflictTotalPieces == o.relativeConflictTotalPieces;
}

// The time argument replaces whatever time the entry came with. Unlike queue entries, movements
// are not filtered, so a repeated square is logged again.
void MoveData::addMovementToLogData(MovementEntry entry, int time) {
    entry.time = time;
    moves.push_back(entry);
}

// Returns whether the entry was stored. Only the last entry is compared, so a state that comes
// back after a different one is logged again.
bool MoveData::addQueueToLogData(QueueEntry entry, Square piecePos, int time) {
    entry.time = time;
    // The target becomes an offset from the piece: target (5, 4) for a piece on (5, 2) is kept as
    // (0, 2). This must come before the comparison below, since stored entries already hold
    // offsets.
    entry.pos = entry.pos - piecePos;
    if (!queues.empty() && queues.back().sameStateAs(entry)) return false;
    queues.push_back(entry);
    return true;
}

// Appends without any duplicate check; the flag ends up in the member that is saved under the "no"
// key.
void MoveData::addFreakOutToLogData(Square kingSquare, bool isKing, int time) {
    freakOuts.push_back({kingSquare.x, kingSquare.y, time, isKing});
}

// Logs a change of the two flags and returns whether it did. Starting from nothing, (false, false)
// is skipped, (true, false) stored, the same again skipped, and (false, false) now stored because
// it ends the earlier state.
bool MoveData::addEnPassantToLog(bool canEnPassant, bool isLit, int time) {
    // The list is created even when nothing gets logged, so a piece that has been asked about is
    // saved with an empty list, while one that never was has no such key.
    if (!enPassant) enPassant.emplace();
    if (enPassant->empty() && !canEnPassant && !isLit) return false;
    if (!enPassant->empty() && enPassant->back().canEnPassant == canEnPassant &&
        enPassant->back().isLit == isLit) {
        return false;
    }
    enPassant->push_back({time, canEnPassant, isLit});
    return true;
}

// Compares by value through the pointers, so two logs with separate copies of the same data are
// equal. Pieces must stand in the same order.
bool sameContent(const ReplayLog& a, const ReplayLog& b) {
    if (a.pieces.size() != b.pieces.size()) return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        // With at least one pointer null, the pointers are equal only if both are, so two empty
        // slots match and an empty one never matches a piece.
        if (!a.pieces[i] || !b.pieces[i]) {
            if (a.pieces[i] != b.pieces[i]) return false;
            continue;
        }
        if (!(*a.pieces[i] == *b.pieces[i])) return false;
    }
    // Presence is compared first: a missing history differs from an empty one, and the
    // dereferences below need both to be set.
    if (bool(a.moveDescriptionHistory) != bool(b.moveDescriptionHistory)) return false;
    if (a.moveDescriptionHistory && *a.moveDescriptionHistory != *b.moveDescriptionHistory) {
        return false;
    }
    return a.endTime == b.endTime && a.gameModel == b.gameModel && a.title == b.title;
}

// --- the fields that the writer and the reader go through alike ---

namespace {

// A field of an entry or record kept under one key.
template <class Owner, class T>
struct Field {
    const char* key;
    // A pointer to member, applied as record.*member, lets one loop write or read several fields
    // of the same type.
    T Owner::*member;
};

// A row added here is both written and required on reading, so logs saved without the new key
// would then be refused.
constexpr Field<QueueEntry, CountList> kQueueCounts[] = {
    {keys::kAbsolutePiecesAhead, &QueueEntry::absolutePiecesAhead},
    {keys::kRelativeConflictAhead, &QueueEntry::relativeConflictAhead},
    {keys::kAbsoluteTotalPieces, &QueueEntry::absoluteTotalPieces},
    {keys::kRelativeConflictTotalPieces, &QueueEntry::relativeConflictTotalPieces},
};

// An animated death's values, absent otherwise.
constexpr Field<MoveData, std::optional<int>> kDeathSigns[] = {
    {keys::kDirectionX, &MoveData::directionX},
    {keys::kDirectionY, &MoveData::directionY},
    {keys::kDirectionR, &MoveData::directionR},
};
// Kept apart from the signs because these are real numbers, read with no range limit beyond being
// finite.
constexpr Field<MoveData, std::optional<double>> kDeathShake[] = {
    {keys::kGameGroupRotationChange, &MoveData::gameGroupRotationChange},
    {keys::kGameGroupXChange, &MoveData::gameGroupXChange},
    {keys::kGameGroupYChange, &MoveData::gameGroupYChange},
};

}  // namespace

// --- JSON writing ---

namespace {

// Also used for queue offsets, so the values may be negative or zero.
json squareJson(Square s) {
    return json::array({s.x, s.y});
}

json countsJson(const CountList& c) {
    return json::array({c[0], c[1], c[2], c[3]});
}

// The three flags are written only when true; the reader takes a missing one as false. The same
// element keys hold other things in freak-out and description entries, so their meaning depends on
// the list.
json movementJson(const MovementEntry& m) {
    json e;
    e[keys::kElement1] = squareJson(m.square);
    if (m.noCoolDown) e[keys::kElement2] = true;
    if (m.noAnimation) e[keys::kElement3] = true;
    e[keys::kTime] = m.time;
    if (m.thereIsAKill) e[keys::kThereIsAKill] = true;
    return e;
}

json queueJson(const QueueEntry& q) {
    json e;
    e[keys::kTime] = q.time;
    e[keys::kPos] = squareJson(q.pos);
    e[keys::kConflictGroupId] = q.conflictGroupId;
    for (const auto& c : kQueueCounts) e[c.key] = countsJson(q.*c.member);
    return e;
}

// Here every field is always written, and the reader requires each of them, false flags included.
json freakOutJson(const FreakOutEntry& f) {
    return {
        {keys::kElement1, f.x}, {keys::kElement2, f.y}, {keys::kTime, f.time}, {keys::kNo, f.no}};
}

json enPassantJson(const EnPassantEntry& p) {
    return {{keys::kTime, p.time}, {keys::kCanEnPassant, p.canEnPassant}, {keys::kIsLit, p.isLit}};
}

template <class T, class F>
json listJson(const std::vector<T>& entries, F entryJson) {
    // Starting from an explicit array makes an empty list come out as [] instead of null, which
    // the reader would refuse as not a list.
    json list = json::array();
    for (const T& entry : entries) list.push_back(entryJson(entry));
    return list;
}

json pieceJson(const MoveData& d) {
    json j;
    j[keys::kPieceType] = d.pieceType;
    j[keys::kPlayerOwnershipID] = d.playerOwnershipID;
    j[keys::kDescription] = d.description;
    j[keys::kCreationTime] = d.creationTime;
    j[keys::kMoves] = listJson(d.moves, movementJson);
    j[keys::kQueues] = listJson(d.queues, queueJson);
    j[keys::kFreakOuts] = listJson(d.freakOuts, freakOutJson);
    // An empty list that exists is still written, which keeps it distinct from an absent one after
    // loading.
    if (d.enPassant) j[keys::kEnPassant] = listJson(*d.enPassant, enPassantJson);
    if (d.deathTime) j[keys::kDeathTime] = *d.deathTime;
    if (d.animateDeath) j[keys::kAnimateDeath] = *d.animateDeath;
    // Unset values leave no key at all, so the reader restores them as unset rather than as zero.
    for (const auto& f : kDeathSigns) {
        if (d.*f.member) j[f.key] = *(d.*f.member);
    }
    for (const auto& f : kDeathShake) {
        if (d.*f.member) j[f.key] = *(d.*f.member);
    }
    return j;
}

json descriptionJson(const MoveDescriptionEntry& e) {
    return {{keys::kElement1, e.text}, {keys::kTime, e.time}};
}

}  // namespace

// Optional parts are left out when unset. The reader requires the end time, game model and move
// history, so only a log that has all three can be loaded again.
json replayLogToJson(const ReplayLog& log) {
    json j;
    json pieces = json::array();
    for (const auto& p : log.pieces) {
        // Empty slots are skipped, so the pieces after one move up an index in the saved list.
        if (p) pieces.push_back(pieceJson(*p));
    }
    j[keys::kPieces] = std::move(pieces);
    // Always written as an empty list; the reader checks only that it is a list and keeps nothing
    // from it.
    j[keys::kPauses] = json::array();
    if (log.endTime) j[keys::kEndTime] = *log.endTime;
    if (log.gameModel) {
        j[keys::kGameModel] = {{keys::kPlayerNum, log.gameModel->playerNum},
                               {keys::kBoardWidth, log.gameModel->boardWidth},
                               {keys::kBoardHeight, log.gameModel->boardHeight},
                               {keys::kCoolDownTime, log.gameModel->coolDownTime}};
    }
    if (log.moveDescriptionHistory) {
        j[keys::kMoveDescriptionHistory] = listJson(*log.moveDescriptionHistory, descriptionJson);
    }
    if (log.title) j[keys::kTitle] = *log.title;
    return j;
}

// Gives compact text on one line. The strings in the log must be valid UTF-8, because dump()
// throws otherwise.
std::string replayLogToJsonText(const ReplayLog& log) {
    return replayLogToJson(log).dump();
}

// --- JSON reading ---

namespace {

// Thrown by Reader::fail and caught in replayLogFromJson; its own type keeps it apart from the
// JSON library's exceptions.
struct LogFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one JSON value with its path, for messages such as "pieces[3].moves[0].time: ...".
class Reader {
  public:
    // Only a reference to the value is kept, so the JSON tree must outlive the reader and every
    // reader made from it. The path is a copy of its own.
    Reader(const json& value, std::string path) : v_(value), path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw LogFormatError(path_.empty() ? what : path_ + ": " + what);
    }

    const json& value() const { return v_; }
    // False for a value that is not an object as well as for a missing key, so optional fields can
    // be tested without failing.
    bool has(const char* key) const { return v_.is_object() && v_.contains(key); }

    Reader field(const char* key) const {
        if (!v_.is_object()) fail("expected an object");
        auto it = v_.find(key);
        if (it == v_.end()) fail(std::string("missing \"") + key + "\"");
        return {*it, join(key)};
    }
    // Does no checking: callers get the size from arraySize() first, which also proves that the
    // value is a list.
    Reader at(std::size_t i) const { return {v_[i], path_ + "[" + std::to_string(i) + "]"}; }

    const json& object() const {
        if (!v_.is_object()) fail("expected an object");
        return v_;
    }
    std::size_t arraySize() const {
        if (!v_.is_array()) fail("expected a list");
        return v_.size();
    }
    // Both limits are inclusive and must fit an int, which makes the final cast lossless. A number
    // written as 3.0 is accepted as 3, while 2.5 fails.
    int integer(long long lo = std::numeric_limits<int>::min(),
                long long hi = std::numeric_limits<int>::max()) const {
        long long n = 0;
        if (v_.is_number_integer()) {
            n = v_.get<long long>();
        } else if (v_.is_number_float()) {
            double d = v_.get<double>();
            // The size limit keeps the value well inside long long, so the conversion below is
            // defined and exact.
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
    // At the root there is no leading dot: "pieces" first, then "pieces[3].moves" further down.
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

// Squares count from 1: on a board 8 wide, x may be 1 to 8, and 0 or 9 fails.
Square readSquare(const Reader& r, const Bounds& b) {
    if (r.arraySize() != 2) r.fail("expected a square {x, y}");
    return {r.at(0).integer(1, b.width), r.at(1).integer(1, b.height)};
}

// The counterpart of the subtraction in addQueueToLogData: offsets may be negative, up to a whole
// board size either way.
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

int readTime(const Reader& r) {
    return r.field(keys::kTime).integer(0, kMaxTime);
}

// A missing key means false, but a key that is present must hold a boolean; 1 or "true" fails.
bool optionalFlag(const Reader& r, const char* key) {
    return r.has(key) && r.field(key).boolean();
}

std::optional<int> optionalSign(const Reader& r, const char* key) {
    if (!r.has(key)) return std::nullopt;
    int v = r.field(key).integer(-1, 1);
    // The range check lets 0 through, so it is refused separately; a direction must be one way or
    // the other.
    if (v == 0) r.field(key).fail("expected -1 or 1");
    return v;
}

std::optional<double> optionalNumber(const Reader& r, const char* key) {
    if (!r.has(key)) return std::nullopt;
    return r.field(key).number();
}

// Every entry of a list, each an object.
template <class T, class F>
std::vector<T> readList(const Reader& list, F readEntry) {
    std::vector<T> out;
    for (std::size_t i = 0, n = list.arraySize(); i < n; ++i) {
        Reader e = list.at(i);
        // Called only for its check, so that a wrong entry is reported under its own index before
        // any field is looked up.
        e.object();
        out.push_back(readEntry(e));
    }
    return out;
}

MovementEntry readMovement(const Reader& e, const Bounds& b) {
    MovementEntry m;
    m.square = readSquare(e.field(keys::kElement1), b);
    m.noCoolDown = optionalFlag(e, keys::kElement2);
    m.noAnimation = optionalFlag(e, keys::kElement3);
    m.time = readTime(e);
    m.thereIsAKill = optionalFlag(e, keys::kThereIsAKill);
    return m;
}

QueueEntry readQueue(const Reader& e, const Bounds& b) {
    QueueEntry q;
    q.time = readTime(e);
    q.pos = readOffset(e.field(keys::kPos), b);
    q.conflictGroupId = e.field(keys::kConflictGroupId).integer(-1, kMaxTime);
    // The range above admits -1 and everything from 1 up, with 0 between them, which needs this
    // check of its own.
    if (q.conflictGroupId == 0) e.field(keys::kConflictGroupId).fail("group ids start at 1");
    for (const auto& c : kQueueCounts) q.*c.member = readCounts(e.field(c.key));
    return q;
}

FreakOutEntry readFreakOut(const Reader& e, const Bounds& b) {
    FreakOutEntry f;
    f.x = e.field(keys::kElement1).integer(1, b.width);
    f.y = e.field(keys::kElement2).integer(1, b.height);
    f.time = readTime(e);
    f.no = e.field(keys::kNo).boolean();
    return f;
}

EnPassantEntry readEnPassant(const Reader& e) {
    EnPassantEntry p;
    p.time = readTime(e);
    p.canEnPassant = e.field(keys::kCanEnPassant).boolean();
    p.isLit = e.field(keys::kIsLit).boolean();
    return p;
}

MoveData readPiece(const Reader& r, const Bounds& b) {
    r.object();
    MoveData d;
    d.pieceType = r.field(keys::kPieceType).text();
    // The length is tested first, so taking the first character is valid and longer words are
    // refused.
    if (d.pieceType.size() != 1 || !pieceTypeFromLetter(d.pieceType[0])) {
        r.field(keys::kPieceType).fail("expected one of p, r, n, b, q, k");
    }
    d.playerOwnershipID = r.field(keys::kPlayerOwnershipID).integer(1, 4);
    d.description = r.field(keys::kDescription).text();
    d.creationTime = r.field(keys::kCreationTime).integer(0, kMaxTime);

    Reader moves = r.field(keys::kMoves);
    // Checked before reading the list, so later code can count on a first movement entry.
    if (moves.arraySize() == 0) moves.fail("a piece has at least one placement");
    d.moves = readList<MovementEntry>(moves, [&b](const Reader& e) { return readMovement(e, b); });
    d.queues = readList<QueueEntry>(r.field(keys::kQueues),
                                    [&b](const Reader& e) { return readQueue(e, b); });
    d.freakOuts = readList<FreakOutEntry>(r.field(keys::kFreakOuts),
                                          [&b](const Reader& e) { return readFreakOut(e, b); });
    // Read only when present, so an absent list stays unset and an empty one stays empty, just as
    // they were written.
    if (r.has(keys::kEnPassant)) {
        d.enPassant = readList<EnPassantEntry>(r.field(keys::kEnPassant), readEnPassant);
    }
    if (r.has(keys::kDeathTime)) d.deathTime = r.field(keys::kDeathTime).integer(0, kMaxTime);
    if (r.has(keys::kAnimateDeath)) d.animateDeath = r.field(keys::kAnimateDeath).boolean();
    for (const auto& f : kDeathSigns) d.*f.member = optionalSign(r, f.key);
    for (const auto& f : kDeathShake) d.*f.member = optionalNumber(r, f.key);
    return d;
}

ReplayLog readLog(const json& j) {
    Reader root(j, "");
    if (!j.is_object()) root.fail("a replay log is a JSON object");
    ReplayLog log;

    Reader model = root.field(keys::kGameModel);
    model.object();
    ReplayGameModel gm;
    gm.playerNum = model.field(keys::kPlayerNum).integer(2, 4);
    // The range check cannot leave out a value in the middle, so 3 is refused here.
    if (gm.playerNum == 3) model.field(keys::kPlayerNum).fail("expected 2 or 4 players");
    gm.boardWidth = model.field(keys::kBoardWidth).integer(1, 14);
    gm.boardHeight = model.field(keys::kBoardHeight).integer(1, 14);
    gm.coolDownTime = model.field(keys::kCoolDownTime).number();
    if (gm.coolDownTime < 0) model.field(keys::kCoolDownTime).fail("negative cool-down");
    log.gameModel = gm;
    // Taken from the log's own model, so a square such as (12, 3) is valid on a board 14 wide and
    // refused on one 8 wide.
    const Bounds bounds{gm.boardWidth, gm.boardHeight};

    log.endTime = root.field(keys::kEndTime).integer(0, kMaxTime);
    // Called only to fail when the value is not a list; the contents are ignored.
    if (root.has(keys::kPauses)) root.field(keys::kPauses).arraySize();

    Reader pieces = root.field(keys::kPieces);
    for (std::size_t i = 0, n = pieces.arraySize(); i < n; ++i) {
        log.pieces.push_back(std::make_shared<MoveData>(readPiece(pieces.at(i), bounds)));
    }

    Reader history = root.field(keys::kMoveDescriptionHistory);
    // Only the presence of a first entry is checked, not its text.
    if (history.arraySize() == 0) history.fail("the history starts with \"Game start\"");
    log.moveDescriptionHistory = std::make_shared<MoveDescriptionHistory>(
        readList<MoveDescriptionEntry>(history, [](const Reader& e) {
            return MoveDescriptionEntry{e.field(keys::kElement1).text(), readTime(e)};
        }));

    if (root.has(keys::kTitle)) {
        const json& t = root.field(keys::kTitle).value();
        if (!t.is_string() && !t.is_number()) root.field(keys::kTitle).fail("expected a text");
        // A name saved as a number is kept as its text.
        log.title = t.is_string() ? t.get<std::string>() : t.dump();
    }
    return log;
}

}  // namespace

// Gives either an error flag with a message and no log, or a complete log; a partly read one is
// never returned. Besides format errors it catches the JSON library's own exceptions; others pass
// through.
ReplayLogResult replayLogFromJson(const json& j) {
    try {
        return {false, {}, std::make_shared<ReplayLog>(readLog(j))};
    } catch (const LogFormatError& e) {
        return {true, std::string("Malformed replay log: ") + e.what(), nullptr};
    } catch (const json::exception& e) {
        return {true, std::string("Malformed replay log: ") + e.what(), nullptr};
    }
}

// Text that does not parse is reported as "Unreadable", while valid JSON with the wrong content is
// reported as "Malformed" by the call below.
ReplayLogResult replayLogFromJsonText(const std::string& text) {
    auto j = platform::parseJson(text);
    if (j.isError) return {true, "Unreadable replay log: " + j.message, nullptr};
    return replayLogFromJson(*j.value);
}

}  // namespace tarvenon::game

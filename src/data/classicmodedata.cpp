/*
 * Builds the fixed campaign table and keeps the counters of one campaign run, carrying them to and
 * from a JSON record in the game data store. A run starts with init or initFromSaveData, and
 * doAutoSave then writes the counters, with the position if it is given, under a key made from
 * diff and speed. Loading the counters leaves the position alone: savedBoard and savedCoolDowns
 * read it from the same record as separate steps.
 */
#include "data/classicmodedata.h"

#include <algorithm>

#include "game/gamedatastore.h"

namespace tarvenon::data {

using nlohmann::json;

namespace {

// Rows of eight letters, top row first: lower case black, upper case white, "." empty.
game::CellCodeGrid grid(std::array<const char*, 8> rows) {
    game::CellCodeGrid g;
    for (const char* row : rows) {
        std::vector<std::string> line;
        for (int i = 0; i < 8; ++i) {
            // Eight characters are read with no length check, so each row string must hold at
            // least eight; anything past the eighth is dropped.
            const char c = row[i];
            if (c == '.') {
                line.emplace_back("  ");
                continue;
            }
            // The case of the letter gives the colour and the code keeps it in lower case: 'N'
            // becomes "wn" and 'q' becomes "bq".
            const bool white = c >= 'A' && c <= 'Z';
            line.push_back(std::string(white ? "w" : "b") +
                           static_cast<char>(white ? c - 'A' + 'a' : c));
        }
        g.push_back(std::move(line));
    }
    return g;
}

// Black's rows above the full white army.
game::CellCodeGrid against(const char* r1, const char* r2, const char* r3 = "........",
                           const char* r4 = "........") {
    // Black can fill at most the top four rows, so two empty rows always remain in front of the
    // white pawns.
    return grid({r1, r2, r3, r4, "........", "........", "PPPPPPPP", "RNBQKBNR"});
}

ClassicLevels buildLevels() {
    const std::string goal =
        "Your goal is to kill the opponent's king. No checkmate needed! Move as many pieces as "
        "fast as you like.";
    const std::string bishops = "The bishops guard the long diagonals. Break through them.";
    const std::string queen = "Their queen has joined the fight. Keep your pieces out of her way.";
    const std::string army = "Most of an army stands against you, short of its knights.";
    const std::string last = "The last battle: a full army. Be quicker than the computer.";
    // The outer order is the level and the inner one the campaign difficulty; the number in each
    // entry is the computer's own difficulty, which rises by two within a level. Level 2 on Hard
    // is [1][2], the third cavalry board, played at 6.
    return {{
        {{{goal, 1, against("...rkr..", "...ppp..")},
          {goal, 3, against("...rkr..", "...ppp..", "....p...")},
          {goal, 5, against(".prnknrp", "..ppppp.", "...ppp..", "....p...")}}},
        {{{"Take on the cavalry.", 2, against("kn......", "nn......", "n.......")},
          {"Take on the cavalry.", 4, against("knn.....", "nnn.....", "nnn.....")},
          {"Take on the cavalry", 6, against("knnnn...", "nnnnn...", "nnnnn...")}}},
        {{{bishops, 3, against("..b.kb..", "...ppp..")},
          {bishops, 5, against("..bbkb..", "..pppp..")},
          {bishops, 7, against(".bbbkbb.", "pppppppp")}}},
        {{{queen, 3, against("...qk...", "..pppp..")},
          {queen, 5, against("r..qk..r", "..pppp..")},
          {queen, 7, against("r.bqkb.r", "pppppppp")}}},
        {{{army, 4, against("r.bqkb.r", "...pp...")},
          {army, 6, against("r.bqkb.r", "pppppppp")},
          {army, 8, against("r.bqkbqr", "pppppppp")}}},
        {{{last, 5, against("rnbqkbnr", "pppppppp")},
          {last, 7, against("rnbqkbnr", "pppppppp")},
          {last, 9, against("rnbqkbnr", "pppppppp", "...q....")}}},
    }};
}

}  // namespace

const ClassicLevels& classicLevels() {
    // Built on the first call and kept until the program ends, so the references that variant
    // hands out stay valid.
    static const ClassicLevels levels = buildLevels();
    return levels;
}

const ClassicLevelVariant& ClassicModeData::variant(int level, int difficulty) {
    // Clamping comes before the subtraction, so the indexes stay within 0..5 and 0..2. A damaged
    // record whose level reads as 0 gives level 1, index 0.
    const int l = std::clamp(level, 1, kCampaignLevels);
    const int d = std::clamp(difficulty, 1, 3);
    return classicLevels()[l - 1][d - 1];
}

// Every state field is reset, so one object can serve campaign after campaign. An autosave already
// stored under the same key is not touched here.
void ClassicModeData::init(int difficulty, int speedIndex) {
    time = 0;
    level = 1;
    diff = difficulty;
    speed = speedIndex;
    replays = json::array();
    lives = 3;
    numberOfFreeHeartsLeft = 2;
    numberOfExtraHeartsGotten = 2;
}

void ClassicModeData::initFromSaveData(const json& saved) {
    // A record that is not an object is read as an empty one: the counters become 0, not the
    // defaults of init, and replays becomes an empty array.
    static const json none = json::object();
    const json& record = saved.is_object() ? saved : none;
    time = game::numberField(record, "time");
    level = game::numberField(record, "level");
    diff = game::numberField(record, "diff");
    speed = game::numberField(record, "speed");
    auto r = record.find("replays");
    replays = r != record.end() && r->is_array() ? *r : json::array();
    lives = game::numberField(record, "lives");
    numberOfFreeHeartsLeft = game::numberField(record, "numberOfFreeHeartsLeft");
    numberOfExtraHeartsGotten = game::numberField(record, "numberOfExtraHeartsGotten");
}

std::string ClassicModeData::autoSaveKey(int difficulty, int speedIndex) {
    return "classic_autosave_" + std::to_string(difficulty) + "_" + std::to_string(speedIndex);
}

// The key follows the current diff and speed, so changing either between a save and removeAutoSave
// would point the removal at another record.
std::string ClassicModeData::autoSaveKey() const {
    return autoSaveKey(diff, speed);
}

void ClassicModeData::doAutoSave(const game::CellCodeGrid* board,
                                 const game::CoolDownGrid* cooldowns) {
    json record{{"time", time},
                {"level", level},
                {"diff", diff},
                {"speed", speed},
                {"replays", replays},
                {"lives", lives},
                {"numberOfFreeHeartsLeft", numberOfFreeHeartsLeft},
                {"numberOfExtraHeartsGotten", numberOfExtraHeartsGotten}};
    // The record is built afresh on each save, so without both grids it has no "board" and
    // savedBoard finds no position in it.
    if (board && cooldowns) {
        record["board"] = *board;
        // An empty square is null and a row ends at its last piece.
        json rows = json::array();
        for (const auto& row : *cooldowns) {
            json r = json::array();
            std::size_t last = 0;
            // Finds the length up to the last filled square: values at columns 0 and 3 give 4,
            // stored as [v, null, null, v], and an empty row gives []. The nulls in between keep
            // later values in their columns.
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i]) last = i + 1;
            for (std::size_t i = 0; i < last; ++i) r.push_back(row[i] ? json(*row[i]) : json());
            rows.push_back(std::move(r));
        }
        record["boardCooldowns"] = std::move(rows);
    }
    store_.setData(autoSaveKey(), std::move(record));
}

void ClassicModeData::removeAutoSave() {
    store_.setData(autoSaveKey(), std::nullopt);
}

game::CellCodeGrid standardSetup() {
    return {
        {"br", "bn", "bb", "bq", "bk", "bb", "bn", "br"},
        {"bp", "bp", "bp", "bp", "bp", "bp", "bp", "bp"},
        {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "  "},
        {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "  "},
        {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "  "},
        {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "  "},
        {"wp", "wp", "wp", "wp", "wp", "wp", "wp", "wp"},
        {"wr", "wn", "wb", "wq", "wk", "wb", "wn", "wr"},
    };
}

// All or nothing: the first wrong size or type rejects the whole position, as half a board could
// not be played. A record that is not an object has no "board" to find and gives nothing too.
std::optional<game::CellCodeGrid> savedBoard(const json& record) {
    auto it = record.find("board");
    if (it == record.end() || !it->is_array() || it->size() != 8) return std::nullopt;
    game::CellCodeGrid g;
    for (const auto& row : *it) {
        if (!row.is_array() || row.size() != 8) return std::nullopt;
        std::vector<std::string> line;
        for (const auto& cell : row) {
            if (!cell.is_string()) return std::nullopt;
            line.push_back(cell.get<std::string>());
        }
        g.push_back(std::move(line));
    }
    // The loops above check only the shape and accept any string as a cell, so the kings are
    // checked once the grid is complete.
    if (game::requireBothKings(g).isError) return std::nullopt;
    return g;
}

game::CoolDownGrid savedCoolDowns(const json& record) {
    // Starting from a full 8 x 8 grid of empty squares means that bad or short data leaves gaps
    // instead of failing, and callers can index any square. Rows or columns past the eighth are
    // ignored.
    game::CoolDownGrid g(8, std::vector<std::optional<double>>(8));
    auto it = record.find("boardCooldowns");
    if (it == record.end() || !it->is_array()) return g;
    for (std::size_t r = 0; r < 8 && r < it->size(); ++r) {
        const json& row = (*it)[r];
        if (!row.is_array()) continue;
        for (std::size_t c = 0; c < 8 && c < row.size(); ++c)
            if (row[c].is_number()) g[r][c] = row[c].get<double>();
    }
    return g;
}

}  // namespace tarvenon::data

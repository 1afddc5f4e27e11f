/*
 * Checks the campaign's level table and the record that keeps a campaign in progress. The first
 * test walks the table through the static lookup; the others work on an object over a fresh store,
 * change its fields by init, by loading a record or by plain assignment, and compare the fields or
 * the stored JSON. A saved position is read back by free functions that take the JSON, not the
 * object. The storage key is built from diff and speed, so both must be set before a save or a
 * lookup.
 */
#include "data/classicmodedata.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/gamedatastore.h"
#include "platform/files.h"
#include "platform/headless/headless.h"

namespace tarvenon::data {
namespace {

using nlohmann::json;

// Squares holding a black piece, as "row,column:letter" counted from 1 at the top left.
std::vector<std::string> blackPieces(const game::CellCodeGrid& g) {
    // Goes row by row from the top, so front() is the piece nearest the top left and back() the
    // last one of the lowest occupied row. The tests rely on this order.
    std::vector<std::string> out;
    for (std::size_t r = 0; r < g.size(); ++r)
        for (std::size_t c = 0; c < g[r].size(); ++c)
            if (g[r][c][0] == 'b')
                out.push_back(std::to_string(r + 1) + "," + std::to_string(c + 1) + ":" +
                              g[r][c][1]);
    return out;
}

TEST(ClassicLevels, EveryVariantIsAnEightByEightBoardWithTheWhiteArmyAndOneBlackKing) {
    const game::CellCodeGrid standard = standardSetup();
    for (int level = 1; level <= kCampaignLevels; ++level) {
        for (int d = 1; d <= 3; ++d) {
            const ClassicLevelVariant& v = ClassicModeData::variant(level, d);
            SCOPED_TRACE(std::to_string(level) + "/" + std::to_string(d));
            ASSERT_EQ(v.board.size(), 8u);
            for (const auto& row : v.board) ASSERT_EQ(row.size(), 8u);
            // Indexes count from 0 at the top, so 6 and 7 are White's two rows; a level may differ
            // from the standard setup only above them.
            EXPECT_EQ(v.board[6], standard[6]);
            EXPECT_EQ(v.board[7], standard[7]);
            int kings = 0;
            // The text ends in the piece letter, so each comparison adds 1 for a king and 0 for
            // anything else.
            for (const auto& p : blackPieces(v.board)) kings += p.back() == 'k';
            EXPECT_EQ(kings, 1);
            EXPECT_GE(v.diff, 1);
            EXPECT_LE(v.diff, 9);
            EXPECT_FALSE(v.message.empty());
        }
    }
    // The first two levels as given.
    EXPECT_EQ(ClassicModeData::variant(1, 1).diff, 1);
    EXPECT_EQ(ClassicModeData::variant(1, 2).diff, 3);
    EXPECT_EQ(ClassicModeData::variant(1, 3).diff, 5);
    EXPECT_EQ(blackPieces(ClassicModeData::variant(1, 1).board),
              (std::vector<std::string>{"1,4:r", "1,5:k", "1,6:r", "2,4:p", "2,5:p", "2,6:p"}));
    EXPECT_EQ(blackPieces(ClassicModeData::variant(1, 2).board).back(), "3,5:p");
    EXPECT_EQ(blackPieces(ClassicModeData::variant(1, 3).board).size(),
              16u);  // 11 pawns, 2 rooks, 2 knights, the king
    EXPECT_EQ(ClassicModeData::variant(2, 3).message, "Take on the cavalry");
    EXPECT_EQ(ClassicModeData::variant(2, 2).message, "Take on the cavalry.");
    for (auto [d, knights] : {std::pair{1, 4u}, std::pair{2, 8u}, std::pair{3, 14u}}) {
        auto pieces = blackPieces(ClassicModeData::variant(2, d).board);
        EXPECT_EQ(pieces.front(), "1,1:k");
        // One more than the knights, for the king in the corner: d = 3 gives 15 pieces and a diff
        // of 6.
        EXPECT_EQ(pieces.size(), knights + 1);
        EXPECT_EQ(ClassicModeData::variant(2, d).diff, 2 * d);
    }
    // Out-of-range levels (a finished campaign's record) name the last level.
    EXPECT_EQ(&ClassicModeData::variant(7, 2), &ClassicModeData::variant(6, 2));
    // Compares addresses, so both calls must return the same table entry, not an equal copy. Both
    // arguments are clamped: level 0 becomes 1 and difficulty 9 becomes 3.
    EXPECT_EQ(&ClassicModeData::variant(0, 9), &ClassicModeData::variant(1, 3));
}

// Members are built in the order they are declared, so the folder exists before files, and console
// before the store that may print to it. The lambda holds this, so a Store has to stay where it
// was built.
struct Store {
    platform::HeadlessBackend backend;
    platform::Files files{backend.documentsFolder()};
    std::vector<std::string> console;
    game::GameDataStore store{files, [this](const std::string& l) { console.push_back(l); }};
};

TEST(ClassicModeData, InitAndResumeSetTheEightFields) {
    Store s;
    ClassicModeData c(s.store);
    // Values that init must overwrite; without them a field that init forgot could pass by its
    // default.
    c.time = 50;
    c.level = 5;
    c.lives = 0;
    c.init(3, 1);
    EXPECT_EQ(c.time, 0);
    EXPECT_EQ(c.level, 1);
    EXPECT_EQ(c.diff, 3);
    EXPECT_EQ(c.speed, 1);
    EXPECT_EQ(c.lives, 3);
    EXPECT_EQ(c.numberOfFreeHeartsLeft, 2);
    EXPECT_EQ(c.numberOfExtraHeartsGotten, 2);
    EXPECT_EQ(s.store.getFreshData(c.autoSaveKey()), nullptr);  // init writes nothing

    c.initFromSaveData({{"time", 725},
                        {"level", 3},
                        {"diff", 2},
                        {"speed", 3},
                        {"replays", json::array()},
                        {"lives", 1},
                        {"numberOfFreeHeartsLeft", 0},
                        {"numberOfExtraHeartsGotten", 4}});
    EXPECT_EQ(c.time, 725);
    EXPECT_EQ(c.level, 3);
    // The key follows the loaded diff 2 and speed 3, no longer the 3 and 1 given to init.
    EXPECT_EQ(c.autoSaveKey(), "classic_autosave_2_3");
    EXPECT_EQ(c.lives, 1);
    EXPECT_EQ(c.numberOfFreeHeartsLeft, 0);
    EXPECT_EQ(c.numberOfExtraHeartsGotten, 4);

    // A damaged record reads its missing or mistyped fields as 0 and does not throw.
    c.initFromSaveData({{"time", "soon"}, {"level", 2}, {"replays", 5}});
    EXPECT_EQ(c.time, 0);
    EXPECT_EQ(c.level, 2);
    // The record has no lives, and the 1 from the load before does not survive.
    EXPECT_EQ(c.lives, 0);
    EXPECT_TRUE(c.replays.is_array());
    c.initFromSaveData(json::array({1, 2}));
    // An array in place of an object has no fields at all, so level falls from 2 to 0.
    EXPECT_EQ(c.level, 0);
    // Numbers beyond an int read as its nearest end, fractions cut toward zero.
    c.initFromSaveData({{"time", 5.4e30}, {"level", -1e300}, {"lives", 2.7}, {"speed", -1.5}});
    // Converting a double outside int's range is undefined in C++, so the limits have to be
    // applied before the cast.
    EXPECT_EQ(c.time, std::numeric_limits<int>::max());
    EXPECT_EQ(c.level, std::numeric_limits<int>::min());
    EXPECT_EQ(c.lives, 2);
    EXPECT_EQ(c.speed, -1);
}

TEST(ClassicModeData, SavedPositionReadsBackAndAMalformedOneIsIgnored) {
    Store s;
    ClassicModeData c(s.store);
    c.init(1, 2);
    game::CellCodeGrid board = standardSetup();
    game::CoolDownGrid cool(8, std::vector<std::optional<double>>(8));
    cool[6][2] = 3.25;
    // Zero is a value and differs from an empty cell, so the round trip must keep the two apart.
    cool[7][0] = 0;
    c.doAutoSave(&board, &cool);
    const json* saved = s.store.getFreshData(c.autoSaveKey());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(savedBoard(*saved), board);
    // Row 0 is stored as an empty array, so the reader has to fill each row up to eight cells
    // again for the grids to be equal.
    EXPECT_EQ(savedCoolDowns(*saved), cool);
    EXPECT_EQ((*saved)["boardCooldowns"][0], json::array());  // a row without pieces

    json bad = *saved;
    // A board on which a side has no king could never end.
    for (const char* king : {"wk", "bk"}) {
        // Copies the good record on each pass, so just one king is missing at a time.
        json kingless = *saved;
        for (auto& row : kingless["board"])
            for (auto& cell : row)
                if (cell == king) cell = "  ";
        EXPECT_FALSE(savedBoard(kingless)) << king;
    }
    // One row of a single cell is enough to reject the whole board.
    bad["board"][3] = json::array({"  "});
    EXPECT_FALSE(savedBoard(bad));
    bad["board"] = "rnbqkbnr";
    EXPECT_FALSE(savedBoard(bad));
    // Becomes the array [["x", 1], 7]: row 0 has a wrong first cell and row 1 is no row. Unlike
    // the board, cooldowns lose only the bad parts, so the 1 beside "x" is kept.
    bad["boardCooldowns"] = {{"x", 1}, 7};
    auto lenient = savedCoolDowns(bad);
    EXPECT_FALSE(lenient[0][0]);
    EXPECT_EQ(lenient[0][1], 1);
    EXPECT_FALSE(lenient[1][0]);
}

}  // namespace
}  // namespace tarvenon::data

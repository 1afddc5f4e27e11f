#include "data/classicmodedata.h"

#include "game/gamedatastore.h"

namespace tarvenon::data {

using nlohmann::json;

std::string ClassicModeData::autoSaveKey() const {
    return "classic_autosave_" + std::to_string(diff) + "_" + std::to_string(speed);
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
    if (board && cooldowns) {
        record["board"] = *board;
        // An empty square is null and a row ends at its last piece.
        json rows = json::array();
        for (const auto& row : *cooldowns) {
            json r = json::array();
            std::size_t last = 0;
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

}  // namespace tarvenon::data

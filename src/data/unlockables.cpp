/*
 * Builds the fixed set of progress unlocks and turns one on in the game's settings. The
 * constructor fills a key list, which keeps the order the entries are written in, and a map from
 * key to entry. A caller can walk order(), look each key up with find() and call apply() on the
 * result to set its flag.
 */
#include "data/unlockables.h"

#include "game/gamesettings.h"

namespace tarvenon::data {

void Unlockable::apply(game::GameSettings& settings) const {
    settings.setData(settingsKey, true);
}

Unlockables::Unlockables() {
    // Position in this array becomes order(), so moving an entry changes the sequence but no
    // lookup.
    const Unlockable entries[] = {
        {unlockkey::premoves, "Premoves",
         "You can now tell a piece to move once its cooldown finishes. For example, this pawn "
         "will move up when it finishes cooling down.",
         "imagesforgameservices/premove.jpg", game::settingskey::premoves, "", ""},
        {unlockkey::queueMoves, "Queue Moves",
         "You can now queue a piece to move even if it isn't possible right away. For example, "
         "this queen will move to the circle once the pawn is out of the way.",
         "imagesforgameservices/queue.jpg", game::settingskey::queueMoves, "", ""},
        {unlockkey::standardMode, "Standard Mode",
         "Compete against the computer at all 9 difficulty levels and 3 different speeds.",
         "images/icon_play.png", game::settingskey::standardUnlocked, "", ""},
        {unlockkey::onlineMode, "Online Mode",
         "Compete against your friends or strangers over the internet. Rated and non-rated "
         "games avaiable.",
         "images/friends.png", game::settingskey::onlineUnlocked, "", ""},
        {unlockkey::sandboxMode, "Sandbox Mode",
         "Control the entire board and experiment with new strategies.", "images/sandbox.png",
         game::settingskey::sandboxUnlocked, "", ""},
        {unlockkey::moreClassicModes, "More Classic Modes",
         "You can now play classic mode at different cooldown times, 1 second mode, 5 second "
         "mode, and 15 second mode!",
         "images/castle.png", game::settingskey::otherSpeedsUnlockedInClassicMode, "", ""},
    };
    for (const auto& u : entries) {
        order_.push_back(u.key);
        // A key used twice would stand twice in order_ while table_ kept only the later entry.
        table_[u.key] = u;
    }
}

// The pointer leads into table_, so it must not outlive this object; an unknown key gives null.
const Unlockable* Unlockables::find(const std::string& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? nullptr : &it->second;
}

}  // namespace tarvenon::data

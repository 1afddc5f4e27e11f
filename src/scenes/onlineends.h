#pragma once
// The ways online play ends that the player did not choose, and log-out: a match that cannot
// go on (the room connection lost, the opponent gone) and a session that the server no longer
// takes. The player is told in plain words in the system's alert and lands on the menu's
// online page, or on its log-in form when the session went.

#include "online/matchprotocol.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// What the alert says when a match breaks off.
struct MatchBreakText {
    const char* title;
    const char* body;
};
MatchBreakText matchBreakText(online::MatchBreak why);

// The match has ended on this device: the game or ready screen goes, the board with it, and
// the menu comes back on its online page under the alert.
void endBrokenMatch(SceneContext& ctx, online::MatchBreak why);

// Forgets the session and the user name, ends any search and asks the player to log in again;
// the menu's online page, when it is up, turns into the log-in form.
void askToLogInAgain(SceneContext& ctx);

// Log-out and account deletion: the user name and the session go, the room connection closes
// and the account form forgets the password typed into it.
void signOut(SceneContext& ctx);

// Hooks the online match module and the back-end client to the above (start-up).
void installOnlineEnds(SceneContext& ctx);

}  // namespace tarvenon::scenes

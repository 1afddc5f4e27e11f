#pragma once
// A replayed piece: draws one piece record of a replay log as the live piece looked at any
// replay time (in ticks of 1/60 s, possibly fractional, forwards or backwards): hidden
// before its creation, sliding and bouncing through its moves, its cool-down bar running
// down, spinning away on an animated capture while it shakes the board, and the overlays
// around it (queued-move arrow with its place bubble, check warning with kill line, the
// en-passant badge). Everything is set from the time and the record; the only state carried
// between frames is the cached move index, the sound marks, the arrow line's turn and what
// a frame at an entry's exact tick leaves untouched.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/chesspiece.h"
#include "game/replaylog.h"
#include "platform/display.h"
#include "replay/arrowtrans.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::replay {

// What every replayed piece reaches.
struct LogPieceServices {
    platform::Platform* platform = nullptr;
    const game::GameModel* gameModel = nullptr;  // squareSize, coolDownTime, playerNum, pieceset
    std::function<void(const std::string& name)> playSound{};  // "set", "death", "alarm"
    std::string readableTextGameFont{};
};

// The display layers of the viewer's board group a piece draws into.
struct LogPieceLayers {
    platform::DisplayObject lower{};    // bottomGroup (kill line, arrow, check square)
    platform::DisplayObject pieces{};   // topGroup (badge, image, cool-down bar)
    platform::DisplayObject bubbles{};  // bubbleGroup
};

class LogPiece {
  public:
    static constexpr double kNoMark = 10000000;

    struct CreateParams {
        std::shared_ptr<const game::MoveData> moveData{};
        game::GameGroup* gameGroup = nullptr;  // moved by the board shake
        LogPieceLayers layers{};
        // Passed along by the viewer; the piece uses none of them.
        int playerOwnershipID = 0;
        std::string pieceType{};
        int chessPieceID = 0;
    };

    static std::unique_ptr<LogPiece> create(const LogPieceServices& services,
                                            const CreateParams& params);
    LogPiece(const LogPieceServices& services, const CreateParams& params);
    LogPiece(const LogPiece&) = delete;
    LogPiece& operator=(const LogPiece&) = delete;

    // Puts both groups on the square at once (the viewer's placement after create).
    void position(game::Square square, bool noCoolDown, bool noAnimation);
    void updateForGameTime(double t, bool showQueues, const std::array<bool, 4>& visiblePlayers,
                           bool inGroups);
    platform::DisplayObject getTopGroup() const { return topGroup; }
    platform::DisplayObject getBottomGroup() const { return bottomGroup; }
    platform::Point boardPositionToGamePosition(game::Square square) const;

    // The overlays, in the order a frame calls them.
    void updateArrow(double t, const std::array<bool, 4>& visiblePlayers, bool inGroups);
    void setBubbleText(int place, int total, std::optional<game::Rgb> colour, double elapsed,
                       bool fadeOut = false, double t = 0);
    void updateEnPassantIcon(double t);
    void updateFreakOuts(double t);
    void showYouCanKillKingAt(const game::FreakOutEntry& entry, double elapsed, double t, bool no);
    void freakOutBecauseYouAreInCheck(double elapsed, double t, bool no);
    void pointKillKingLine(int dx, int dy);

    std::shared_ptr<const game::MoveData> moveData;
    game::GameGroup* gameGroup = nullptr;
    std::string pieceType;
    int playerOwnershipID = 1;
    std::string texture;
    bool dying = false;  // never set in a replay; the arrow reads it

    platform::DisplayObject topGroup, canEnPassantGroup, piece, pieceSquare, coolDownGroup,
        pieceTimeRect;
    platform::DisplayObject bottomGroup, killKingLine, currentSquare;
    platform::DisplayObject bubbleGroup, queuePositionCircle2, queuePositionText2;
    std::unique_ptr<ArrowTrans> newArrow;

    int currentLogMove = 1;  // 1-based
    game::Square pos{1, 1};
    double translateOffsetX = 4.5;
    double translateOffsetY = 4.5;
    double furtherestSoundPoint = kNoMark;
    double furtherestSoundPoint2 = kNoMark;

  private:
    // Index (1-based) of the movement entry in force at t.
    int moveInForce(double t);
    void moveDisplay(const game::MovementEntry& cur, const game::MovementEntry& prev, double e,
                     double t, bool first);
    void coolDownBar(double e, bool first);
    void deathDisplay(double t);
    void boardShake(double d, double travel);
    void alarmCheck(double e, double t, bool phase2);
    double squareSize() const;
    double coolDown() const;
    double travelTime() const { return 70 * coolDown() + 50; }
    void play(const std::string& name) const;
    platform::Transitions& transitions() const;

    LogPieceServices services_;
};

}  // namespace tarvenon::replay

#pragma once
// The chess engine: one position on a 16 x 16 board with piece lists, incremental keys and base
// evaluation, pseudo-legal move generation with a legality test at make time, static exchange
// test, and an iterative alpha-beta search that runs as a resumable task in 10 ms slices.
// All mutable state lives in one Engine object; several engines may live in one process.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hashtable.h"
#include "engine/ordering.h"
#include "engine/random.h"
#include "engine/searchclock.h"
#include "engine/task.h"
#include "engine/types.h"

namespace tarvenon::engine {

// What MakeMove changes beyond the board, for UnmakeMove to restore.
struct UndoHistory {
    int ep;
    int castleRights;
    bool inCheck;
    int baseEval;
    std::uint32_t hashKeyLow;
    std::uint32_t hashKeyHigh;
    int move50;
    int captured;
};

struct Engine {
    explicit Engine(SearchClock clock = defaultSearchClock(),
                    RandomSource random = defaultRandomSource());
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- reset, keys and table (reset.cpp) ---
    // Fresh keys, empty table, killers and history. Refused (false) while a search is under way.
    bool ResetGame();
    void StoreHash(int value, HashFlag flags, int depth, Move move, int ply);

    // --- position and loading (position.cpp) ---
    // Loads a FEN text. A text the engine cannot play (malformed, not 8 x 8, a side without its
    // king, more than 15 pieces of one kind) is refused with a message and changes nothing.
    LoadResult InitializeFromFen(std::string_view text);
    void InitializePieceList();
    HashKey SetHash() const;
    bool hasPosition() const { return positionLoaded; }
    // A full recomputation of what make and unmake keep incrementally; nullopt when it all
    // agrees, else what differs. For tests.
    std::optional<std::string> CheckInvariants() const;

    // --- evaluation (evaluate.cpp) ---
    int Evaluate() const;
    int Mobility(int colour) const;
    int AdjMob(int square, int step, int count, int enemyColour) const;

    // --- move generation, make, unmake (movegen.cpp) ---
    void GenerateCaptureMoves(MoveList& list) const;
    void GenerateAllMoves(MoveList& list) const;
    bool MakeMove(Move move);
    void UnmakeMove(Move move);
    // The search's null move: the other side to move, no en-passant square; castling rights and
    // the check flag stay. Returns the en-passant square that UnmakeNullMove puts back.
    int MakeNullMove();
    void UnmakeNullMove(int enPassantSquare);
    // Whether MakeMove would accept a generated move, without making it (for counting leaves).
    bool IsLegal(Move move);

    // --- attacks and exchange (see.cpp) ---
    bool IsSquareAttackableFrom(int target, int from) const;
    bool IsSquareAttackable(int target, int color) const;
    bool ExposesCheck(int square, int kingSquare) const;
    bool IsSquareOnPieceLine(int target, int from) const;
    bool See(Move move);

    // --- move ordering (ordering.cpp) ---
    void InitPicker(MovePicker& picker, Move hashMove, int ply, Move killer1, Move killer2) const;
    // The next move of the picker, 0 when it is exhausted, or kSkipMove when this request only
    // passed over a move (the caller requests again, yield test first).
    Move nextMove(MovePicker& picker);
    bool IsHashMoveValid(Move move) const;
    int ScoreMove(Move move) const;
    // Victim type x 32 - attacker type: the most valuable victim first, then the least valuable
    // attacker. An en-passant capture (its target square empty) scores -1.
    int CaptureScore(Move move) const {
        return (g_board[moveTo(move)] & 7) * 32 - (g_board[moveFrom(move)] & 7);
    }
    void CutOff(Move move, int depth, int ply);
    static constexpr Move kSkipMove = -1;

    // --- search (search.cpp) ---
    // Iterative deepening to depth; leaves the best move made on the board and in g_foundmove
    // (0 when none). Yields to the resumer at its requests for moves once more than 10 ms of
    // processor time have passed since the last yield.
    Task<void> Search(int depth);
    // Search run to its end at once (the device benchmark's way).
    void RunSearch(int depth);
    bool IsRepDraw() const;
    // The yield test: true (and the slice restarts) when more than 10 ms have passed.
    bool checkIfItHasBeenTooLong();
    bool searchInProgress() const { return searchActive; }
    // The end of a search: makes the found move, when it is a move of this position.
    void finishMoveCallback(Move move, int score, int depth);

    FrameArena& frameArena() { return arena; }

    // ---- state ----
    std::array<int, 256> g_board{};
    int g_toMove = 0;
    int g_castleRights = 0;
    int g_enPassentSquare = -1;
    std::array<int, 256> g_pieceList{};
    std::array<int, 16> g_pieceCount{};
    std::array<int, 256> g_pieceIndex{};
    std::uint32_t g_hashKeyLow = 0;
    std::uint32_t g_hashKeyHigh = 0;
    int g_baseEval = 0;
    bool g_inCheck = false;
    int g_moveCount = 0;
    int g_move50 = 0;
    std::array<UndoHistory, kMaxMoveStack> g_moveUndoStack{};
    std::array<std::uint32_t, kMaxMoveStack> g_repMoveStack{};

    KeyGenerator mt;
    std::array<std::uint32_t, 256 * 16> g_zobristLow{};
    std::array<std::uint32_t, 256 * 16> g_zobristHigh{};
    std::uint32_t g_zobristBlackLow = 0;
    std::uint32_t g_zobristBlackHigh = 0;
    HashTable g_hashTable;

    std::array<std::array<Move, 2>, kMaxPly> g_killers{};
    std::array<std::array<int, 256>, 32> historyTable{};

    double g_timeout = 3;
    int g_maxfinCnt = 100000;
    int g_finCnt = 0;
    double g_startTime = 0;
    double g_timeOfYield = 0;
    bool g_searchValid = false;
    Move g_foundmove = 0;
    std::vector<BoardSquare> g_do_not_move_pieces_on_these_spaces;
    // Nodes the last search entered (main-search and quiescence nodes, the way other engines
    // count them); for measuring.
    std::int64_t nodeCount = 0;
    // Root score of the last depth the last search completed; for the command line and tests.
    int rootScore = 0;

  private:
    // A principal-variation node searches the window alpha..beta; a zero-window node only asks
    // whether the score reaches beta (the window beta - 1..beta), as all- and cut-nodes do.
    enum class NodeKind { principal, zeroWindow };
    template <NodeKind kind>
    Task<int> SearchNode(int depth, int ply, int alpha, int beta, bool nullMoveAllowed);
    // The two kinds of node: a principal-variation node with its window, a zero-window node at
    // beta (with the null move unless it comes straight after one).
    Task<int> AlphaBeta(int depth, int ply, int alpha, int beta);
    Task<int> AllCutNode(int depth, int ply, int beta, bool nullMoveAllowed);
    std::optional<HashEntry> ProbeHash() const;
    std::optional<int> Razor(int depth, int beta, Move hashMove);
    bool NullMoveWorthTrying(int depth, int beta) const;
    int PrincipalScore(Move move, int score, int alpha, int beta);
    int QSearch(int alpha, int beta, int level);
    // Gathers the moves of the picker's current stage; false when the stage has none.
    bool fillStage(MovePicker& picker);
    bool limitReached();
    double processorNow();
    int SeeAddSliderAttacks(int target, int us, int* list, int count, int pieceType,
                            bool& added) const;
    int SeeAddKnightAttacks(int target, int us, int* list, int count) const;
    void SeeAddXrayAttack(int target, int square, int us, int* usList, int& usCount, int* themList,
                          int& themCount) const;
    void removeFromList(int square, int listNumber);
    void appendToList(int square, int listNumber);

    SearchClock clock;
    RandomSource random;
    FrameArena arena;
    bool positionLoaded = false;
    // The loaded position lets the side to move take the other king (a player of this game may
    // leave its king attacked). Only then can the check flag that a move sets miss an attack
    // that was there before it, so only then does every move get the full legality test.
    bool kingLeftAttacked = false;
    bool searchActive = false;
    // Wall-clock moments before which the processor clock cannot have passed a limit.
    double yieldWallDeadline = 0;
    double timeoutWallDeadline = 0;
};

}  // namespace tarvenon::engine

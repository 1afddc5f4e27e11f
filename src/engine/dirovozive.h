#pragma once
// The chess engine: one position on a 16 x 16 board with piece lists, incremental keys and base
// evaluation, pseudo-legal move generation with a legality test at make time, static exchange
// test, and an iterative alpha-beta search that runs as a resumable task in 10 ms slices.
//
// All mutable state lives in one Dirovozive object; several engines may live in one process.
// Typical use (what the bridge and the device benchmark do):
//
//   engine.ResetGame();
//   if (auto r = engine.InitializeFromFen(fen); r.isError) ... r.message ...
//   ResumableTask task(engine.Search(2));    // or engine.RunSearch(2) to run it at once
//   while (task.resume()) { /* next frame */ }
//   if (engine.g_foundmove) { text = FormatMove(engine.g_foundmove); engine.UnmakeMove(...); }

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task.h"

namespace tarvenon::engine {

// An engine move: source square in bits 0-7, target in bits 8-15, flags in bits 16-23; 0 = none.
using Move = std::int32_t;

inline constexpr int pieceEmpty = 0;
inline constexpr int piecePawn = 1;
inline constexpr int pieceKnight = 2;
inline constexpr int pieceBishop = 3;
inline constexpr int pieceRook = 4;
inline constexpr int pieceQueen = 5;
inline constexpr int pieceKing = 6;
inline constexpr int colorWhite = 8;
inline constexpr int colorBlack = 16;
inline constexpr int offBoard = 128;

inline constexpr Move moveflagEPC = 2 << 16;
inline constexpr Move moveflagCastleKing = 4 << 16;
inline constexpr Move moveflagCastleQueen = 8 << 16;
inline constexpr Move moveflagPromotion = 16 << 16;
inline constexpr Move moveflagPromoteKnight = 32 << 16;
inline constexpr Move moveflagPromoteQueen = 64 << 16;
inline constexpr Move moveflagPromoteBishop = 128 << 16;

inline constexpr int minEval = -2000000;
inline constexpr int maxEval = 2000000;
inline constexpr int minMateBuffer = minEval + 2000;
inline constexpr int maxMateBuffer = maxEval - 2000;

inline constexpr int hashflagAlpha = 1;
inline constexpr int hashflagBeta = 2;
inline constexpr int hashflagExact = 3;

// Capacity of one move list. A position with more pseudo-legal moves (far beyond any position
// of a game) keeps the first ones generated.
inline constexpr int kMaxMoves = 256;
// Moves that may be made and not yet taken back. A search line never comes near it; MakeMove
// refuses a move once it is reached.
inline constexpr int kMaxMoveStack = 1024;
// Plies of the killer table; deeper main-search nodes go straight to the quiescence search.
inline constexpr int kMaxPly = 128;
// Plies of quiescence below its first, after which it stands pat (only endless check chains
// get there).
inline constexpr int kMaxQuiescencePly = 96;
// Deepest iteration Search runs.
inline constexpr int kMaxSearchDepth = 63;

constexpr int MakeSquare(int row, int column) {
    return ((row + 2) << 4) | (column + 4);
}
constexpr Move GenerateMove(int from, int to) {
    return from | (to << 8);
}
constexpr Move GenerateMove2(int from, int to, Move flags) {
    return from | (to << 8) | flags;
}
constexpr int moveFrom(Move m) {
    return m & 0xFF;
}
constexpr int moveTo(Move m) {
    return (m >> 8) & 0xFF;
}

// A board square as the game counts it: x the column 1..8 from file a, y the row 1..8 from rank 8.
struct BoardSquare {
    int x = 0;
    int y = 0;
    friend bool operator==(const BoardSquare&, const BoardSquare&) = default;
};

struct LoadResult {
    bool isError = false;
    std::string message;
};

struct HashKey {
    std::uint32_t hashKeyLow = 0;
    std::uint32_t hashKeyHigh = 0;
};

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

struct HashEntry {
    std::uint32_t lock = 0;
    int value = 0;
    int flags = 0;
    int hashDepth = 0;
    Move bestMove = 0;
};

// The 32-bit Mersenne Twister, as published.
struct Mt19937 {
    static constexpr int N = 624;
    static constexpr int M = 397;
    static constexpr std::uint32_t MAG01[2] = {0, 0x9908B0DF};
    std::array<std::uint32_t, N> mt{};
    int mti = N + 1;

    void setSeed(std::uint32_t seed);
    // The top n bits (1..32) of the next output.
    std::uint32_t next(int n);
};

// The transposition table: 2^22 slots by index, holding only the slots written since the last
// clear. It is kept as a map of written slots, so a clear is O(1) and memory follows use.
class HashTable {
  public:
    static constexpr std::uint32_t g_hashSize = 1u << 22;
    static constexpr std::uint32_t g_hashMask = g_hashSize - 1;

    HashTable();
    void clear();
    // The entry held in a slot, whatever its lock; nullopt for an empty slot.
    std::optional<HashEntry> find(std::uint32_t slot) const;
    void store(std::uint32_t slot, const HashEntry& entry);
    std::size_t size() const { return count_; }
    // Memory the table may use when every cell has been touched.
    static constexpr std::size_t capacityBytes() { return std::size_t{kCells} * sizeof(Cell); }

  private:
    // A cell of another generation is empty. The generation has 20 bits, ten beside the slot
    // and ten beside the value (scores need 22 bits), so the cells are wiped only once in
    // about a million clears.
    struct Cell {
        std::uint32_t tag;  // slot | low ten bits of the generation << 22
        std::uint32_t lock;
        std::uint32_t value;   // value (22 bits) | high ten bits of the generation << 22
        std::uint32_t packed;  // bestMove (24 bits) | flags << 24 | hashDepth << 26
    };
    static constexpr std::uint32_t kGenerations = 1u << 20;
    bool current(const Cell& c) const {
        return (c.tag >> 22) == (generation_ & 1023) && (c.value >> 22) == (generation_ >> 10);
    }
    static constexpr int kCellBits = 20;
    static constexpr std::uint32_t kCells = 1u << kCellBits;
    static constexpr std::size_t kMaxFill = kCells / 4 * 3;

    std::vector<Cell> cells_;
    std::uint32_t generation_ = 1;
    std::size_t count_ = 0;
};

// The move ordering of one node (see ordering.cpp).
struct MovePicker {
    Move hashMove = 0;
    Move killer1 = 0;
    Move killer2 = 0;
    std::array<Move, kMaxMoves> moves;
    std::array<int, kMaxMoves> moveScores;
    std::array<Move, kMaxMoves> losingCaptures;
    int losingCount = 0;
    int moveCount = 0;
    int atMove = -1;
    int scoredUpTo = 0;  // moves below this index carry a score
    int stage = 0;
    int ply = 0;
};

// A list the generators append to.
struct MoveList {
    std::array<Move, kMaxMoves> moves;
    int count = 0;
    void push(Move m) {
        if (count < kMaxMoves) moves[count++] = m;
    }
};

// Clocks the search reads, both in seconds. processorSeconds is the processor time of the
// thread that runs the search. wallSeconds, when given, is a cheap clock that never runs slower
// than that processor time (wall time, for one thread): the search reads the processor clock
// only once the wall clock says a limit may have passed, so the limits hold exactly. Without it
// the processor clock is read at every request for a move, which on Linux costs about half of
// the search's speed.
struct SearchClock {
    std::function<double()> processorSeconds;
    std::function<double()> wallSeconds;
};

// Random whole numbers, uniform from lo to hi, both included.
using RandomSource = std::function<int(int lo, int hi)>;

// The engine's defaults: std::clock (the process's processor time, the thread's in a program
// with one thread) with std::chrono::steady_clock, and a std::mt19937 seeded from
// std::random_device.
SearchClock defaultSearchClock();
RandomSource defaultRandomSource();

struct Dirovozive {
    explicit Dirovozive(SearchClock clock = defaultSearchClock(),
                        RandomSource random = defaultRandomSource());
    Dirovozive(const Dirovozive&) = delete;
    Dirovozive& operator=(const Dirovozive&) = delete;

    // --- reset, keys and table (reset.cpp) ---
    // Fresh keys, empty table, killers and history. Refused (false) while a search is under way.
    bool ResetGame();
    void StoreHash(int value, int flags, int depth, Move move, int ply);

    // --- board and loading (board.cpp) ---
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
    // Whether MakeMove would accept a generated move, without making it (for counting leaves).
    bool IsLegal(Move move);

    // --- attacks and exchange (see.cpp) ---
    bool IsSquareAttackableFrom(int target, int from) const;
    bool IsSquareAttackable(int target, int color) const;
    bool ExposesCheck(int square, int kingSquare) const;
    bool IsSquareOnPieceLine(int target, int from) const;
    bool See(Move move);
    void finishMoveCallback(Move move, int score, int depth);

    // --- move ordering (ordering.cpp) ---
    void InitPicker(MovePicker& picker, Move hashMove, int ply, Move killer1, Move killer2) const;
    // The next move of the picker, 0 when it is exhausted, or kSkipMove when this request only
    // passed over a move (the caller requests again, yield test first).
    Move nextMove(MovePicker& picker);
    bool IsHashMoveValid(Move move) const;
    int ScoreMove(Move move) const;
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

    Mt19937 mt;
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
    friend struct SearchAccess;
    Task<int> AlphaBeta(int depth, int ply, int alpha, int beta);
    Task<int> AllCutNode(int depth, int ply, int beta, bool nullMoveAllowed);
    int QSearch(int alpha, int beta, int level);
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

// Text of squares and moves.
std::string FormatSquare(int square);
// The engine square of a square text such as "e3"; nullopt when it is none.
std::optional<int> deFormatSquare(std::string_view text);
std::string FormatMove(Move move);

// Constant tables shared by every engine.
struct VectorDelta {
    int delta = 0;
    std::array<std::uint8_t, 2> pieceMask{};  // [0] black, [1] white
};
struct EngineTables {
    std::array<int, 7> materialTable;
    std::array<std::array<int, 256>, 7> pieceSquareAdj;  // by type, as seen by white
    std::array<std::array<int, 256>, 16> listSquareAdj;  // by list number, flipped for black
    std::array<int, 256> flipTable;
    std::array<VectorDelta, 256> g_vectorDelta;
    std::array<int, 256> g_castleRightsMask;
    std::array<std::array<int, 256>, 2> g_mobUnit;  // [0] white counts, [1] black counts
    std::array<int, 16> g_seeValues;
};
extern const EngineTables engineTables;
inline const EngineTables& tables() {
    return engineTables;
}

}  // namespace tarvenon::engine

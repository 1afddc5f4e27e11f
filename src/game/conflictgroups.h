#pragma once
// Conflict groups: queued moves that can affect one another (same landing square, one landing
// on the other's path, one taking the other's piece, a king's castling and its rook) share a
// group. Groups only decide the numbers and colours of the arrows and the group id in the
// replay's queue records; execution order stays the queue's. Driven only by the move queue.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/chessmath.h"

namespace tarvenon::game {

class ChessPiece;

// An RGB colour, components 0..1.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Group colours by id (row id - 1). Ids above the table draw black.
inline constexpr std::array<Rgb, 28> colors{{
    {0.5, 0.5, 1}, {1, 0.5, 0.5}, {0.5, 1, 0.5}, {1, 1, 0.5}, {0.5, 1, 1}, {1, 0.5, 1}, {0, 0.5, 1},
    {1, 0.5, 0},   {0.5, 0, 1},   {1, 0, 0.5},   {0, 1, 0.5}, {0.5, 1, 0}, {1, 1, 0},   {0, 1, 1},
    {1, 0, 1},     {1, 0, 1},     {1, 0, 1},     {1, 0, 1},   {1, 0, 1},   {1, 0, 1},   {1, 0, 1},
    {1, 0, 1},     {1, 0, 1},     {1, 0, 1},     {1, 0, 1},   {1, 0, 1},   {1, 0, 1},   {1, 0, 1},
}};
// The colour of group 3, which also unlocks "Queue-Master".
inline constexpr Rgb kQueueMasterColor = colors[2];

// The colour of a group id: its row, or black beyond the table.
constexpr Rgb groupColor(int id) {
    return id >= 1 && id <= static_cast<int>(colors.size()) ? colors[id - 1] : Rgb{0, 0, 0};
}

// A set of squares of boards up to 16 x 16, one bit per square.
class SquareSet {
  public:
    static constexpr int kMaxSide = 16;

    // Squares outside 1..16 cannot occur on a board and are ignored.
    void insert(Square s);
    void erase(Square s);
    bool contains(Square s) const;
    bool intersects(const SquareSet& other) const;
    bool empty() const;
    int size() const;
    // Row by row from the top, each row from the left.
    std::vector<Square> squares() const;
    friend bool operator==(const SquareSet&, const SquareSet&) = default;

  private:
    static int indexOf(Square s);
    std::array<std::uint64_t, 4> bits_{};
};

struct SpacesAffected {
    SquareSet travelingSpaces;  // squares the move passes through or ends on
    SquareSet landingSpaces;    // squares the move occupies at its end
};

class ConflictGroups {
  public:
    // Computes and keeps the piece's travel and landing sets from its square and the target,
    // then places it.
    void addPieceToAConflictGroup(ChessPiece& piece, Square target);
    // Places a piece whose sets are kept: joins the lowest interacting group and merges every
    // other interacting group into it, or opens a group under the lowest free id.
    void addPieceToAConflictGroupPartTwo(ChessPiece& piece);
    // Takes the piece out of its group, frees the group's id and places its other members
    // again in their order (they may fall apart, join other groups or take lower ids).
    void removePieceFromItsConflictGroup(ChessPiece& piece);
    // Whether the piece's queued move interacts with that of any member of the group.
    bool chessPieceIntersectsWithConflictGroup(const ChessPiece& piece,
                                               const std::vector<ChessPiece*>& group) const;
    static SpacesAffected getSpacesAffectedByPotentialPieceMove(const ChessPiece& piece,
                                                                Square target);
    // Appends the piece to the group (created when missing) and records its id.
    void addToConflictGroup(ChessPiece& piece, int id);
    // Appends the source's members in order to the destination; the source is left empty.
    void mergeOneIntoAnother(int sourceId, int destinationId);
    // Drops every group and every piece's membership.
    void reset();

    // The piece's group id (its `conflictGroup`), none while it is in no group.
    std::optional<int> conflictGroup(const ChessPiece& piece) const;
    // The piece's kept sets (`travelingSpaces`, `landingSpaces`), or none.
    const SpacesAffected* spacesOf(const ChessPiece& piece) const;
    // Members of a group in joining order; empty for a free id.
    const std::vector<ChessPiece*>& group(int id) const;
    // `groups`: index id - 1; an empty entry is a free id.
    const std::vector<std::vector<ChessPiece*>>& groups() const { return groups_; }
    int lowestFreeId() const;

  private:
    // What the piece keeps about its queued move (kept here, beside its group).
    struct Membership {
        std::optional<int> conflictGroup;
        SpacesAffected spaces;
    };
    bool interacts(const ChessPiece& a, const Membership& ma, const ChessPiece& b,
                   const Membership& mb) const;

    std::vector<std::vector<ChessPiece*>> groups_;
    std::unordered_map<const ChessPiece*, Membership> members_;
};

}  // namespace tarvenon::game

/*
 * Turns a queued move into two bit sets, the squares it passes and the squares it ends on, and
 * sorts pieces into numbered groups by whether those sets clash. Placing a piece stores its sets,
 * compares them with the members of every occupied group, and then joins, merges or opens a group.
 * Removing a piece dissolves its group and places the rest again from their stored sets. The lists
 * in groups_ and the ids in members_ must change together. Both hold plain pointers, so a piece
 * has to be taken out before it is destroyed.
 */
#include "game/conflictgroups.h"

#include <bit>
#include <cstdlib>

#include "game/chesspiece.h"

namespace tarvenon::game {

// --- SquareSet ---

int SquareSet::indexOf(Square s) {
    // Coordinates count from 1, bits from 0: (1, 1) is bit 0, (3, 2) is 1 * 16 + 2 = 18 and (16,
    // 16) is 255, the last bit of the four words. The -1 lets callers pass squares beyond the
    // edge, such as a pawn's step off the board, without a check of their own.
    if (s.x < 1 || s.x > kMaxSide || s.y < 1 || s.y > kMaxSide) return -1;
    return (s.y - 1) * kMaxSide + (s.x - 1);
}

void SquareSet::insert(Square s) {
    int i = indexOf(s);
    // The 64-bit one matters: a plain int shifted by up to 63 would overflow.
    if (i >= 0) bits_[i / 64] |= std::uint64_t{1} << (i % 64);
}

void SquareSet::erase(Square s) {
    int i = indexOf(s);
    if (i >= 0) bits_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}

bool SquareSet::contains(Square s) const {
    int i = indexOf(s);
    return i >= 0 && (bits_[i / 64] >> (i % 64) & 1) != 0;
}

bool SquareSet::intersects(const SquareSet& other) const {
    for (int w = 0; w < 4; ++w) {
        if (bits_[w] & other.bits_[w]) return true;
    }
    return false;
}

bool SquareSet::empty() const {
    return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) == 0;
}

int SquareSet::size() const {
    int n = 0;
    for (auto w : bits_) n += std::popcount(w);
    return n;
}

std::vector<Square> SquareSet::squares() const {
    std::vector<Square> out;
    for (int i = 0; i < kMaxSide * kMaxSide; ++i) {
        // Reverses indexOf: bit 18 gives column 18 % 16 + 1 = 3 and row 18 / 16 + 1 = 2.
        if (bits_[i / 64] >> (i % 64) & 1) out.push_back({i % kMaxSide + 1, i / kMaxSide + 1});
    }
    return out;
}

// --- travel and landing squares ---

namespace {

// Every square after `from` up to and including `to`, along a line.
void addPath(SquareSet& set, Square from, Square to) {
    const Square step = chessmath::stepToward(from, to);
    // The loop ends only on reaching `to`, so `to` must differ from `from` and lie on a straight
    // or diagonal line with it; the caller checks this first. From (1, 1) to (4, 4) it adds (2,
    // 2), (3, 3) and (4, 4).
    for (Square s = from + step;; s = s + step) {
        set.insert(s);
        if (s == to) break;
    }
}

}  // namespace

SpacesAffected ConflictGroups::getSpacesAffectedByPotentialPieceMove(const ChessPiece& piece,
                                                                     Square target) {
    SpacesAffected out;
    const Square p = piece.pos;
    const Square t = target;
    const Square d = t - p;
    // Exactly one difference may be zero, so a target equal to the piece's own square counts as
    // neither line nor diagonal.
    const bool onLine = (d.x == 0) != (d.y == 0);
    const bool onDiagonal = d.x != 0 && std::abs(d.x) == std::abs(d.y);

    switch (piece.pieceType) {
        // Steps are relative to the way the pawn faces. A target that fits none of the three
        // shapes leaves both sets empty.
        case PieceType::Pawn: {
            const Square f = chessmath::forwardStep(piece.direction);
            const Square r = chessmath::rightStep(piece.direction);
            if (t == p + f) {
                out.travelingSpaces.insert(t);
                out.landingSpaces.insert(t);
            } else if (t == p + 2 * f) {
                out.travelingSpaces.insert(p + f);
                out.travelingSpaces.insert(t);
                out.landingSpaces.insert(t);
            } else if (t == p + f + r || t == p + f - r) {
                out.travelingSpaces.insert(t);
                out.landingSpaces.insert(t);
            }
            break;
        }
        case PieceType::Knight:
            out.travelingSpaces.insert(t);
            out.landingSpaces.insert(t);
            break;
        case PieceType::Rook:
        case PieceType::Bishop:
        case PieceType::Queen: {
            const bool rookLine = piece.pieceType != PieceType::Bishop && onLine;
            const bool bishopLine = piece.pieceType != PieceType::Rook && onDiagonal;
            // A target off the piece's lines gets no path, which also keeps addPath from running
            // forever; it still counts as a landing square.
            if (rookLine || bishopLine) addPath(out.travelingSpaces, p, t);
            out.landingSpaces.insert(t);
            break;
        }
        case PieceType::King: {
            const Square k = chessmath::kingSideStep(piece.direction);
            // A single step has no squares in between, so only the landing set is filled.
            if (std::abs(d.x) <= 1 && std::abs(d.y) <= 1) {
                out.landingSpaces.insert(t);
            } else if (t == p + 2 * k) {
                // In castling, p + k is crossed by the king and is also where the rook ends, so it
                // goes into both sets.
                out.travelingSpaces.insert(p + k);
                out.landingSpaces.insert(t);
                out.landingSpaces.insert(p + k);
            } else if (t == p - 2 * k) {
                // The rook starts four squares away here and also crosses p - 3k. With the king on
                // (5, 8) and k = (1, 0), the travel set is (4, 8) and (2, 8), and the landing set
                // is (3, 8) and (4, 8).
                out.travelingSpaces.insert(p - k);
                out.travelingSpaces.insert(p - 3 * k);
                out.landingSpaces.insert(t);
                out.landingSpaces.insert(p - k);
            } else {
                out.landingSpaces.insert(t);
            }
            break;
        }
    }
    // The piece's own square is never part of its move.
    out.travelingSpaces.erase(p);
    // Has an effect when the target is the piece's own square, which the cases above insert
    // without a check.
    out.landingSpaces.erase(p);
    return out;
}

// --- interaction ---

namespace {

// Column difference, or row difference when both stand in one column.
int castleDistance(const ChessPiece& a, const ChessPiece& b) {
    if (a.pos.x == b.pos.x) return std::abs(a.pos.y - b.pos.y);
    return std::abs(a.pos.x - b.pos.x);
}

// Recognises the castling rook by its present distance from the king: a king in column 5 matches a
// rook in column 8 for the king side and one in column 1 for the queen side.
bool castleMatches(const ChessPiece& king, const ChessPiece& rook) {
    if (!king.kingQueuedCastle) return false;
    int distance = castleDistance(king, rook);
    return (*king.kingQueuedCastle == CastleSide::KingSide && distance == 3) ||
           (*king.kingQueuedCastle == CastleSide::QueenSide && distance == 4);
}

}  // namespace

bool ConflictGroups::interacts(const ChessPiece& a, const Membership& ma, const ChessPiece& b,
                               const Membership& mb) const {
    const SquareSet& aTravel = ma.spaces.travelingSpaces;
    const SquareSet& aLand = ma.spaces.landingSpaces;
    const SquareSet& bTravel = mb.spaces.travelingSpaces;
    const SquareSet& bLand = mb.spaces.landingSpaces;
    // A path that starts at the other piece does not count: the other piece is in the way (or
    // the way is through where it stands now).
    const bool exempt = aTravel.contains(b.pos) || bTravel.contains(a.pos);

    // A shared landing square counts even when the exemption applies; the exemption only switches
    // off the two path tests below.
    if (bLand.intersects(aLand)) return true;
    if (!exempt && bLand.intersects(aTravel)) return true;
    if (!exempt && bTravel.intersects(aLand)) return true;
    const bool sameTeam = a.isOnMyTeam(b);
    // Landing on the square where an enemy piece now stands is a capture, so the two moves depend
    // on each other even if their sets do not meet.
    if (!sameTeam && aLand.contains(b.pos)) return true;
    if (!sameTeam && bLand.contains(a.pos)) return true;
    // Castling also moves a rook that may have its own move queued. The pair is tested in both
    // orders, since either the rook or the king may be the piece being placed.
    if (a.pieceType == PieceType::Rook && a.moveCount == 0 && b.pieceType == PieceType::King &&
        sameTeam && b.moveQueued && castleMatches(b, a)) {
        return true;
    }
    if (a.pieceType == PieceType::King && a.moveCount == 0 && a.kingQueuedCastle &&
        b.pieceType == PieceType::Rook && b.moveCount == 0 && sameTeam && castleMatches(a, b)) {
        return true;
    }
    return false;
}

bool ConflictGroups::chessPieceIntersectsWithConflictGroup(
    const ChessPiece& piece, const std::vector<ChessPiece*>& group) const {
    auto it = members_.find(&piece);
    if (it == members_.end()) return false;
    for (const ChessPiece* other : group) {
        if (!other || other == &piece) continue;
        auto ot = members_.find(other);
        if (ot == members_.end()) continue;
        if (interacts(piece, it->second, *other, ot->second)) return true;
    }
    return false;
}

// --- groups ---

int ConflictGroups::lowestFreeId() const {
    // Emptied groups stay in the list as free ids: with groups 1 and 3 occupied and 2 empty, the
    // result is 2.
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].empty()) return static_cast<int>(i) + 1;
    }
    return static_cast<int>(groups_.size()) + 1;
}

// Does not take the piece out of an earlier group, so the caller must have done that. Growing the
// list for a high id leaves the ids in between free.
void ConflictGroups::addToConflictGroup(ChessPiece& piece, int id) {
    if (id < 1) return;
    if (static_cast<int>(groups_.size()) < id) groups_.resize(id);
    groups_[id - 1].push_back(&piece);
    members_[&piece].conflictGroup = id;
}

void ConflictGroups::mergeOneIntoAnother(int sourceId, int destinationId) {
    if (sourceId == destinationId || sourceId < 1 || destinationId < 1 ||
        sourceId > static_cast<int>(groups_.size())) {
        return;
    }
    // The members are moved out first because addToConflictGroup may resize groups_, which would
    // invalidate a reference into it.
    std::vector<ChessPiece*> moving = std::move(groups_[sourceId - 1]);
    groups_[sourceId - 1].clear();
    for (ChessPiece* p : moving) addToConflictGroup(*p, destinationId);
}

void ConflictGroups::addPieceToAConflictGroup(ChessPiece& piece, Square target) {
    members_[&piece].spaces = getSpacesAffectedByPotentialPieceMove(piece, target);
    addPieceToAConflictGroupPartTwo(piece);
}

// Expects the piece to have its sets in members_ but to be in no group yet; without an entry there
// it would match nothing and open a group of its own.
void ConflictGroups::addPieceToAConflictGroupPartTwo(ChessPiece& piece) {
    std::vector<int> hits;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (!groups_[i].empty() && chessPieceIntersectsWithConflictGroup(piece, groups_[i])) {
            hits.push_back(static_cast<int>(i) + 1);
        }
    }
    if (hits.empty()) {
        addToConflictGroup(piece, lowestFreeId());
        return;
    }
    // Hits are in rising order, so the front is the lowest id. With hits 2, 5 and 7 the piece
    // joins 2, then the members of 5 and 7 follow and those two ids become free.
    addToConflictGroup(piece, hits.front());
    for (std::size_t i = 1; i < hits.size(); ++i) mergeOneIntoAnother(hits[i], hits.front());
}

void ConflictGroups::removePieceFromItsConflictGroup(ChessPiece& piece) {
    auto it = members_.find(&piece);
    std::optional<int> id = it != members_.end() ? it->second.conflictGroup : std::nullopt;
    // The id was copied above because erasing invalidates the iterator. A piece that has sets but
    // no group is finished after this step.
    if (it != members_.end()) members_.erase(it);
    if (!id || *id > static_cast<int>(groups_.size()) || groups_[*id - 1].empty()) return;

    std::vector<ChessPiece*> others;
    others.reserve(groups_[*id - 1].size());
    for (ChessPiece* p : groups_[*id - 1]) {
        if (p != &piece) others.push_back(p);
    }
    groups_[*id - 1].clear();
    // Only the ids are cleared; the sets stay, as the second pass places each piece from them. A
    // member not yet placed again is in no list, so the earlier ones are not compared with it.
    for (ChessPiece* p : others) members_[p].conflictGroup.reset();
    for (ChessPiece* p : others) addPieceToAConflictGroupPartTwo(*p);
}

void ConflictGroups::reset() {
    groups_.clear();
    members_.clear();
}

std::optional<int> ConflictGroups::conflictGroup(const ChessPiece& piece) const {
    auto it = members_.find(&piece);
    return it != members_.end() ? it->second.conflictGroup : std::nullopt;
}

// The pointer stays valid while other pieces come and go, but not after this piece is removed or
// the groups are reset.
const SpacesAffected* ConflictGroups::spacesOf(const ChessPiece& piece) const {
    auto it = members_.find(&piece);
    return it != members_.end() ? &it->second.spaces : nullptr;
}

// The reference is for immediate use: opening a new group can reallocate the list behind it.
const std::vector<ChessPiece*>& ConflictGroups::group(int id) const {
    static const std::vector<ChessPiece*> kNone;
    if (id < 1 || id > static_cast<int>(groups_.size())) return kNone;
    return groups_[id - 1];
}

}  // namespace tarvenon::game

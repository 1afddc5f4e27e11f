#pragma once
// Constant tables shared by every engine: material and piece-square values, the mirror table,
// the attack vectors, the castling masks, the mobility units and the exchange values.

#include <array>
#include <cstdint>

namespace tarvenon::engine {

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

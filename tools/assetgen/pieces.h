#pragma once
// The piece sets: one image per colour and type, drawn from the chess glyphs of a font.

#include <string>

#include "output.h"

namespace tarvenon::assetgen {

// Writes images/piecesets/default/<colour><Type>.png for the four colours and six types.
void makePieces(AssetWriter& out, const std::string& glyphFontPath);

// One piece image at `size` pixels (also used by the cards and covers).
// colour: 0 white, 1 black, 2 red, 3 blue; type: 0 pawn, 1 rook, 2 knight, 3 bishop,
// 4 queen, 5 king.
Image pieceImage(const std::string& glyphFontPath, int colour, int type, int size);

}  // namespace tarvenon::assetgen

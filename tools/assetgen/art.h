#pragma once
// Every picture and sound of the game, by family.

#include <string>

#include "output.h"

namespace tarvenon::assetgen {

// Draws and writes everything; returns a description of what stopped it, or "".
std::string makeAll(AssetWriter& out, const std::string& fontDir);

void makeBoards(AssetWriter& out);
// A patch of board squares, the top-left one dark when `firstDark`.
Image boardPatch(int cols, int rows, int side, bool firstDark);
void makeInterface(AssetWriter& out, const std::string& fontDir);
void makeCards(AssetWriter& out, const std::string& fontDir);
void makeSounds(AssetWriter& out);

}  // namespace tarvenon::assetgen

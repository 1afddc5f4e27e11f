/*
 * Checks for DejaVuSans.ttf before any output is written, then has each family of assets made
 * through the same writer in turn.
 */
#include "art.h"

#include <filesystem>

#include "pieces.h"

namespace tarvenon::assetgen {

std::string makeAll(AssetWriter& out, const std::string& fontDir) {
    std::string glyphFont = fontDir + "/DejaVuSans.ttf";
    if (!std::filesystem::exists(glyphFont)) return "missing font " + glyphFont;
    makePieces(out, glyphFont);
    makeBoards(out);
    makeInterface(out, fontDir);
    makeCards(out, fontDir);
    makeSounds(out);
    return "";
}

}  // namespace tarvenon::assetgen

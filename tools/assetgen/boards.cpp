#include <algorithm>
#include <cmath>

#include "art.h"

namespace tarvenon::assetgen {

namespace {

// Colour of a wooden square at (x, y) inside it; each square is its own piece of wood.
Rgba woodSquare(float x, float y, float side, bool dark, uint32_t seed) {
    Rgba base = dark ? rgb(0.70f, 0.50f, 0.34f) : rgb(0.94f, 0.86f, 0.71f);
    float ox = hashNoise(int(seed), 1, 77) * 500, oy = hashNoise(int(seed), 2, 77) * 500;
    float u = (x + ox) / side, v = (y + oy) / side;
    // Long streaks along the grain, bent a little by a slower field.
    float warp = fbm(u * 0.6f, v * 2.0f, seed, 3);
    float streak = 0.5f + 0.5f * std::sin((v * 9.f + warp * 7.f) * 3.14159f);
    float fine = fbm(u * 3.f, v * 40.f, seed + 17, 3);
    float k = 0.95f + 0.05f * streak + 0.05f * (fine - 0.5f);
    Rgba c = scaled(base, k);
    // A soft bevel: light along the top and left edges, shade along the bottom and right.
    float fx = x / side, fy = y / side;
    float edge = 1.5f / side;
    if (fx < edge || fy < edge) c = scaled(c, 1.04f);
    if (fx > 1 - edge || fy > 1 - edge) c = scaled(c, 0.92f);
    return c;
}

Image board(int squares, int side, bool cornersCut) {
    int n = squares * side;
    Image img(n, n);
    img.fill([&](float x, float y) {
        int cx = std::min(squares - 1, int(x / side)), cy = std::min(squares - 1, int(y / side));
        if (cornersCut) {
            bool edgeX = cx < 3 || cx >= squares - 3, edgeY = cy < 3 || cy >= squares - 3;
            if (edgeX && edgeY) return Rgba{0, 0, 0, 0};
        }
        // Square (1, 1) at the top left is light, as on a real board.
        bool dark = (cx + cy) % 2 == 1;
        uint32_t seed = uint32_t(cy * 31 + cx + 1);
        Rgba c = woodSquare(x - cx * side, y - cy * side, float(side), dark, seed);
        // A faint darkening towards the rim keeps the eye on the middle of the board.
        float dx = (x / n - 0.5f) * 2, dy = (y / n - 0.5f) * 2;
        return scaled(c, 1.0f - 0.06f * std::pow(std::max(std::abs(dx), std::abs(dy)), 4.f));
    });
    return img;
}

}  // namespace

Image boardPatch(int cols, int rows, int side, bool firstDark) {
    Image img(cols * side, rows * side);
    img.fill([&](float x, float y) {
        int cx = std::min(cols - 1, int(x / side)), cy = std::min(rows - 1, int(y / side));
        bool dark = ((cx + cy) % 2 == 1) != firstDark;
        return woodSquare(x - cx * side, y - cy * side, float(side), dark,
                          uint32_t(cy * 17 + cx + 5));
    });
    return img;
}

void makeBoards(AssetWriter& out) {
    out.png("images/chessboards/default/chessboard.png", board(8, 96, false));
    out.png("images/chessboards/default/chessboard2.png", board(14, 64, true));
}

}  // namespace tarvenon::assetgen

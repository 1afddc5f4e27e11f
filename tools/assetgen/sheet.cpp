/*
 * Draws a contact sheet: takes the image names from a manifest, lays them out ten to a row on a
 * checkerboard and saves the result as one PNG.
 */
#include "sheet.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tarvenon::assetgen {

bool makeContactSheet(const std::string& assetDir, const std::string& sheetPath) {
    std::ifstream f(assetDir + "/manifest.json");
    // Parsing without exceptions gives a discarded value for a missing file as well as for
    // malformed text, so one test covers both.
    nlohmann::json doc = nlohmann::json::parse(f, nullptr, false);
    if (doc.is_discarded() || !doc.contains("files")) {
        std::fprintf(stderr, "assetgen: no readable manifest in %s\n", assetDir.c_str());
        return false;
    }
    std::vector<std::string> names;
    for (const auto& e : doc["files"])
        if (e.value("type", "") == "image") names.push_back(e.value("name", ""));
    constexpr int cell = 160, cols = 10;
    // Rounds up: 23 names need (23 + 9) / 10 = 3 rows.
    int rows = static_cast<int>((names.size() + cols - 1) / cols);
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cols * cell, std::max(1, rows) * cell,
                                                        32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) return false;
    for (int i = 0; i < cols * rows; ++i) {
        SDL_Rect r{(i % cols) * cell, (i / cols) * cell, cell, cell};
        bool dark = ((i % cols) + (i / cols)) % 2;
        SDL_FillRect(sheet, &r,
                     dark ? SDL_MapRGB(sheet->format, 70, 90, 80)
                          : SDL_MapRGB(sheet->format, 150, 160, 170));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SDL_Surface* img = IMG_Load((assetDir + "/" + names[i]).c_str());
        // The cell follows from i, so an image that fails to load leaves its cell empty and moves
        // no other.
        if (!img) continue;
        // One factor for both sides keeps the proportions. A 304x76 image gets min(0.5, 2) = 0.5,
        // so 152x38 at offset (4, 61) in its cell.
        float k = std::min(float(cell - 8) / img->w, float(cell - 8) / img->h);
        int w = std::max(1, int(img->w * k)), h = std::max(1, int(img->h * k));
        SDL_Rect dst{int(i % cols) * cell + (cell - w) / 2, int(i / cols) * cell + (cell - h) / 2,
                     w, h};
        SDL_SetSurfaceBlendMode(img, SDL_BLENDMODE_BLEND);
        SDL_BlitScaled(img, nullptr, sheet, &dst);
        SDL_FreeSurface(img);
    }
    bool ok = IMG_SavePNG(sheet, sheetPath.c_str()) == 0;
    SDL_FreeSurface(sheet);
    return ok;
}

}  // namespace tarvenon::assetgen

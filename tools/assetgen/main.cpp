// tarvenon-assetgen OUTDIR [GLYPHFONTDIR]: draws every picture and synthesises every sound
// of the game into OUTDIR and lists them in OUTDIR/manifest.json.
// tarvenon-assetgen --sheet OUTDIR SHEET.png: lays every image of OUTDIR's manifest out on
// one contact sheet, for looking at the art.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>
#include <string>

#include "art.h"
#include "output.h"
#include "sheet.h"

int main(int argc, char** argv) {
    using namespace tarvenon::assetgen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [GLYPHFONTDIR] | --sheet OUTDIR SHEET.png\n",
                     argv[0]);
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "assetgen: TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int rc = 0;
    if (std::string(argv[1]) == "--sheet") {
        if (argc < 4) {
            std::fprintf(stderr, "usage: %s --sheet OUTDIR SHEET.png\n", argv[0]);
            rc = 2;
        } else if (!makeContactSheet(argv[2], argv[3])) {
            rc = 1;
        }
    } else {
        std::string fonts = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
        AssetWriter out(argv[1]);
        std::string problem = makeAll(out, fonts);
        if (!problem.empty()) {
            std::fprintf(stderr, "assetgen: %s\n", problem.c_str());
            rc = 1;
        } else if (!out.finish()) {
            for (const auto& e : out.errors()) std::fprintf(stderr, "assetgen: %s\n", e.c_str());
            rc = 1;
        }
    }
    IMG_Quit();
    TTF_Quit();
    return rc;
}

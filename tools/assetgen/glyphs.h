#pragma once
// Glyph masks from TrueType fonts through SDL2_ttf.

#include <memory>
#include <string>

#include "raster.h"

struct _TTF_Font;

namespace tarvenon::assetgen {

class Font {
  public:
    // An unusable font reports ok() == false; its masks are empty.
    Font(const std::string& path, int pointSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return font_ != nullptr; }
    // The glyph's coverage, cropped to its ink.
    Mask glyph(char32_t ch) const;
    // A line of text's coverage, cropped to its ink.
    Mask text(const std::string& utf8) const;

  private:
    _TTF_Font* font_ = nullptr;
};

// Bounding box of the pixels above the threshold.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
Box inkBox(const Mask& m, float threshold = 0.02f);
Mask crop(const Mask& m, Box b);
// Copies `src` into a w x h mask with its top-left corner at (x, y).
Mask placed(const Mask& src, int w, int h, int x, int y);
// Resamples a mask to a new size (bilinear, for modest changes of scale).
Mask resized(const Mask& m, int w, int h);

}  // namespace tarvenon::assetgen

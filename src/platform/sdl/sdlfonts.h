#pragma once
// Fonts through SDL_ttf: font files resolved under the asset folder (falling back to the
// system's copies of the same faces), opened once per pixel size, and text measured in
// content units.

#include <SDL_ttf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tarvenon::platform::sdl {

class FontCache {
  public:
    using Log = std::function<void(const std::string&)>;

    FontCache(std::filesystem::path assets, Log log);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font file for a font name ("" or an unknown name: the body font); nullptr when no
    // font can be opened at all.
    TTF_Font* font(const std::string& name, int pixelSize);
    // The font for one line of text: the named font, or a wide-coverage face when the named
    // one lacks a character of the line that the other has (names, symbols).
    TTF_Font* fontFor(const std::string& name, int pixelSize, std::string_view text);

    // Pixel size used to draw `size` content units at `scale` pixels per unit.
    static int pixelSize(double size, double scale);

    // Width of one line and the line height, in content units, for `size` at `scale`.
    double measure(const std::string& name, double size, std::string_view text, double scale);
    double lineHeight(const std::string& name, double size, double scale);

  private:
    std::filesystem::path resolve(const std::string& name);

    std::filesystem::path assets_;
    Log log_;
    std::map<std::string, std::filesystem::path> resolved_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> warned_;
};

}  // namespace tarvenon::platform::sdl

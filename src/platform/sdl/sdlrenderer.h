#pragma once
// Draws the display list with an SDL_Renderer: every shape becomes triangles
// (SDL_RenderGeometry), so rotation, non-uniform scale, tint and alpha work for shapes,
// images and text alike. Textures of image files and of rendered text lines are cached.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"
#include "platform/node.h"
#include "platform/sdl/tessellate.h"

namespace tarvenon::platform::sdl {

class FontCache;

class StageRenderer {
  public:
    using Log = std::function<void(const std::string&)>;

    StageRenderer(SDL_Renderer* renderer, FontCache& fonts, std::filesystem::path assets, Log log);
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    // Clears the target and draws the tree under `root`; `view` maps content units to pixels.
    void draw(const detail::Node& root, const Affine& view);

    // Pixel size of an image file (loads and keeps its texture); nullopt when missing.
    std::optional<Size> imageSize(const std::string& file);

    // Rendered-text textures currently cached (for tests of the cache).
    size_t cachedTextCount() const { return text_.size(); }

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;  // nullptr: the file is missing
        int width = 0;
        int height = 0;
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };

    const Texture& texture(const std::string& file);
    const TextEntry* textTexture(const std::string& font, int px, const std::string& line);
    void evictText();

    void drawNode(const detail::Node& n, const Affine& parent, double parentAlpha);
    void drawShape(const detail::Node& n, const Affine& m, double alpha);
    void drawImage(const detail::Node& n, const Affine& m, double alpha);
    void drawText(const detail::Node& n, const Affine& m, double alpha);
    void drawLine(const detail::Node& n, const Affine& m, double alpha);
    // Fills an outline with a paint (colour, image, sheet frame) and its effect.
    void fillPaint(const detail::Node& n, const Contour& local, const Bounds& box, const Affine& m,
                   double alpha, bool aa);

    // Batching: consecutive geometry with the same texture goes out in one call.
    Mesh& batch(SDL_Texture* texture);
    void flush();
    void pushClip(const SDL_Rect& r);
    void popClip();

    SDL_Renderer* renderer_;
    FontCache& fonts_;
    std::filesystem::path assets_;
    Log log_;
    std::unordered_map<std::string, Texture> textures_;
    std::unordered_map<std::string, TextEntry> text_;
    std::uint64_t frame_ = 0;
    std::set<std::string> warned_;

    void keepUvInside(UvMap& uv, SDL_Texture* tex, const std::vector<Point>& local,
                      const Affine& m) const;

    Mesh mesh_;
    SDL_Texture* meshTexture_ = nullptr;
    std::vector<SDL_Vertex> scratch_;
    std::vector<SDL_Rect> clips_;
    int targetW_ = 0, targetH_ = 0;
};

}  // namespace tarvenon::platform::sdl

/*
 * Walks a node tree depth first, carrying the combined transform and alpha down, and turns visible
 * nodes into triangles in pixel coordinates. The triangles gather in one mesh that goes to SDL
 * when the texture or the clip changes and at the end of the frame, so paint order is kept. Image
 * textures stay until destruction, while text textures are dropped after a long spell without use.
 * The SDL renderer and the font cache are borrowed and must outlive this object. Presenting the
 * finished frame is left to the caller.
 */
#include "platform/sdl/sdlrenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/effects.h"
#include "platform/sdl/sdlfonts.h"

namespace tarvenon::platform::sdl {

using detail::Node;

namespace {

constexpr Color kMissing{1, 0, 1, 1};           // magenta stands in for a missing image
// The sweep runs every 60 frames, so an unused entry lasts between 301 and 360 frames.
constexpr std::uint64_t kTextKeepFrames = 300;  // unused text textures live this long

Color withAlpha(Color c, double alpha) {
    c.a = static_cast<float>(std::clamp(c.a * alpha, 0.0, 1.0));
    return c;
}

// Fill strength of the vignette at a distance d from the middle (texture space).
double vignetteFactor(const void* ctx, double d) {
    // ctx points at the (inner, outer) pair that fillPaint() builds, so the order of the two
    // values has to match there.
    const auto* p = static_cast<const std::pair<double, double>*>(ctx);
    double inner = p->first, outer = p->second;
    // Equal radii would divide by zero below, so they give a hard edge instead.
    if (inner == outer) return d <= inner ? 1 : 0;
    // t is 1 at the inner radius and 0 at the outer. With 0.25 and 0.5, a distance of 0.4375 gives
    // t = 0.25 and a strength of 0.0625 * 2.5 = 0.156.
    double t = std::clamp((d - outer) / (inner - outer), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double param(const Paint& p, const char* name, double fallback) {
    auto it = p.effectParams.find(name);
    return it == p.effectParams.end() ? fallback : it->second;
}

SDL_Color toSdl(Color c) {
    // Clamping comes before the cast because a Uint8 would wrap: 1.1 * 255 rounds to 281 and would
    // end up as 25.
    auto u8 = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
}

}  // namespace

StageRenderer::StageRenderer(SDL_Renderer* renderer, FontCache& fonts, std::filesystem::path assets,
                             Log log)
    : renderer_(renderer), fonts_(fonts), assets_(std::move(assets)), log_(std::move(log)) {}

StageRenderer::~StageRenderer() {
    // SDL_DestroyRenderer frees the textures of its renderer, so this has to run before it.
    for (auto& [name, t] : textures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [key, t] : text_)
        if (t.texture) SDL_DestroyTexture(t.texture);
}

const StageRenderer::Texture& StageRenderer::texture(const std::string& file) {
    // A missing file is cached as an entry with a null texture, so it is looked for and logged
    // once.
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second;
    Texture t;
    std::filesystem::path path = assets_ / file;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (s) {
        t.texture = SDL_CreateTextureFromSurface(renderer_, s);
        t.width = s->w;
        t.height = s->h;
        SDL_FreeSurface(s);
        if (t.texture) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        }
    }
    if (!t.texture) log_("image " + file + " is missing (" + IMG_GetError() + ")");
    // The reference stays valid while further images load: unordered_map does not move its
    // elements, and no entry is erased before the destructor.
    return textures_.emplace(file, t).first->second;
}

std::optional<Size> StageRenderer::imageSize(const std::string& file) {
    const Texture& t = texture(file);
    if (!t.texture) return std::nullopt;
    return Size{static_cast<double>(t.width), static_cast<double>(t.height)};
}

const StageRenderer::TextEntry* StageRenderer::textTexture(const std::string& font, int px,
                                                           const std::string& line) {
    // The separators keep the fields apart: without them font "A" at 12 pixels and font "A1" at 2
    // pixels would run together.
    std::string key = font;
    key += '\x1f';
    key += std::to_string(px);
    key += '\x1f';
    key += line;
    auto it = text_.find(key);
    if (it != text_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = fonts_.fontFor(font, px, line);
    if (!f) return nullptr;
    // Rendered in white so that the vertex colour can tint it; one texture then serves a line in
    // every colour and alpha, which is why the key holds no colour.
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        // Failures are not cached, so the line is tried again at the next draw, but the message
        // appears once per font name.
        if (warned_.insert("text:" + font).second)
            log_(std::string("cannot render text: ") + TTF_GetError());
        return nullptr;
    }
    TextEntry e;
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    e.width = s->w;
    e.height = s->h;
    e.lastUsed = frame_;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    return &text_.emplace(std::move(key), e).first->second;
}

void StageRenderer::evictText() {
    for (auto it = text_.begin(); it != text_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = text_.erase(it);
        } else {
            ++it;
        }
    }
}

// A texture change sends off what has gathered, so callers must add to the returned mesh before
// they ask for another texture. A null texture means plain coloured triangles.
Mesh& StageRenderer::batch(SDL_Texture* t) {
    if (t != meshTexture_) {
        flush();
        meshTexture_ = t;
    }
    return mesh_;
}

void StageRenderer::keepUvInside(UvMap& uv, SDL_Texture* tex, const std::vector<Point>& local,
                                 const Affine& m) const {
    // Textures drawn turned or reaching off the target keep their coordinates a hair inside
    // the edges: at exactly 0 or 1 the software renderer can sample past their memory.
    bool onTarget = axisAligned(m);
    for (size_t k = 0; onTarget && k < local.size(); ++k) {
        Point p = m.apply(local[k]);
        onTarget = p.x >= 0 && p.y >= 0 && p.x <= targetW_ && p.y <= targetH_;
    }
    int tw = 0, th = 0;
    if (onTarget || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0)
        return;
    // A hundredth of a texel: for a texture 200 pixels wide the range becomes 0.00005 to 0.99995.
    const double du = 0.01 / tw, dv = 0.01 / th;
    uv.u0 = std::clamp(uv.u0, du, 1 - du);
    uv.u1 = std::clamp(uv.u1, du, 1 - du);
    uv.v0 = std::clamp(uv.v0, dv, 1 - dv);
    uv.v1 = std::clamp(uv.v1, dv, 1 - dv);
}

void StageRenderer::flush() {
    if (!mesh_.i.empty()) {
        // The software renderer reads past a texture's memory for textured triangles that
        // reach off the target: those are cut to the target first.
        const float w = static_cast<float>(targetW_), h = static_cast<float>(targetH_);
        const bool offTarget =
            meshTexture_ && std::any_of(mesh_.v.begin(), mesh_.v.end(), [w, h](const Vertex& v) {
                return v.x < 0 || v.y < 0 || v.x > w || v.y > h;
            });
        // Cutting may leave no triangles at all, hence the second check for indices before the
        // draw call.
        if (offTarget) mesh_ = clippedToRect(mesh_, 0, 0, w, h);
        scratch_.resize(mesh_.v.size());
        for (size_t k = 0; k < mesh_.v.size(); ++k) {
            const Vertex& v = mesh_.v[k];
            scratch_[k] = SDL_Vertex{{v.x, v.y}, toSdl(v.color), {v.u, v.v}};
        }
        if (!mesh_.i.empty())
            SDL_RenderGeometry(renderer_, meshTexture_, scratch_.data(),
                               static_cast<int>(scratch_.size()), mesh_.i.data(),
                               static_cast<int>(mesh_.i.size()));
    }
    // meshTexture_ is kept, so more geometry with the same texture carries on without another
    // flush.
    mesh_.clear();
}

void StageRenderer::pushClip(const SDL_Rect& r) {
    // SDL applies the clip in force when geometry is submitted, so triangles gathered before the
    // change must go out first.
    flush();
    clips_.push_back(r);
    SDL_RenderSetClipRect(renderer_, &clips_.back());
}

void StageRenderer::popClip() {
    flush();
    // Goes back to the enclosing clip, or to none when this was the outermost. Calls must pair
    // with pushClip().
    clips_.pop_back();
    SDL_RenderSetClipRect(renderer_, clips_.empty() ? nullptr : &clips_.back());
}

void StageRenderer::draw(const Node& root, const Affine& view) {
    ++frame_;
    // Read anew for each frame, since flush() and keepUvInside() compare against the size and a
    // window can be resized.
    SDL_GetRendererOutputSize(renderer_, &targetW_, &targetH_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    clips_.clear();
    drawNode(root, view, 1.0);
    flush();
    // Comes after the flush, since a waiting mesh may still use a texture that the sweep destroys.
    if (frame_ % 60 == 0) evictText();
}

void StageRenderer::drawNode(const Node& n, const Affine& parent, double parentAlpha) {
    if (!n.isVisible) return;
    // Alpha multiplies down the tree, 0.5 inside 0.5 giving 0.25, so a fully transparent parent
    // hides its whole subtree.
    double alpha = parentAlpha * n.alpha;
    if (alpha <= 0) return;
    Affine m = parent * localTransform(n);
    switch (n.kind) {
        case Kind::group:
            for (const auto& c : n.children) drawNode(*c, m, alpha);
            return;
        case Kind::container: {
            // The SDL clip is an upright rectangle, so a turned container clips its children to
            // the bounding box of its turned corners.
            Bounds b = ownBox(n);
            Contour box = transformed(rectContour(b.xMin, b.yMin, b.xMax, b.yMax), m);
            double x0 = box[0].x, x1 = x0, y0 = box[0].y, y1 = y0;
            for (const auto& p : box) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            SDL_Rect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
            // The width comes from the rounded edges: 10.4 to 20.6 becomes 10 to 21, 11 pixels
            // wide, and a neighbour starting at 20.6 meets it without a gap.
            r.w = static_cast<int>(std::lround(x1)) - r.x;
            r.h = static_cast<int>(std::lround(y1)) - r.y;
            if (!clips_.empty()) {
                SDL_Rect out;
                if (!SDL_IntersectRect(&clips_.back(), &r, &out)) return;
                r = out;
            }
            if (r.w <= 0 || r.h <= 0) return;
            pushClip(r);
            for (const auto& c : n.children) drawNode(*c, m, alpha);
            popClip();
            return;
        }
        case Kind::rect:
        case Kind::roundedRect:
        case Kind::circle:
        case Kind::polygon:
            drawShape(n, m, alpha);
            return;
        case Kind::line:
            drawLine(n, m, alpha);
            return;
        case Kind::text:
            drawText(n, m, alpha);
            return;
        case Kind::image:
            drawImage(n, m, alpha);
            return;
    }
}

void StageRenderer::fillPaint(const Node& n, const Contour& localIn, const Bounds& box,
                              const Affine& m, double alpha, bool aa) {
    const Paint& p = n.fill;
    if (p.type == Paint::Type::none) return;
    Contour local = localIn;
    double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
    // The ripple cuts the outline to a circle whose radius is half the smaller side times the
    // radius parameter: 0.5 on a 200 by 100 box gives 25 units. At zero nothing is drawn.
    if (p.effect == effects::kRippleMask) {
        double c = param(p, effects::kRippleRadius, 0);
        double rw = param(p, effects::kRippleWidth, w), rh = param(p, effects::kRippleHeight, h);
        double radius = 0.5 * c * std::min(rw, rh);
        if (radius <= 0) return;
        double cx = (box.xMin + box.xMax) / 2 - param(p, effects::kRippleX, 0);
        double cy = (box.yMin + box.yMax) / 2 - param(p, effects::kRippleY, 0);
        local = clipToCircle(local, cx, cy, radius, curveSegments(radius * meanScale(m)));
        aa = true;
        if (local.size() < 3) return;
    }

    SDL_Texture* tex = nullptr;
    // Mapped from the full box and not from the cut outline, so the picture stays put when the
    // ripple changes size.
    UvMap uv{box.xMin, box.yMin, w, h};
    Color color = withAlpha(p.color, alpha);
    if (p.type == Paint::Type::image || p.type == Paint::Type::sheetFrame) {
        const std::string& file = p.type == Paint::Type::image ? p.image
                                  : p.sheet                    ? p.sheet->file
                                                               : p.image;
        const Texture& t = texture(file);
        if (!t.texture) {
            // tex stays null here, so the outline is filled with plain magenta.
            color = withAlpha(kMissing, alpha);
        } else {
            tex = t.texture;
            if (p.type == Paint::Type::sheetFrame && p.sheet && p.sheet->frameWidth > 0 &&
                p.sheet->frameHeight > 0) {
                int cols = std::max(1, static_cast<int>(t.width / p.sheet->frameWidth));
                // Frames count from 1, left to right and then down. With frames 64 pixels wide on
                // a sheet of 256 there are 4 columns, so frame 6 has index 5, column 1, row 1, and
                // u runs from 0.25 to 0.5.
                int idx = std::max(0, p.frame - 1);
                double fx = (idx % cols) * p.sheet->frameWidth,
                       fy = static_cast<double>(idx / cols) * p.sheet->frameHeight;
                uv.u0 = fx / t.width;
                uv.v0 = fy / t.height;
                uv.u1 = (fx + p.sheet->frameWidth) / t.width;
                uv.v1 = (fy + p.sheet->frameHeight) / t.height;
            }
        }
    }
    if (tex) keepUvInside(uv, tex, local, m);
    Mesh& mesh = batch(tex);
    if (p.effect == effects::kVignetteMask) {
        std::pair<double, double> radii{param(p, effects::kInnerRadius, 0.25),
                                        param(p, effects::kOuterRadius, 0.5)};
        // Measures the vignette over the box, whichever sheet frame uv picks, so the radii are
        // fractions of the box and 0.5 reaches the middle of a side.
        UvMap norm{box.xMin, box.yMin, w, h};
        Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
        fillRadial(mesh, local, m, color, centre, norm, tex ? &uv : nullptr, vignetteFactor, &radii,
                   true);
        return;
    }
    fillContour(mesh, local, m, color, aa, tex ? &uv : nullptr);
}

void StageRenderer::drawShape(const Node& n, const Affine& m, double alpha) {
    double px = meanScale(m);
    Contour local;
    Bounds box;
    bool curved = false;
    switch (n.kind) {
        case Kind::rect:
            box = ownBox(n);
            local = rectContour(box.xMin, box.yMin, box.xMax, box.yMax);
            break;
        case Kind::roundedRect:
            box = ownBox(n);
            local = roundedRectContour(box.xMin, box.yMin, box.xMax, box.yMax, n.cornerRadius,
                                       curveSegments(n.cornerRadius * px));
            curved = n.cornerRadius > 0;
            break;
        case Kind::circle: {
            box = ownBox(n);
            double r = n.radius;
            local = ellipseContour((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, r, r,
                                   curveSegments(r * px));
            curved = true;
            break;
        }
        case Kind::polygon: {
            box = ownBox(n);
            // With the anchor at 0.5 the points stay as given; an anchor of 0 on a width of 100
            // moves them right by 50.
            double ox = (0.5 - n.anchorX) * n.width, oy = (0.5 - n.anchorY) * n.height;
            for (const auto& p : n.points) local.push_back({p.x + ox, p.y + oy});
            curved = true;  // slanted edges
            break;
        }
        default:
            return;
    }
    if (local.size() < 3) return;
    // An unturned plain rectangle goes without the fringe, which would add a soft pixel around it;
    // curves, slants and turned edges need it.
    bool aa = curved || !axisAligned(m);
    fillPaint(n, local, box, m, alpha, aa);
    // Stroked after the fill so that it lies on top. A fill with an effect gets no stroke, and the
    // stroke paint counts by its colour alone.
    if (n.strokeWidth > 0 && n.stroke.type != Paint::Type::none && n.fill.effect.empty()) {
        strokeContour(batch(nullptr), local, m, n.strokeWidth, withAlpha(n.stroke.color, alpha),
                      true);
    }
}

void StageRenderer::drawLine(const Node& n, const Affine& m, double alpha) {
    if (n.points.size() < 2 || n.strokeWidth <= 0 || n.stroke.type == Paint::Type::none) return;
    strokePolyline(batch(nullptr), n.points, m, n.strokeWidth, withAlpha(n.stroke.color, alpha),
                   true);
}

void StageRenderer::drawImage(const Node& n, const Affine& m, double alpha) {
    Bounds box = ownBox(n);
    Contour local = rectContour(box.xMin, box.yMin, box.xMax, box.yMax);
    // An image node draws as a fill of its own picture, tinted by its fill colour.
    Node view;
    // fillPaint() reads nothing of its node but the fill, so a temporary with just that set is
    // enough. Copying the whole fill keeps its effect, so ripples and vignettes work on pictures
    // too.
    view.fill = n.fill;
    view.fill.type = n.sheet ? Paint::Type::sheetFrame : Paint::Type::image;
    view.fill.image = n.image;
    view.fill.sheet = n.sheet;
    view.fill.frame = n.frame;
    if (n.fill.type == Paint::Type::none) view.fill.color = Color{};
    fillPaint(view, local, box, m, alpha, !axisAligned(m));
}

void StageRenderer::drawText(const Node& n, const Affine& m, double alpha) {
    if (n.fill.type == Paint::Type::none || n.fontSize <= 0) return;
    double ms = meanScale(m);
    if (ms <= 0) return;
    // The same rounding as in FontCache::measure(), so that the drawn width in content units
    // agrees with the measured one.
    int px = FontCache::pixelSize(n.fontSize, ms);
    double unitsPerPixel = n.fontSize / px;
    Bounds box = ownBox(n);
    Color color = withAlpha(n.fill.color, alpha);
    bool aa = !axisAligned(m);
    for (size_t i = 0; i < n.lines.size(); ++i) {
        // An empty line has nothing to render but keeps its height, because y0 is worked out from
        // the index i.
        if (n.lines[i].empty()) continue;
        const TextEntry* t = textTexture(n.font, px, n.lines[i]);
        if (!t) continue;
        double w = t->width * unitsPerPixel, h = t->height * unitsPerPixel;
        double y0 = box.yMin + static_cast<double>(i) * n.lineHeight;
        double x0 = box.xMin;
        if (n.align == TextAlign::center) x0 += (n.width - w) / 2;
        if (n.align == TextAlign::right) x0 += n.width - w;
        if (!aa) {
            // Keep glyphs on whole pixels when nothing turns the text.
            Point p = m.apply({x0, y0});
            // The rounding shift is in pixels and x0 in content units, hence the division: at p.x
            // = 10.3 and a scale of 2, x0 moves by -0.15.
            x0 += (std::round(p.x) - p.x) / m.a;
            y0 += (std::round(p.y) - p.y) / m.d;
        }
        // Built after the snapping, so that the texture and its quad move together.
        UvMap uv{x0, y0, w, h};
        Contour quad = rectContour(x0, y0, x0 + w, y0 + h);
        keepUvInside(uv, t->texture, quad, m);
        fillContour(batch(t->texture), quad, m, color, aa, &uv);
    }
}

}  // namespace tarvenon::platform::sdl

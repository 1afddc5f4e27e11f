#pragma once
// A started app in an SDL window of a phone's or a tablet's size (optionally resized once),
// and what the layout tests look for on its screen: texts off the screen or off their
// buttons, texts on other texts, texts and button faces covered by a picture or by another
// button, faces on top of each other, and controls outside the screen or jammed against one
// side of it. "The screen" is what the window shows, read from the backend, not the app's
// own metrics.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/node.h"
#include "sdlappfixture.h"

namespace tarvenon::testing {

using platform::Bounds;
using platform::DisplayObject;

constexpr double kSlack = 0.5;

// A window at launch, and the size it is resized to before or after the screen opens.
struct WindowSize {
    int width = 375, height = 667;
    int resizeWidth = 0, resizeHeight = 0;  // 0: not resized
    bool resizeAfterOpening = false;

    std::string name() const {
        std::string n = std::to_string(width) + "x" + std::to_string(height);
        if (resizeWidth)
            n += std::string(resizeAfterOpening ? "_then_" : "_before_") +
                 std::to_string(resizeWidth) + "x" + std::to_string(resizeHeight);
        return n;
    }
};

inline std::string describe(const Bounds& b) {
    std::ostringstream out;
    out << "[" << b.xMin << ", " << b.xMax << "] x [" << b.yMin << ", " << b.yMax << "]";
    return out.str();
}

// A text as the messages show it, on one line.
inline std::string quoted(std::string s) {
    for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 2))
        s.replace(at, 1, "\\n");
    return "\"" + s + "\"";
}

inline bool drawn(const DisplayObject& o) {
    return o.isShownOnStage() && o.contentAlpha() > 0.05;
}

inline bool blank(const std::string& s) {
    return s.find_first_not_of(" \n") == std::string::npos;
}

// Apart, or touching within the slack.
inline bool apart(const Bounds& a, const Bounds& b, double slack = 0) {
    return a.xMax <= b.xMin + slack || b.xMax <= a.xMin + slack || a.yMax <= b.yMin + slack ||
           b.yMax <= a.yMin + slack;
}

inline bool inside(const Bounds& in, const Bounds& out, double slack = kSlack) {
    return in.xMin >= out.xMin - slack && in.xMax <= out.xMax + slack &&
           in.yMin >= out.yMin - slack && in.yMax <= out.yMax + slack;
}

// The boxes of a text's lines that hold words: a label that begins with line breaks (a word
// under an icon) is only where its word is.
inline std::vector<Bounds> inkLines(DisplayObject t, platform::Display& display) {
    std::vector<Bounds> out;
    const platform::detail::Node* n = t.node();
    const std::vector<std::string> lines = t.textLines();
    if (!n || lines.empty() || n->width <= 0 || n->lineHeight <= 0) return out;
    const Bounds box = t.contentBounds();
    const double sx = (box.xMax - box.xMin) / n->width;
    const double lh = n->lineHeight * (box.yMax - box.yMin) /
                      (n->height > 0 ? n->height : n->lineHeight * lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (blank(lines[i])) continue;
        const double w = display.measureText(n->font, n->fontSize, lines[i]) * sx;
        double left = box.xMin;
        if (n->align == platform::TextAlign::center) left = (box.xMin + box.xMax - w) / 2;
        if (n->align == platform::TextAlign::right) left = box.xMax - w;
        const double top = box.yMin + lh * static_cast<double>(i);
        out.push_back({left, top, left + w, top + lh});
    }
    return out;
}

struct Phone {
    testing::SdlApp shot;
    App& app = *shot.app;
    platform::Platform& p = shot.p();
    WindowSize size;

    explicit Phone(WindowSize s) : shot("tarvenon-phone-", s.width, s.height), size(s) {
        app.analytics->hideOverlayTracked();
        if (s.resizeWidth && !s.resizeAfterOpening) resize();
    }

    void resize() {
        SDL_SetWindowSize(shot.backend->window(), size.resizeWidth, size.resizeHeight);
        p.frames(2);
    }

    // What the window shows, in content units.
    Bounds screen() const {
        const platform::ScreenInfo s = shot.backend->screen();
        const double mx = (s.actualContentWidth - s.contentWidth) / 2;
        const double my = (s.actualContentHeight - s.contentHeight) / 2;
        return {-mx, -my, s.contentWidth + mx, s.contentHeight + my};
    }

    // Every drawn text line, button face and picture, in drawing order.
    struct Item {
        enum Kind { text, face, picture, backing } kind;
        Bounds box;
        int order;
        int button;  // the button it belongs to (-1: none)
        std::string what;
    };
    std::vector<Item> items() {
        std::vector<Item> out;
        int order = 0, buttons = 0;
        collect(p.stage.root(), -1, order, buttons, out);
        return out;
    }

    std::vector<std::string> misfits();

    DisplayObject text(const std::string& s, DisplayObject root = {}) {
        if (!root) root = p.stage.root();
        if (root.kind() == platform::Kind::text && root.text() == s && drawn(root)) return root;
        for (int i = root.numChildren() - 1; i >= 0; --i)
            if (auto t = text(s, root.child(i))) return t;
        return {};
    }
    DisplayObject named(const std::string& n, DisplayObject root = {}) {
        if (!root) root = p.stage.root();
        if (root.name() == n && root.isShownOnStage()) return root;
        for (int i = root.numChildren() - 1; i >= 0; --i)
            if (auto t = named(n, root.child(i))) return t;
        return {};
    }
    template <typename S>
    S* scene(const char* name) {
        return dynamic_cast<S*>(p.composer.getScene(name));
    }
    void save(const std::string& name) { shot.capture(0, "sdl_phone_" + name + ".png"); }

  private:
    void collect(DisplayObject o, int button, int& order, int& buttons, std::vector<Item>& out) {
        if (!o.isShownOnStage()) return;
        // The drop shadows of the button look reach beyond the face on purpose.
        if (o.name() == "shadow1" || o.name() == "shadow2") return;
        if (platform::Button(o).face().isValid()) button = buttons++;
        // An opaque backdrop over the whole screen hides everything drawn before it.
        const bool opaque =
            (o.kind() == platform::Kind::rect || o.kind() == platform::Kind::roundedRect) &&
            o.contentAlpha() * o.fillColor().a >= 0.9;
        if (opaque && inside(screen(), o.contentBounds())) out.clear();
        if (opaque) out.push_back({Item::backing, o.contentBounds(), order, button, "a backing"});
        if (o.kind() == platform::Kind::text && drawn(o) && !blank(o.text())) {
            for (const Bounds& b : inkLines(o, p.display))
                out.push_back({Item::text, b, order, button, quoted(o.text())});
        }
        // A picture, or a shape filled with one (the selected piece's).
        const bool picture = o.kind() == platform::Kind::image ||
                             (o.node() && o.node()->fill.type == platform::Paint::Type::image);
        if (picture && o.contentAlpha() >= 0.5)
            out.push_back({Item::picture, o.contentBounds(), order, button,
                           "a picture" + (o.name().empty() ? "" : " (" + o.name() + ")")});
        platform::Button b(o);
        if (b.face().isValid() && drawn(b.face()))
            out.push_back({Item::face, b.face().contentBounds(), order, button,
                           "the face of " + quoted(b.label().empty() ? b.id() : b.label())});
        ++order;
        // A clipping container (the move ticker's strip) shows only what lies inside it.
        if (o.kind() == platform::Kind::container) return;
        for (int i = 0; i < o.numChildren(); ++i) collect(o.child(i), button, order, buttons, out);
    }
};

inline bool overlaps(const Bounds& a, const Bounds& b) {
    return !apart(a, b, kSlack);
}

inline std::vector<std::string> Phone::misfits() {
    std::vector<std::string> out;
    const Bounds s = screen();
    const std::vector<Item> all = items();
    std::vector<const Item*> faces;
    for (const Item& i : all)
        if (i.kind == Item::face) faces.push_back(&i);
    // A text above a face or a text that stands on its own backing in between (a toast, a
    // panel).
    auto onBacking = [&](const Item& text, const Item& below) {
        for (const Item& b : all)
            if (b.kind == Item::backing && below.order < b.order && b.order < text.order &&
                inside(text.box, b.box))
                return true;
        return false;
    };

    for (const Item& i : all) {
        if (i.kind == Item::backing) continue;
        // On the screen, or wholly off it (waiting to come in).
        if (i.kind != Item::picture && !apart(i.box, s) && !inside(i.box, s))
            out.push_back("off the screen: " + i.what + " " + describe(i.box));
        for (const Item& j : all) {
            if (&i == &j || j.kind == Item::backing || (i.button >= 0 && i.button == j.button) ||
                !overlaps(i.box, j.box))
                continue;
            if (i.kind == Item::text && j.kind == Item::face && !onBacking(i, j))
                out.push_back("on a button: " + i.what + " " + describe(i.box) + " on " + j.what +
                              " " + describe(j.box));
            if (i.kind != Item::picture && j.kind == Item::picture && j.order > i.order)
                out.push_back("under a picture: " + i.what + " " + describe(i.box) + " under " +
                              j.what + " " + describe(j.box));
            // Texts on each other, but for a text over its own shadow (the same words) and a
            // message on a backing of its own.
            if (i.kind == Item::text && j.kind == Item::text && i.order < j.order &&
                i.what != j.what && !onBacking(j, i))
                out.push_back("texts overlap: " + i.what + " " + describe(i.box) + " and " +
                              j.what + " " + describe(j.box));
            if (i.kind == Item::face && j.kind == Item::face && i.order < j.order)
                out.push_back("faces overlap: " + i.what + " " + describe(i.box) + " and " +
                              j.what + " " + describe(j.box));
        }
    }

    // Faces may touch only as tiles: side by side at one height (a bar, a row of a grid), or
    // one row on another of the same extent (a grid). A button set against another one
    // looks fused with it, and a tap on the seam may take the wrong one.
    auto sameRows = [](const Bounds& a, const Bounds& b) {
        return std::abs(a.yMin - b.yMin) <= kSlack && std::abs(a.yMax - b.yMax) <= kSlack;
    };
    auto rowOf = [&](const Bounds& b) {
        Bounds row = b;
        for (bool grew = true; grew;) {
            grew = false;
            for (const Item* g : faces) {
                if (!sameRows(g->box, b) || apart(g->box, row, -kSlack)) continue;
                if (g->box.xMin < row.xMin - 1e-9 || g->box.xMax > row.xMax + 1e-9) {
                    row.xMin = std::min(row.xMin, g->box.xMin);
                    row.xMax = std::max(row.xMax, g->box.xMax);
                    grew = true;
                }
            }
        }
        return row;
    };
    for (const Item* f : faces) {
        for (const Item* g : faces) {
            if (f->order >= g->order || apart(f->box, g->box, -kSlack) || overlaps(f->box, g->box))
                continue;
            const Bounds &a = f->box, &b = g->box;
            const bool sideBySide = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) > kSlack;
            const bool stacked = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin) > kSlack;
            if (sideBySide && sameRows(a, b)) continue;
            if (stacked) {
                const Bounds ra = rowOf(a), rb = rowOf(b);
                if (std::abs(ra.xMin - rb.xMin) <= 1 && std::abs(ra.xMax - rb.xMax) <= 1) continue;
            }
            if (!sideBySide && !stacked) continue;  // corner to corner
            out.push_back("faces touch: " + f->what + " " + describe(a) + " and " + g->what + " " +
                          describe(b));
        }
    }

    // A control against a side edge is a corner or a bar: flush with the top or the bottom
    // edge as well, or one of a row that runs from edge to edge.
    auto reaches = [&](const Bounds& b, bool left) {
        return left ? b.xMin <= s.xMin + kSlack : b.xMax >= s.xMax - kSlack;
    };
    for (const Item* f : faces) {
        const Bounds& b = f->box;
        if (!inside(b, s) || (!reaches(b, true) && !reaches(b, false))) continue;
        if (b.yMin <= s.yMin + kSlack || b.yMax >= s.yMax - kSlack) continue;
        bool left = false, right = false;
        const double cy = (b.yMin + b.yMax) / 2;
        for (const Item* g : faces) {
            if (std::abs((g->box.yMin + g->box.yMax) / 2 - cy) > 1) continue;
            left = left || reaches(g->box, true);
            right = right || reaches(g->box, false);
        }
        if (!(left && right))
            out.push_back("against the side of the screen: " + f->what + " " + describe(b));
    }
    // The label stays on its own button's face.
    for (const Item& i : all) {
        if (i.kind != Item::text || i.button < 0) continue;
        for (const Item* f : faces)
            if (f->button == i.button &&
                (i.box.xMin < f->box.xMin - kSlack || i.box.xMax > f->box.xMax + kSlack))
                out.push_back("off its button: " + i.what + " " + describe(i.box) + " on " +
                              describe(f->box));
    }
    return out;
}

}  // namespace tarvenon::testing

/*
 * Turns a text node's string into lines and a box size. layoutText cuts the text at newlines and,
 * when the wrap width is positive, passes each paragraph to wrapParagraph, which appends to the
 * same line list. Sizes are worked out last, since they depend on the finished lines.
 */
#include "platform/textlayout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace tarvenon::platform {

namespace {

void wrapParagraph(std::string_view para, double wrapWidth, const TextStyle& style,
                   Backend& backend, std::vector<std::string>& lines) {
    std::string line;
    size_t i = 0;
    bool any = false;
    // The <= lets an empty paragraph through once, so a blank line still yields a line.
    while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        if (sp == std::string_view::npos) sp = para.size();
        std::string_view word = para.substr(i, sp - i);
        std::string candidate = any ? line + " " + std::string(word) : std::string(word);
        // The first word is never measured. At 10 per character and width 50, "aaaa bb c" becomes
        // "aaaa" and "bb c".
        if (any && backend.measureTextWidth(style, candidate) > wrapWidth) {
            lines.push_back(line);
            line = std::string(word);
        } else {
            line = candidate;
        }
        any = true;
        i = sp + 1;
    }
    lines.push_back(line);
}

}  // namespace

void layoutText(detail::Node& n, Backend& backend) {
    TextStyle style{n.font, n.fontSize};
    n.lineHeight = backend.lineHeight(style);
    n.lines.clear();
    size_t start = 0;
    std::string_view all = n.text;
    while (true) {
        size_t nl = all.find('\n', start);
        std::string_view para =
            all.substr(start, nl == std::string_view::npos ? all.size() - start : nl - start);
        if (n.wrapWidth <= 0) {
            n.lines.emplace_back(para);
        } else {
            wrapParagraph(para, n.wrapWidth, style, backend, n.lines);
        }
        // Tested after adding the paragraph, so "a\n" gives two lines, the second empty.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    double w = 0;
    for (auto& l : n.lines) w = std::max(w, backend.measureTextWidth(style, l));
    n.width = n.wrapWidth > 0 ? n.wrapWidth : w;
    double h = n.lineHeight * static_cast<double>(n.lines.size());
    n.height = n.boxHeight > 0 ? n.boxHeight : h;
}

}  // namespace tarvenon::platform

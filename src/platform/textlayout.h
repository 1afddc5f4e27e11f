#pragma once
// Text layout: a text node's lines, line height and box, from the backend's font metrics.

#include "platform/node.h"

namespace tarvenon::platform {

class Backend;

// Breaks the node's text at its explicit line breaks and, with a wrap width, wraps each
// paragraph greedily at spaces (a word wider than the box stands on its own line). The box
// is the wrap width (or the widest line) by the fixed height (or all lines).
void layoutText(detail::Node& n, Backend& backend);

}  // namespace tarvenon::platform

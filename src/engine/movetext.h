#pragma once
// Text of squares and moves: "e3", "e7e8q".

#include <optional>
#include <string>
#include <string_view>

#include "engine/types.h"

namespace tarvenon::engine {

std::string FormatSquare(int square);
// The engine square of a square text such as "e3"; nullopt when it is none.
std::optional<int> deFormatSquare(std::string_view text);
std::string FormatMove(Move move);

}  // namespace tarvenon::engine

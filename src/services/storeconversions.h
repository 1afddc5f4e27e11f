#pragma once
// What the store offers in exchange for a currency: per paying currency, rows of a cost and
// the rewards it buys, in the order the store panel lists them.

#include <string>
#include <utility>
#include <vector>

namespace tarvenon::services {

struct ConversionRow {
    long long cost = 0;
    std::vector<std::pair<std::string, long long>> rewards{};  // reward item -> amount
};

struct Conversions {
    std::string currency{};
    std::vector<ConversionRow> rows{};
};

inline const std::vector<Conversions>& storeconversions() {
    static const std::vector<Conversions> table = {
        {"crowns", {{7, {{"points", 375}}}, {3, {{"points", 179}}}, {1, {{"points", 57}}}}}};
    return table;
}

}  // namespace tarvenon::services

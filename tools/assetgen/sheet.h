#pragma once

#include <string>

namespace tarvenon::assetgen {

// Every image of the manifest in `assetDir`, scaled into cells on a two-tone backdrop.
bool makeContactSheet(const std::string& assetDir, const std::string& sheetPath);

}  // namespace tarvenon::assetgen

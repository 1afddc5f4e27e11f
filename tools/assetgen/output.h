#pragma once
// Writes the generated files under the asset folder and keeps the table of everything
// written, saved at the end as manifest.json.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "raster.h"

namespace tarvenon::assetgen {

class AssetWriter {
  public:
    explicit AssetWriter(std::string root);

    // An image sheet of `frames` equal frames side by side when frames > 1.
    void png(const std::string& name, const Image& img, int frames = 1);
    void jpg(const std::string& name, const Image& img, int quality = 90);
    // Mono 16-bit PCM; `requestedAs` is the name the game asks for (its ".mp3" name).
    void wav(const std::string& name, const std::vector<float>& samples, int rate,
             const std::string& requestedAs);

    // Writes manifest.json; false when it or any file before it failed.
    bool finish();
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    std::string pathFor(const std::string& name);

    std::string root_;
    nlohmann::json files_ = nlohmann::json::array();
    std::vector<std::string> errors_;
};

}  // namespace tarvenon::assetgen

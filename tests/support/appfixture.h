#pragma once
// A started App on the headless backend: the start-up sequence has run (with no service
// keys in its environment) and the first frames have passed. Documents can be kept in a
// folder of the test's own, so that a second App can start over the first one's files.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "platform/headless/headless.h"
#include "support/headlessapp.h"
#include "support/network.h"

namespace tarvenon::testing {

// A documents folder that outlives the Apps made on it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct AppFixture {
    explicit AppFixture(platform::HeadlessOptions options = {});

    // Runs startUp (no keys in the environment unless given) and `frames` frames.
    void start(int frames = 2, app::EnvLookup env = nullptr);
    // The server start() hands to start-up; a test with a server of its own sets it first.
    std::string server = kUnreachableServer;

    // A tap at content coordinates: began and ended one frame apart.
    void tap(double x, double y, long id = 1);
    // Taps the middle of an object as drawn.
    void tapObject(platform::DisplayObject obj, long id = 1);
    // True when some console line contains `text`.
    bool consoleHas(const std::string& text) const;
    int consoleCount(const std::string& text) const;

    // Analytics events and screens the platform's sink received, in order.
    std::vector<nlohmann::json> analyticsLines() const;

    std::unique_ptr<HeadlessApp> owned;
    App& app;
    platform::HeadlessBackend& hb;
    platform::Platform& p;
};

// The middle of an object as drawn, in content coordinates.
platform::Point centreOf(platform::DisplayObject obj);

// The first object of that name in the subtree (depth first), or an inert handle.
platform::DisplayObject findByName(platform::DisplayObject root, const std::string& name);
std::vector<platform::DisplayObject> findAllByName(platform::DisplayObject root,
                                                   const std::string& name);

}  // namespace tarvenon::testing

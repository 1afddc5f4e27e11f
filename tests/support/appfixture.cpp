/*
 * Runs a whole headless app inside a test: it starts the app with a controlled environment, feeds
 * it touches, and reads back what it drew, printed and logged. A test builds the fixture, sets
 * server if it needs one, calls start, and then advances frames. The search functions walk the
 * display tree to find the objects to tap or inspect.
 */
#include "appfixture.h"

#include <atomic>
#include <random>

namespace tarvenon::testing {

TempFolder::TempFolder() {
    // The counter keeps folders of one process apart, the random number those of test processes
    // running side by side.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("tarvenon-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

AppFixture::AppFixture(platform::HeadlessOptions options)
    : owned(std::make_unique<HeadlessApp>(options)),
      app(*owned),
      hb(app.platform->backendAs<platform::HeadlessBackend>()),
      p(*app.platform) {}

void AppFixture::start(int frames, app::EnvLookup env) {
    StartUpOptions o;
    // With no lookup given, every variable reads as unset, so the machine's own environment stays
    // out. The fixed seed keeps runs repeatable.
    o.env = env ? env : [](const char*) { return std::optional<std::string>(); };
    o.seed = 7;
    o.server = server;
    startUp(app, o);
    p.frames(frames);
}

void AppFixture::tap(double x, double y, long id) {
    hb.touchBegan(x, y, id);
    // A frame runs between press and release, so the app handles them in separate frames.
    p.frame();
    hb.touchEnded(x, y, id);
    p.frame();
}

platform::Point centreOf(platform::DisplayObject obj) {
    const platform::Bounds b = obj.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

void AppFixture::tapObject(platform::DisplayObject obj, long id) {
    const platform::Point c = centreOf(obj);
    tap(c.x, c.y, id);
}

// Parses one JSON value per line and gives an empty list if the file cannot be read. Empty lines
// are skipped and the last line needs no newline: "1\n\n2" gives two values. Malformed JSON
// throws.
std::vector<nlohmann::json> AppFixture::analyticsLines() const {
    std::vector<nlohmann::json> out;
    auto text = app.platform->files.readText(platform::Native::kAnalyticsFile);
    if (text.isError) return out;
    std::size_t start = 0;
    while (start < text.value->size()) {
        auto end = text.value->find('\n', start);
        if (end == std::string::npos) end = text.value->size();
        if (end > start)
            out.push_back(nlohmann::json::parse(text.value->substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

namespace {
// Visits an object before its children, the root included, so matches come in tree order and
// findByName returns the first of them.
void collect(platform::DisplayObject o, const std::string& name,
             std::vector<platform::DisplayObject>& out) {
    if (o.name() == name) out.push_back(o);
    for (int i = 0; i < o.numChildren(); ++i) collect(o.child(i), name, out);
}
}  // namespace

platform::DisplayObject findByName(platform::DisplayObject root, const std::string& name) {
    auto all = findAllByName(root, name);
    return all.empty() ? platform::DisplayObject() : all.front();
}

std::vector<platform::DisplayObject> findAllByName(platform::DisplayObject root,
                                                   const std::string& name) {
    std::vector<platform::DisplayObject> out;
    collect(root, name, out);
    return out;
}

bool AppFixture::consoleHas(const std::string& text) const {
    return consoleCount(text) > 0;
}

// Counts matching lines, not occurrences: a line holding the text twice adds one.
int AppFixture::consoleCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : app.platform->runtime.consoleLines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace tarvenon::testing

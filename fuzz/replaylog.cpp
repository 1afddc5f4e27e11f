// The replay-log reader: any text is either refused with a message, or read into a log that
// writes back to text reading as the same log. A log the viewer accepts is opened in the
// replay scene of a started App and drawn at several moments, forwards and backwards.

#include <cmath>
#include <cstdint>
#include <memory>

#include "app.h"
#include "game/logs.h"
#include "replay/logcheck.h"
#include "scenes/game.h"
#include "scenes/replay.h"
#include "support.h"
#include "ui/scenenames.h"

namespace {

using namespace tarvenon;
using fuzz::require;

testing::AppFixture& viewerApp() {
    static auto f = fuzz::startApp();
    return *f;
}

void view(const std::shared_ptr<game::ReplayLog>& log) {
    App& app = viewerApp().app;
    auto& composer = app.platform->composer;
    auto params = std::make_shared<platform::Params>();
    params->set(scenes::kLogKey, log);
    composer.gotoScene(ui::kReplayScene, {.params = params});
    app.platform->frames(2);
    auto* viewer = dynamic_cast<scenes::ReplayScene*>(composer.getScene(ui::kReplayScene));
    require(viewer != nullptr, "the replay scene did not open");
    require(viewer->errorMessage().empty(),
            "the viewer refused a log the check accepted: " + viewer->errorMessage());
    const double end = *log->endTime;
    for (double t : {0.0, 1.0, end / 3, end / 2, end - 0.5, end, end / 4, 0.0}) {
        viewer->setReplayTime(t);
        app.platform->frame();
        viewer->positionAt(viewer->replayTime());
    }
    viewer->rewind();
    app.platform->frames(3);
    viewer->fastForward();
    app.platform->frames(3);
    fuzz::goIdle(app);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = game::replayLogFromJsonText(fuzz::asText(data, size));
    if (read.isError) {
        require(!read.message.empty() && !read.log, "a refusal without a message");
        return 0;
    }
    require(read.log != nullptr, "an accepted log that is not there");
    const std::string text = game::replayLogToJsonText(*read.log);
    const auto again = game::replayLogFromJsonText(text);
    require(!again.isError, "a written log is refused: " + again.message + "\n" + text);
    require(game::sameContent(*read.log, *again.log),
            "a written log reads back otherwise: " + text);
    if (!replay::checkReplayLog(read.log.get())) view(read.log);
    return 0;
}

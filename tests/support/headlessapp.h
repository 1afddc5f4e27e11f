#pragma once
// An App on the headless backend, not started: what a test gets when it needs the App's
// members but not the start-up sequence (AppFixture runs that).

#include <memory>

#include "app/app.h"
#include "platform/headless/headless.h"

namespace tarvenon::testing {

struct HeadlessApp : App {
    explicit HeadlessApp(platform::HeadlessOptions options = {})
        : App(std::make_unique<platform::HeadlessBackend>(options)) {}
};

}  // namespace tarvenon::testing

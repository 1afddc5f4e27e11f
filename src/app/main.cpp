#include "app/app.h"
#include "platform/headless/headless.h"

int main(int, char**) {
    // The SDL backend takes the headless one's place once it exists.
    tarvenon::App app(std::make_unique<tarvenon::platform::HeadlessBackend>());
    (void)app;
    return 0;
}

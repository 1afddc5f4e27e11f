#include "app/analytics.h"

#include "app/app.h"

namespace tarvenon::app {

Analytics::Analytics(App& app) : app_(app) {}

}  // namespace tarvenon::app

/*
 * Checks a table of second counts around each unit boundary, then the step from zero to one whole
 * day ago.
 */
#include "ui/durations.h"

#include <gtest/gtest.h>

namespace tarvenon::ui {
namespace {

TEST(Durations, DispTime) {
    struct Case {
        long long seconds;
        bool full;
        const char* text;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit; the full form keeps leading zero units, so
    // 61 gives 0:00:01:01.
    for (const Case& c :
         {Case{0, false, "0 seconds"}, Case{1, false, "1 second"}, Case{59, false, "59 seconds"},
          Case{60, false, "01:00"}, Case{3599, false, "59:59"}, Case{3600, false, "01:00:00"},
          Case{86399, false, "23:59:59"}, Case{86400, false, "1:00:00:00"},
          Case{90061, false, "1:01:01:01"}, Case{61, true, "0:00:01:01"}})
        EXPECT_EQ(disp_time(c.seconds, c.full), c.text) << c.seconds;
    EXPECT_EQ(disp_days_ago(86399), 0);
    EXPECT_EQ(disp_days_ago(86400), 1);
}

}  // namespace
}  // namespace tarvenon::ui

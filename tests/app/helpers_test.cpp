/*
 * Checks the text made from a number of seconds, the count of whole days, and the choice of
 * service keys between environment and file. The time cases sit on both sides of the points where
 * the format gains a field. The key test works on one documents folder, whose file it writes,
 * breaks and then removes.
 */
#include "app/helpers.h"

#include <gtest/gtest.h>

#include "app/config.h"
#include "platform/headless/headless.h"

namespace tarvenon::app {
namespace {

TEST(Helpers, DispTime) {
    struct Case {
        long long seconds;
        bool full;
        const char* text;
    };
    // Below a minute the time is in words, singular for 1 only. Above that, fields appear as
    // needed and the days are not padded: 90061 is 86400 + 3600 + 60 + 1, so 1:01:01:01. With full
    // set, even 61 shows all four fields.
    for (const Case& c :
         {Case{0, false, "0 seconds"}, Case{1, false, "1 second"}, Case{59, false, "59 seconds"},
          Case{60, false, "01:00"}, Case{3599, false, "59:59"}, Case{3600, false, "01:00:00"},
          Case{86399, false, "23:59:59"}, Case{86400, false, "1:00:00:00"},
          Case{90061, false, "1:01:01:01"}, Case{61, true, "0:00:01:01"}})
        EXPECT_EQ(disp_time(c.seconds, c.full), c.text) << c.seconds;
    // Rounded down: one second short of a day still counts as 0.
    EXPECT_EQ(disp_days_ago(86399), 0);
    EXPECT_EQ(disp_days_ago(86400), 1);
}

TEST(ServiceKeys, EnvironmentWinsOverTheFileAndErrorsNeverCarryValues) {
    platform::HeadlessBackend backend;
    platform::Files files(backend.documentsFolder());
    const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
    ASSERT_FALSE(files.saveJson(kServiceKeysFile, {{"appKey", a}, {"secretKey", b}}).isError);
    auto none = [](const char*) { return std::optional<std::string>(); };
    auto fromFile = loadServiceKeys(files, none);
    ASSERT_FALSE(fromFile.isError);
    EXPECT_EQ(fromFile.value->appKey, a);
    // Answers for the secret key alone, so the application key still has to come from the file.
    auto env = [&](const char* n) {
        return std::string(n) == kSecretKeyVariable ? std::optional<std::string>(c) : std::nullopt;
    };
    auto mixed = loadServiceKeys(files, env);
    ASSERT_FALSE(mixed.isError);
    EXPECT_EQ(mixed.value->secretKey, c);

    const std::string upper(64, 'A');
    auto bad = loadServiceKeys(files, [&](const char* n) {
        return std::string(n) == kAppKeyVariable ? std::optional<std::string>(upper) : std::nullopt;
    });
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.message.find(upper), std::string::npos);

    ASSERT_FALSE(files.writeText(kServiceKeysFile, "{").isError);
    EXPECT_TRUE(loadServiceKeys(files, none).isError);
    ASSERT_FALSE(files.remove(kServiceKeysFile).isError);
    EXPECT_EQ(loadServiceKeys(files, none).message, "no application key configured");
}

}  // namespace
}  // namespace tarvenon::app

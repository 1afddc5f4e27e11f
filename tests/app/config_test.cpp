/*
 * Checks where the service keys come from: a variable of the environment beats the file, key by
 * key, and a bad value or file gives an error. The environment is passed in as a function, so the
 * test does not depend on the real one.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace tarvenon::app {
namespace {

TEST(ServiceKeys, EnvironmentWinsOverTheFileAndErrorsNeverCarryValues) {
    platform::HeadlessBackend backend;
    platform::Files files(backend.documentsFolder());
    const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
    ASSERT_FALSE(files.saveJson(kServiceKeysFile, {{"appKey", a}, {"secretKey", b}}).isError);
    auto none = [](const char*) { return std::optional<std::string>(); };
    auto fromFile = loadServiceKeys(files, none);
    ASSERT_FALSE(fromFile.isError);
    EXPECT_EQ(fromFile.value->appKey, a);
    auto env = [&](const char* n) {
        return std::string(n) == kSecretKeyVariable ? std::optional<std::string>(c) : std::nullopt;
    };
    auto mixed = loadServiceKeys(files, env);
    ASSERT_FALSE(mixed.isError);
    EXPECT_EQ(mixed.value->secretKey, c);

    // The length of 64 is right, so only the upper case can be the reason for the refusal.
    const std::string upper(64, 'A');
    auto bad = loadServiceKeys(files, [&](const char* n) {
        return std::string(n) == kAppKeyVariable ? std::optional<std::string>(upper) : std::nullopt;
    });
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.message.find(upper), std::string::npos);

    // Broken JSON is an error of its own; the check after the removal covers having no file.
    ASSERT_FALSE(files.writeText(kServiceKeysFile, "{").isError);
    EXPECT_TRUE(loadServiceKeys(files, none).isError);
    ASSERT_FALSE(files.remove(kServiceKeysFile).isError);
    EXPECT_EQ(loadServiceKeys(files, none).message, "no application key configured");
}

}  // namespace
}  // namespace tarvenon::app

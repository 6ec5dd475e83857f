// SPDX-License-Identifier: MIT
// A failure made deep down reaches the page with its kind and status, however many layers pass it on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "support/app_harness.h"

namespace corvella {
namespace {

using bridge::Json;
using testing::AppHarness;

// What the page receives for a call that fails, or why there is nothing to compare.
std::string failure_text(platform::FakePlatform::Answer& answer) {
  if (!answer->has_value()) return "no answer";
  if (answer->value().ok()) return "answered " + answer->value().value();
  return answer->value().error();
}

struct SentCase {
  const char* name;
  std::function<void(platform::FakePlatform&)> prepare;
  const char* command;
  Json args;
  const char* sent;
};

class FailureSentTest : public ::testing::TestWithParam<SentCase> {};

TEST_P(FailureSentTest, ReachesThePageWithItsKind) {
  const auto& c = GetParam();
  AppHarness harness(c.prepare);
  ASSERT_TRUE(harness.app->setup().ok());
  auto answer = harness.start(c.command, c.args);
  // Some rows answer from a worker.
  for (int i = 0; i < 2000 && !answer->has_value(); ++i) {
    harness.fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(failure_text(answer), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureSentTest,
    ::testing::Values(
        SentCase{"KeyringRead",
                 [](platform::FakePlatform& fake) {
                   fake.secret_failure =
                       Error{ErrorCode::internal, "the collection is locked", std::nullopt, false};
                 },
                 "credentials.get", Json::object(),
                 R"({"message":"the collection is locked","code":"internal"})"},
        SentCase{"KeyringWrite",
                 [](platform::FakePlatform& fake) {
                   fake.secret_failure =
                       Error{ErrorCode::internal, "the collection is locked", std::nullopt, false};
                 },
                 "credentials.set", Json{{"secret", "s"}},
                 R"({"message":"the collection is locked","code":"internal"})"},
        // The sign-in window's own words stand before the platform's, whose kind is kept.
        SentCase{"SignInWindowLoad",
                 [](platform::FakePlatform& fake) {
                   fake.navigate_failure = Error{ErrorCode::network, "load refused", std::nullopt, true};
                 },
                 "open_oauth_popup", Json{{"url", "https://members.example.test/auth-provider/login"}},
                 R"({"message":"Could not reset sign-in window: load refused","code":"network"})"},
        SentCase{"SiteData",
                 [](platform::FakePlatform& fake) {
                   fake.site_data_failure =
                       Error{ErrorCode::internal, "the network process went away", std::nullopt, false};
                 },
                 "window.clearSiteData", Json::object(),
                 R"({"message":"the network process went away","code":"internal"})"},
        SentCase{"TrayMenu",
                 [](platform::FakePlatform& fake) {
                   fake.tray_menu_failure =
                       Error{ErrorCode::internal, "cannot build the menu", std::nullopt, false};
                 },
                 "update_tray_menu", Json{{"watching", false}, {"sessionCount", 0}, {"signedIn", false}},
                 R"({"message":"cannot build the menu","code":"internal"})"},
        SentCase{
            "WrongArgument",
            {},
            "update_tray_menu",
            Json{{"watching", "yes"}},
            R"({"message":"invalid args `watching` for command `update_tray_menu`: expected a boolean or null","code":"invalid_argument"})"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvella

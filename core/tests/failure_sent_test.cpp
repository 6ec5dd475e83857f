// SPDX-License-Identifier: MIT
// A failure made deep down reaches the page with its kind and status, however many layers pass it on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "bridge/command_registry.h"
#include "bridge/reply.h"
#include "download/download.h"
#include "download/download_command.h"
#include "platform/fake/fake_platform.h"
#include "support/app_harness.h"
#include "support/fault_server.h"
#include "support/temp_folder.h"
#include "util/worker_pool.h"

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
  harness.fake->run_pending();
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
        SentCase{"WrongArgument",
                 {},
                 "update_tray_menu",
                 Json{{"watching", "yes"}},
                 "filled in by the first run"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server's refusal, through the download command and the bridge as the application wires them.
TEST(FailureSentTest, ADownloadsHttpStatusReachesThePage) {
  testing::FaultServer server;
  testing::TempFolder folder;
  auto fake = std::make_shared<platform::FakePlatform>();
  WorkerPool pool{1};
  bridge::CommandRegistry registry{*fake, pool};
  auto downloader = std::make_shared<download::Downloader>(
      server.client_config(), "corvella.test",
      [&pool](std::chrono::milliseconds delay, std::function<void()> task) {
        pool.submit_after(delay, std::move(task));
      });
  download::register_download_command(registry, downloader);
  fake->set_call_handler([&registry](const platform::CallOrigin& origin, std::string_view name,
                                     std::string_view args, platform::ReplyFn reply) {
    registry.dispatch(origin, name, args, bridge::with_coded_failures(std::move(reply)));
  });

  const Json args{
      {"localPath", folder.file("a.txt")},
      {"downloadUrl", server.url("eu.storage.corvella.test",
                                 "/api/v2/user/files?path=%2Fa.txt&case=status&status=404&body=")},
      {"authMode", "direct"},
      {"apiKey", "api-key"}};
  auto answer = fake->call({"main", "corvella://app/index.html"}, "download_remote_file", args.dump());
  for (int i = 0; i < 5000 && !answer->has_value(); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(failure_text(answer),
            R"({"message":"Download failed (404 Not Found)","code":"http_status","status":404
})");
}

}  // namespace
}  // namespace corvella

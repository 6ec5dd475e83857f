// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"

namespace corvella {
namespace {

using platform::FakePlatform;

TEST(ApplicationTest, SetupOptsOutOfAppNapThenCreatesTheMainWindowOnlyAndTheStates) {
  auto fake = std::make_shared<FakePlatform>();
  Application app(AppIdentity{}, fake, {});
  ASSERT_TRUE(app.setup().ok());

  ASSERT_EQ(fake->processes_run.size(), 1U);
  EXPECT_EQ(fake->processes_run[0].program, "defaults");
  EXPECT_EQ(fake->processes_run[0].args, (std::vector<std::string>{"write", "com.corvella.autodownload",
                                                                   "NSAppSleepDisabled", "-bool", "YES"}));

  // The sign-in window waits for the first sign-in (see the sign-in command tests).
  ASSERT_EQ(fake->windows_created.size(), 1U);
  const auto& main = fake->windows_created[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Corvella Auto-Downloader");
  EXPECT_EQ(main.size, (platform::Size{480, 540}));
  EXPECT_EQ(main.min_size, (platform::Size{320, 240}));
  EXPECT_FALSE(main.maximizable);
  EXPECT_TRUE(main.resizable && main.visible && main.focused && main.bridge);
  EXPECT_TRUE(main.hide_on_close);  // the close handler then keeps it hidden or ends the program
  EXPECT_EQ(main.background, (platform::Rgba{0, 0, 0, 0}));  // the theme's colour until the page draws
  EXPECT_EQ(main.start_url, "app:/index.html");
  EXPECT_TRUE(main.user_agent.empty());

  ASSERT_NE(app.state().heartbeat, nullptr);
  EXPECT_FALSE(app.state().heartbeat->running);
  EXPECT_EQ(app.state().heartbeat->generation, 0U);
  ASSERT_NE(app.state().tray, nullptr);
  EXPECT_EQ(app.state().tray->status, TrayStatus{});
}

TEST(ApplicationTest, TheAppNapToolsOutcomeNeverStopsTheStart) {
  for (auto outcome :
       {Result<int>(0), Result<int>(1), Result<int>(fail_text("Permission denied (os error 13)"))}) {
    auto fake = std::make_shared<FakePlatform>();
    fake->process_outcomes.emplace("defaults", outcome);
    Application app(AppIdentity{}, fake, {});
    EXPECT_TRUE(app.setup().ok());
    EXPECT_EQ(fake->windows_created.size(), 1U);
  }
}

TEST(ApplicationTest, AMainWindowThatCannotBeMadeEndsTheStartWithTheFatalMessage) {
  auto fake = std::make_shared<FakePlatform>();
  fake->failing_window = "main";
  Application app(AppIdentity{}, fake, {});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app.run(), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("fatal: Corvella Auto-Downloader could not be run"), std::string::npos) << said;
}

// The end of the loop: no beat waits on after run() has answered.
TEST(ApplicationTest, TheEndOfTheRunStopsTheHeartbeat) {
  auto fake = std::make_shared<FakePlatform>();
  Application app(AppIdentity{}, fake, {.workers = 2});
  const platform::CallOrigin page{"main", "corvella://app/index.html"};
  fake->post_to_main([&] {
    ASSERT_TRUE((*fake->call(page, "start_watch_heartbeat", "{}"))->ok());
    EXPECT_EQ(fake->timers_waiting(), 1U);
  });
  EXPECT_EQ(app.run(), 0);
  EXPECT_FALSE(app.state().heartbeat->running);
  EXPECT_EQ(fake->timers_waiting(), 0U);
}

TEST(ApplicationTest, ServesTheEmbeddedPageFromItsOwnOrigin) {
  auto fake = std::make_shared<FakePlatform>();
  Application app(AppIdentity{}, fake, {});
  const auto& serve = fake->resources();
  ASSERT_TRUE(serve);
  auto index = serve("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<title>fixture</title>"), std::string::npos);
  EXPECT_FALSE(serve("/../etc/passwd").has_value());
  EXPECT_FALSE(serve("/missing.js").has_value());
}

TEST(ApplicationTest, ApplicationInformationAnswersFromTheStaticConfiguration) {
  auto fake = std::make_shared<FakePlatform>();
  Application app(AppIdentity{}, fake, {});
  ASSERT_TRUE(app.setup().ok());
  const platform::CallOrigin page{"main", "corvella://app/index.html"};
  EXPECT_EQ((*fake->call(page, "app.getVersion", "{}"))->value(), "\"" + std::string(build::kVersion) + "\"");
  EXPECT_EQ((*fake->call(page, "app.getName", "{}"))->value(), "\"Corvella Auto-Downloader\"");
  EXPECT_EQ((*fake->call(page, "app.getIdentifier", "{}"))->value(), "\"com.corvella.autodownload\"");
}

}  // namespace
}  // namespace corvella

// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "support/temp_folder.h"

namespace corvella {
namespace {

using platform::FakePlatform;

// setup runs exactly one outside process: the defaults tool with these five arguments.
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
  EXPECT_EQ(main.size, (platform::Size{1020, 720}));
  EXPECT_FALSE(main.position.has_value());  // centred: there is no stored place
  EXPECT_EQ(main.min_size, (platform::Size{320, 240}));
  EXPECT_FALSE(main.maximizable);
  EXPECT_TRUE(main.resizable && main.visible && main.focused && main.bridge);
  EXPECT_TRUE(main.hide_on_close);  // the close handler then keeps it hidden or ends the program
  EXPECT_EQ(main.background, (platform::Rgba{0, 0, 0, 0}));  // the theme's colour until the page draws
  EXPECT_EQ(main.start_url, "app:/index.html");
  EXPECT_TRUE(main.user_agent.empty());

  // Both shared states exist after setup: the heartbeat, stopped at generation 0, and the tray
  // with its default status.
  ASSERT_NE(app.state().heartbeat, nullptr);
  EXPECT_FALSE(app.state().heartbeat->running);
  EXPECT_EQ(app.state().heartbeat->generation, 0U);
  ASSERT_NE(app.state().tray, nullptr);
  EXPECT_EQ(app.state().tray->status, TrayStatus{});
}

// The window opens where the page stored its place, so that it never jumps there after the start;
// a damaged place or store file opens it centred, and the damaged file stays for the page to report.
TEST(ApplicationTest, TheMainWindowOpensAtItsStoredPlace) {
  // Only the first file is accepted, and its negative y shows that a place may lie above or left
  // of the origin. Each of the others fails one way: a zero width, a fractional x, a height of
  // 99999, x as text, an array for the place, no place at all, and cut-off JSON. Each of these
  // opens at the default 1020 by 720 with no position.
  struct Case {
    const char* file;
    std::optional<WindowPlace> place;
  };
  const Case cases[] = {
      {R"({"windowPlace":{"x":30,"y":-40,"width":900,"height":650}})", WindowPlace{{30, -40}, {900, 650}}},
      {R"({"windowPlace":{"x":30,"y":40,"width":0,"height":650}})", std::nullopt},
      {R"({"windowPlace":{"x":30.5,"y":40,"width":900,"height":650}})", std::nullopt},
      {R"({"windowPlace":{"x":30,"y":40,"width":900,"height":99999}})", std::nullopt},
      {R"({"windowPlace":{"x":"30","y":40,"width":900,"height":650}})", std::nullopt},
      {R"({"windowPlace":[30,40,900,650]})", std::nullopt},
      {R"({"appSettings":{}})", std::nullopt},
      {R"({"windowPlace":)", std::nullopt},
  };
  for (const auto& [file, place] : cases) {
    // A fresh folder per case, so no file from an earlier case is read.
    testing::TempFolder folder;
    const std::string path = folder.path() + "/settings.json";
    {
      std::ofstream out(path);
      out << file;
    }
    auto fake = std::make_shared<FakePlatform>();
    fake->data_dir = folder.path();
    Application app(AppIdentity{}, fake, {});
    ASSERT_TRUE(app.setup().ok()) << file;
    ASSERT_EQ(fake->windows_created.size(), 1U);
    const auto& main = fake->windows_created[0];
    // A case without a place expects no position, which opens the window centred.
    EXPECT_EQ(main.position, place ? std::optional(place->position) : std::nullopt) << file;
    EXPECT_EQ(main.size, (place ? place->size : platform::Size{1020, 720})) << file;
    EXPECT_TRUE(std::filesystem::exists(path)) << file;  // read, never set aside or rewritten
  }
}

TEST(ApplicationTest, TheAppNapToolsOutcomeNeverStopsTheStart) {
  // A zero exit, a non-zero exit and a failure to run the tool each leave setup successful, with
  // the main window made.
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
  // The fake fails to make the window labelled main. run then answers 1 and writes the fatal line
  // to standard error, which is captured around the call.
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
  // The posted task runs once run() has started its loop. It starts the heartbeat through the
  // page's command and sees its one timer waiting.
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
  // There is no setup call: the resource server is in place once the Application is built. A path
  // climbing out with '..' and a file that is not there both get no answer.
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
  // Each answer is JSON text, so the version and the names come back in quotes.
  EXPECT_EQ((*fake->call(page, "app.getVersion", "{}"))->value(), "\"" + std::string(build::kVersion) + "\"");
  EXPECT_EQ((*fake->call(page, "app.getName", "{}"))->value(), "\"Corvella Auto-Downloader\"");
  EXPECT_EQ((*fake->call(page, "app.getIdentifier", "{}"))->value(), "\"com.corvella.autodownload\"");
}

}  // namespace
}  // namespace corvella

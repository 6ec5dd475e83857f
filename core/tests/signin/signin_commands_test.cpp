// SPDX-License-Identifier: MIT
// The three commands as the page calls them, through the application's own registry and workers.
#include <gtest/gtest.h>

#include <thread>

#include "support/app_harness.h"
#include "util/build_config.h"

namespace corvella {
namespace {

using bridge::Json;
using testing::AppHarness;

// Pumps the main thread, its clock moving on as it waits, until the answer arrives (bounded).
bool await_answer(AppHarness& app, const platform::FakePlatform::Answer& answer) {
  for (int i = 0; i < 5000 && !answer->has_value(); ++i) {
    app.fake->advance(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return answer->has_value();
}

TEST(SignInCommandsTest, BeforeTheWindowExistsFocusFailsAndHideIsNoError) {
  AppHarness app;
  EXPECT_EQ(app.call("focus_oauth_popup").error(), "Sign-in window is not ready.");
  auto hidden = app.call("hide_oauth_popup");
  ASSERT_TRUE(hidden.ok()) << hidden.error();
  EXPECT_EQ(hidden.value(), Json(nullptr));
}

TEST(SignInCommandsTest, TheFirstOpenMakesTheHiddenWindowAndLaterOnesReuseIt) {
  AppHarness app;
  ASSERT_TRUE(app.app->setup().ok());
  ASSERT_EQ(app.fake->windows_created.size(), 1U) << "no sign-in window before the first sign-in";
  EXPECT_FALSE(app.fake->has_window("oauth-signin"));

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto answer = app.start("open_oauth_popup", {{"url", "https://members.corvella.localhost:8445/a"}});
    ASSERT_TRUE(await_answer(app, answer));
    ASSERT_TRUE(answer->value().ok()) << answer->value().error();
  }
  ASSERT_EQ(app.fake->windows_created.size(), 2U);
  const auto& sign_in = app.fake->windows_created[1];
  EXPECT_EQ(sign_in.label, "oauth-signin");
  EXPECT_EQ(sign_in.title, "Sign in");
  EXPECT_EQ(sign_in.size, (platform::Size{520, 640}));
  EXPECT_EQ(sign_in.min_size, (platform::Size{400, 520}));
  EXPECT_FALSE(sign_in.visible);
  EXPECT_FALSE(sign_in.bridge);
  EXPECT_TRUE(sign_in.hide_on_close);
  EXPECT_TRUE(sign_in.address_line);  // the user sees which site asks for the password
  EXPECT_EQ(sign_in.start_url, "about:blank");
  EXPECT_NE(sign_in.user_agent.find("Version/18.0 Safari/605.1.15"), std::string::npos);
}

TEST(SignInCommandsTest, AWindowThatCannotBeMadeFailsTheOpenAndIsTriedAgainNextTime) {
  AppHarness app([](platform::FakePlatform& fake) { fake.failing_window = "oauth-signin"; });
  ASSERT_TRUE(app.app->setup().ok()) << "the start never waits for the sign-in window";
  const Json args = {{"url", "https://members.corvella.localhost:8445/a"}};
  auto refused = app.start("open_oauth_popup", args);
  ASSERT_TRUE(await_answer(app, refused));
  EXPECT_EQ(AppHarness::message_of(refused->value().error()),
            "Could not create sign-in window: cannot create window oauth-signin");
  EXPECT_TRUE(app.fake->navigations.empty());

  app.fake->failing_window.clear();
  auto opened = app.start("open_oauth_popup", args);
  ASSERT_TRUE(await_answer(app, opened));
  ASSERT_TRUE(opened->value().ok()) << opened->value().error();
  EXPECT_TRUE(app.fake->window_states.at("oauth-signin").visible);
}

TEST(SignInCommandsTest, OpenShowsTheAddressInTheHiddenWindowOffTheMainThread) {
  AppHarness app;
  ASSERT_TRUE(app.app->setup().ok());
  auto answer =
      app.start("open_oauth_popup", {{"url", "https://members.corvella.localhost:8445/auth-provider/login"}});
  ASSERT_TRUE(await_answer(app, answer));
  ASSERT_TRUE(answer->value().ok()) << answer->value().error();
  EXPECT_EQ(answer->value().value(), "null");
  ASSERT_EQ(app.fake->navigations.size(), 2U);
  EXPECT_EQ(app.fake->navigations[0].url, "about:blank");
  EXPECT_EQ(app.fake->navigations[1].label, "oauth-signin");
  EXPECT_EQ(app.fake->navigations[1].url, "https://members.corvella.localhost:8445/auth-provider/login");
  EXPECT_TRUE(app.fake->window_states.at("oauth-signin").visible);

  ASSERT_TRUE(app.call("hide_oauth_popup").ok());
  EXPECT_FALSE(app.fake->window_states.at("oauth-signin").visible);
  ASSERT_TRUE(app.call("focus_oauth_popup").ok());
  EXPECT_TRUE(app.fake->window_states.at("oauth-signin").visible);
}

TEST(SignInCommandsTest, OpenNamesAMissingOrWrongUrlArgument) {
  AppHarness app;
  ASSERT_TRUE(app.app->setup().ok());
  for (const Json& args : {Json::object(), Json{{"url", 7}}}) {
    auto answer = app.start("open_oauth_popup", args);
    ASSERT_TRUE(await_answer(app, answer));
    ASSERT_FALSE(answer->value().ok());
    EXPECT_NE(answer->value().error().find("url"), std::string::npos) << answer->value().error();
    EXPECT_NE(answer->value().error().find("open_oauth_popup"), std::string::npos) << answer->value().error();
  }
  auto relative = app.start("open_oauth_popup", {{"url", "auth-provider/login"}});
  ASSERT_TRUE(await_answer(app, relative));
  EXPECT_EQ(AppHarness::message_of(relative->value().error()),
            "Invalid sign-in URL: relative URL without a base");
  EXPECT_FALSE(app.fake->has_window("oauth-signin")) << "a refused address makes no window";
}

TEST(SignInCommandsTest, TheSignInWindowsPagesGetTheBridgeScriptAndNothingOfTheCore) {
  AppHarness app;
  ASSERT_TRUE(app.app->setup().ok());
  auto opened = app.start("open_oauth_popup", {{"url", "https://members.corvella.localhost:8445/a"}});
  ASSERT_TRUE(await_answer(app, opened));
  const auto& settings = app.fake->windows_created.at(1);
  ASSERT_EQ(settings.label, "oauth-signin");
  EXPECT_FALSE(settings.bridge);
  EXPECT_NE(settings.page_script.find("__corvellaOAuthBridgeInstalled"), std::string::npos);
  EXPECT_NE(settings.page_script.find("\"" + std::string(build::kMemberstackApiOrigin) + "\""),
            std::string::npos);
  EXPECT_TRUE(app.fake->windows_created.at(0).page_script.empty());
  // A page of the sign-in window cannot call the core, whatever it shows.
  auto refused = app.fake->call({"oauth-signin", "corvella://app/index.html"}, "hide_oauth_popup", "{}");
  ASSERT_TRUE(refused->has_value());
  EXPECT_FALSE(refused->value().ok());
}

}  // namespace
}  // namespace corvella

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "signin/signin_window_settings.h"
#include "support/app_harness.h"

namespace corvella {
namespace {

using bridge::Json;
using platform::MessageKind;
using platform::WindowEvent;
using testing::AppHarness;

// --- credentials -------------------------------------------------------------------------------

TEST(CredentialsServiceTest, SetGetAndDeleteTheOneItem) {
  AppHarness harness;
  // With nothing in the store, get answers JSON null rather than failing, and the same holds after
  // the delete below.
  EXPECT_EQ(*harness.call("credentials.get"), nullptr);
  // The session is passed as opaque text, escaped quote included, and the next checks compare it
  // byte for byte: what is stored and what get returns must be exactly this string, not a reparsed
  // or reformatted copy.
  const std::string session = R"({"accessToken":"t","expiresAt":1,"directApiKey":"k\"ey"})";
  EXPECT_EQ(*harness.call("credentials.set", {{"secret", session}}), nullptr);
  EXPECT_EQ(harness.fake->secret, session);
  EXPECT_EQ(*harness.call("credentials.get"), session);
  EXPECT_EQ(*harness.call("credentials.delete"), nullptr);
  EXPECT_EQ(*harness.call("credentials.get"), nullptr);
  // Deleting what is not there is no failure.
  EXPECT_EQ(*harness.call("credentials.delete"), nullptr);
}

// The store's item is changed behind the program's back only to tell which read answered.
TEST(CredentialsServiceTest, OnlyTheFirstReadTakesTheSessionReadAtStartAndNeverAfterAChange) {
  // The secret is seeded before setup, so setup reads "at start"; the store is then changed to
  // "later". The first get must answer the value read at start and the second must go to the
  // store, giving "at start" then "later".
  AppHarness first([](platform::FakePlatform& fake) { fake.secret = "at start"; });
  ASSERT_TRUE(first.app->setup().ok());
  first.fake->secret = "later";
  EXPECT_EQ(*first.call("credentials.get"), "at start");
  EXPECT_EQ(*first.call("credentials.get"), "later");

  // A set made before the first read must win over the start-time value: get answers "new", not
  // "at start".
  AppHarness written([](platform::FakePlatform& fake) { fake.secret = "at start"; });
  ASSERT_TRUE(written.app->setup().ok());
  EXPECT_EQ(*written.call("credentials.set", {{"secret", "new"}}), nullptr);
  EXPECT_EQ(*written.call("credentials.get"), "new");

  // A delete made before the first read must not bring the start-time value back: get answers
  // null.
  AppHarness removed([](platform::FakePlatform& fake) { fake.secret = "at start"; });
  ASSERT_TRUE(removed.app->setup().ok());
  EXPECT_EQ(*removed.call("credentials.delete"), nullptr);
  EXPECT_EQ(*removed.call("credentials.get"), nullptr);

  // A store that failed at start may have been unlocked since: the first read asks it again.
  AppHarness locked([](platform::FakePlatform& fake) { fake.secret_failure = plain_error("locked"); });
  // A store that fails at start must not make setup fail.
  ASSERT_TRUE(locked.app->setup().ok());
  // Clearing the failure and seeding a value stands for an unlock; get must then ask the store
  // rather than repeat the failure seen at start.
  locked.fake->secret_failure.reset();
  locked.fake->secret = "unlocked";
  EXPECT_EQ(*locked.call("credentials.get"), "unlocked");
}

TEST(CredentialsServiceTest, TheStoresErrorReachesThePageAndTheSecretNoLog) {
  AppHarness harness([](platform::FakePlatform& fake) {
    fake.secret_failure = plain_error("Cannot create an item in a locked collection");
  });
  ::testing::internal::CaptureStderr();
  // Every operation is given the secret argument, even get and delete, so that whichever one might
  // log its arguments would put the token on stderr.
  for (const char* operation : {"credentials.get", "credentials.set", "credentials.delete"}) {
    auto answer = harness.call(operation, {{"secret", "top-secret-token"}});
    ASSERT_FALSE(answer.ok()) << operation;
    // The store's own message reaches the caller unchanged, for each of the three operations.
    EXPECT_EQ(answer.error(), "Cannot create an item in a locked collection");
  }
  // The captured stderr must not hold the token, even though the failed set carried it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("top-secret-token"), std::string::npos);
}

TEST(CredentialsServiceTest, ASecretMustBeText) {
  AppHarness harness;
  // Three bad forms: no key, a number and an object. Each must be refused with an error that names
  // `secret` in backticks.
  for (const Json& bad : {Json::object(), Json{{"secret", 5}}, Json{{"secret", {{"token", "t"}}}}}) {
    auto answer = harness.call("credentials.set", bad);
    ASSERT_FALSE(answer.ok()) << bad;
    EXPECT_NE(answer.error().find("`secret`"), std::string::npos) << answer.error();
  }
  // No bad form may reach the store.
  EXPECT_FALSE(harness.fake->secret.has_value());
}

// --- notifications -----------------------------------------------------------------------------

TEST(NotificationServiceTest, PermissionIsAlwaysGrantedAndNotifyShowsTitleAndBody) {
  AppHarness harness;
  // Permission is reported as granted without asking the platform, and requestPermission answers
  // the string "granted".
  EXPECT_EQ(*harness.call("notification.isPermissionGranted"), true);
  EXPECT_EQ(*harness.call("notification.requestPermission"), "granted");
  EXPECT_EQ(*harness.call("notification.notify", {{"title", "File downloaded"}, {"body", "report.pdf"}}),
            nullptr);
  // The body is optional; the fake then records it as an empty string, as the last check shows.
  EXPECT_EQ(*harness.call("notification.notify", {{"title", "Only a title"}}), nullptr);
  ASSERT_EQ(harness.fake->notifications.size(), 2U);
  EXPECT_EQ(harness.fake->notifications[0].title, "File downloaded");
  EXPECT_EQ(harness.fake->notifications[0].body, "report.pdf");
  EXPECT_EQ(harness.fake->notifications[1].body, "");
}

TEST(NotificationServiceTest, NoNotificationDaemonIsOneLogLineNotAFailure) {
  AppHarness harness([](platform::FakePlatform& fake) {
    // The failure stands for a desktop with no notification service on the session bus.
    fake.notification_failure = plain_error("The name org.freedesktop.Notifications was not provided");
  });
  ::testing::internal::CaptureStderr();
  // Notify still answers null, so the page sees no failure.
  EXPECT_EQ(*harness.call("notification.notify", {{"title", "File downloaded"}, {"body", "a.txt"}}), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Exactly one line reaches stderr, counted by its newlines, and it carries the platform's
  // message.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("org.freedesktop.Notifications"), std::string::npos) << said;
}

TEST(NotificationServiceTest, ATitleIsRequired) {
  AppHarness harness;
  // Refused: a missing title, a numeric title and a boolean body. Each error names the operation,
  // and nothing is shown.
  for (const Json& bad : {Json{{"body", "b"}}, Json{{"title", 1}}, Json{{"title", "t"}, {"body", false}}}) {
    auto answer = harness.call("notification.notify", bad);
    ASSERT_FALSE(answer.ok()) << bad;
    EXPECT_NE(answer.error().find("notification.notify"), std::string::npos) << answer.error();
  }
  EXPECT_TRUE(harness.fake->notifications.empty());
}

// --- dialogs -----------------------------------------------------------------------------------

struct ChooserCase {
  // Arguments passed to dialog.open.
  Json args;
  // What the fake user picks; nullopt means the chooser was cancelled.
  std::optional<std::vector<std::string>> chosen;
  // The JSON the page is expected to receive.
  Json answer;
};

class OpenDialogTest : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(OpenDialogTest, AnswersWhenTheUserClosesTheChooser) {
  AppHarness harness;
  // start returns a pending answer instead of waiting, so the test can act as the user in between.
  auto answer = harness.start("dialog.open", GetParam().args);
  // The answer must stay empty until the chooser is closed.
  EXPECT_FALSE(answer->has_value()) << "answered before the user chose";
  harness.fake->answer_dialog(GetParam().chosen);
  // Queued work is run before the check, so the answer can be looked at only once it has been
  // delivered.
  harness.fake->run_pending();
  ASSERT_TRUE(answer->has_value() && answer->value().ok());
  EXPECT_EQ(Json::parse(answer->value().value()), GetParam().answer);
}

// Single directory gives its path as a string, e.g. "/home/me/in". A cancel gives null, and so
// does an empty pick. Multiple gives an array such as ["/a","/b"], and a cancelled multiple gives
// null, not [].
INSTANTIATE_TEST_SUITE_P(
    Table, OpenDialogTest,
    ::testing::Values(ChooserCase{{{"directory", true}, {"multiple", false}},
                                  std::vector<std::string>{"/home/me/in"},
                                  "/home/me/in"},
                      ChooserCase{{{"directory", true}, {"multiple", false}}, std::nullopt, nullptr},
                      ChooserCase{
                          {{"directory", false}, {"multiple", false}}, std::vector<std::string>{}, nullptr},
                      ChooserCase{{{"directory", false}, {"multiple", true}},
                                  std::vector<std::string>{"/a", "/b"},
                                  Json{"/a", "/b"}},
                      ChooserCase{{{"directory", false}, {"multiple", true}}, std::nullopt, nullptr}));

TEST(DialogServiceTest, TheChooserIsAskedForWhatThePageWants) {
  AppHarness harness;
  (void)harness.start("dialog.open", {{"title", "Choose the local folder"},
                                      {"directory", true},
                                      {"multiple", false},
                                      {"defaultPath", "/home/me"}});
  (void)harness.start("dialog.save", {{"defaultPath", "report.txt"}});
  (void)harness.start("dialog.message", {{"message", "Saved"}, {"kind", "warning"}, {"title", "Note"}});
  // The fake records one chooser per call, in call order, so index 0 is open, 1 is save and 2 is
  // message.
  ASSERT_EQ(harness.fake->dialogs.size(), 3U);
  const auto& open = harness.fake->dialogs[0].open;
  EXPECT_EQ(open.title, "Choose the local folder");
  EXPECT_TRUE(open.directory);
  EXPECT_FALSE(open.multiple);
  EXPECT_EQ(open.default_path, "/home/me");
  EXPECT_EQ(harness.fake->dialogs[1].kind, "save");
  EXPECT_EQ(harness.fake->dialogs[1].save.default_path, "report.txt");
  // A title left out stays absent rather than becoming an empty string.
  EXPECT_FALSE(harness.fake->dialogs[1].save.title.has_value());
  const auto& message = harness.fake->dialogs[2].message;
  EXPECT_EQ(message.message, "Saved");
  // The text "warning" is mapped to the enum value.
  EXPECT_EQ(message.kind, MessageKind::warning);
  EXPECT_EQ(message.title, "Note");
}

TEST(DialogServiceTest, SaveAndMessageAnswerWhenClosed) {
  AppHarness harness;
  auto saved = harness.start("dialog.save", Json::object());
  auto cancelled = harness.start("dialog.save", Json::object());
  auto message = harness.start("dialog.message", {{"message", "Something failed"}, {"kind", "error"}});
  // The fake answers choosers in the order they were opened. This answer goes to the first save,
  // the next nullopt to the second save, and the message stays open until the third answer.
  harness.fake->answer_dialog(std::vector<std::string>{"/home/me/out.txt"});
  harness.fake->answer_dialog(std::nullopt);
  EXPECT_FALSE(message->has_value());
  harness.fake->answer_dialog(std::nullopt);
  harness.fake->run_pending();
  // The save answer is JSON-encoded text, hence the quotes; a cancel and a closed message both
  // give the text null.
  EXPECT_EQ(saved->value().value(), "\"/home/me/out.txt\"");
  EXPECT_EQ(cancelled->value().value(), "null");
  EXPECT_EQ(message->value().value(), "null");
  EXPECT_EQ(harness.fake->dialogs[2].message.kind, MessageKind::error);
}

TEST(DialogServiceTest, BadArgumentsShowNothing) {
  AppHarness harness;
  // Refused: a message box with no message, an unknown kind "question", a non-boolean directory, a
  // numeric defaultPath and a boolean title.
  const std::vector<std::pair<const char*, Json>> calls = {
      {"dialog.message", Json{{"title", "no message"}}},
      {"dialog.message", Json{{"message", "m"}, {"kind", "question"}}},
      {"dialog.open", Json{{"directory", "yes"}}},
      {"dialog.open", Json{{"defaultPath", 7}}},
      {"dialog.save", Json{{"title", false}}},
  };
  for (const auto& [name, args] : calls) {
    auto answer = harness.call(name, args);
    ASSERT_FALSE(answer.ok()) << name << " " << args;
    // Each error names the operation that refused it.
    EXPECT_NE(answer.error().find(name), std::string::npos) << answer.error();
  }
  // A refused call must not open any chooser.
  EXPECT_TRUE(harness.fake->dialogs.empty());
}

TEST(DialogServiceTest, PresetAnswersExistOnlyUnderAutomationAndAnswerTheNextChooser) {
  AppHarness ordinary;
  // Outside automation, preset answers are refused outright.
  EXPECT_FALSE(ordinary.call("dialog.presetAnswer", {{"answer", "/tmp"}}).ok());

  AppHarness driven([](platform::FakePlatform& fake) { fake.automation = true; });
  // Presets queue up. The second, with no answer field, stands for a cancel.
  EXPECT_EQ(*driven.call("dialog.presetAnswer", {{"answer", "/tmp/chosen"}}), nullptr);
  EXPECT_EQ(*driven.call("dialog.presetAnswer", Json::object()), nullptr);
  // The open call takes the first preset and save takes the second, answering "/tmp/chosen" and
  // null without waiting.
  EXPECT_EQ(*driven.call("dialog.open", {{"directory", true}, {"multiple", false}}), "/tmp/chosen");
  EXPECT_EQ(*driven.call("dialog.save"), nullptr);
  // Preset answers show no chooser.
  EXPECT_TRUE(driven.fake->dialogs.empty());
  // With the presets used up, the chooser is shown again.
  (void)driven.start("dialog.open", {{"directory", true}, {"multiple", false}});
  EXPECT_EQ(driven.fake->dialogs.size(), 1U);
}

// --- windows -----------------------------------------------------------------------------------

TEST(WindowServiceTest, OperatesOnTheMainWindowInLogicalPixels) {
  AppHarness harness;
  // setup creates the main window that every call below acts on.
  ASSERT_TRUE(harness.app->setup().ok());
  // As the first sign-in would have made it.
  ASSERT_TRUE(harness.fake->create_window(signin::sign_in_window_settings()).ok());
  // The inner size is 1020 by 720 and the outer size is 30 taller, at 750.
  EXPECT_EQ(*harness.call("window.innerSize"), (Json{{"width", 1020}, {"height", 720}}));
  EXPECT_EQ(*harness.call("window.outerSize"), (Json{{"width", 1020}, {"height", 750}}));
  // setSize sets the inner size: after 640 by 700, innerSize reads back exactly that.
  EXPECT_EQ(*harness.call("window.setSize", {{"width", 640}, {"height", 700}}), nullptr);
  EXPECT_EQ(*harness.call("window.innerSize"), (Json{{"width", 640}, {"height", 700}}));

  // The maximized flag is set on the fake directly, so isMaximized reads the platform state
  // instead of keeping its own.
  harness.fake->window_states["main"].maximized = true;
  EXPECT_EQ(*harness.call("window.isMaximized"), true);
  EXPECT_EQ(*harness.call("window.unmaximize"), nullptr);
  EXPECT_EQ(*harness.call("window.isMaximized"), false);

  EXPECT_EQ(*harness.call("window.hide"), nullptr);
  EXPECT_FALSE(harness.fake->window_states["main"].visible);
  EXPECT_EQ(*harness.call("window.show"), nullptr);
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  EXPECT_EQ(*harness.call("window.setFocus"), nullptr);
  // Each setFocus call adds one request on the fake.
  EXPECT_EQ(harness.fake->window_states["main"].focus_requests, 1);
  // The work area is given as x, y, width and height. A negative or large x stands for another
  // screen, here one at x 1920.
  harness.fake->work_area = {1920, 32, 1366, 736};
  EXPECT_EQ(*harness.call("window.workArea"),
            (Json{{"x", 1920}, {"y", 32}, {"width", 1366}, {"height", 736}}));
  // The sign-in window is never touched.
  EXPECT_EQ(harness.fake->window_states["oauth-signin"].inner, (platform::Size{520, 640}));
}

TEST(WindowServiceTest, ClearingSiteDataAsksTheMainWindowsEngineAndPassesItsFailureOn) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  ASSERT_TRUE(harness.fake->create_window(signin::sign_in_window_settings()).ok());
  EXPECT_EQ(*harness.call("window.clearSiteData"), nullptr);
  // The clear is asked of the main window only, by label.
  EXPECT_EQ(harness.fake->site_data_clears, std::vector<std::string>{"main"});

  harness.fake->site_data_failure = plain_error("the network process went away");
  auto answer = harness.call("window.clearSiteData");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the network process went away");
  // The failed attempt is not recorded, so the list still holds only the first clear.
  EXPECT_EQ(harness.fake->site_data_clears.size(), 1U);
}

struct SizeCase {
  // Arguments passed to window.setSize.
  Json args;
  // The field, in backticks, that the error must name.
  const char* named;
};

class WindowSetSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WindowSetSizeTest, RefusesWhatNoWindowCanBeAndChangesNothing) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  auto answer = harness.call("window.setSize", GetParam().args);
  ASSERT_FALSE(answer.ok()) << GetParam().args;
  // The error must name both the bad field and the operation.
  EXPECT_NE(answer.error().find(GetParam().named), std::string::npos) << answer.error();
  EXPECT_NE(answer.error().find("window.setSize"), std::string::npos) << answer.error();
  // The main window keeps the 1020 by 720 size from setup.
  EXPECT_EQ(harness.fake->window_states["main"].inner, (platform::Size{1020, 720}));
}

// Refused: missing fields, zero, a negative value, a fraction and a string. 4294967836 is 2^32 +
// 540, which would become 540 if cut to 32 bits, so it must be refused whole. 32768 is too large
// as well.
INSTANTIATE_TEST_SUITE_P(Table, WindowSetSizeTest,
                         ::testing::Values(SizeCase{{{"height", 500}}, "`width`"},
                                           SizeCase{{{"width", 500}}, "`height`"},
                                           SizeCase{{{"width", 0}, {"height", 500}}, "`width`"},
                                           SizeCase{{{"width", -480}, {"height", 500}}, "`width`"},
                                           SizeCase{{{"width", 480.5}, {"height", 500}}, "`width`"},
                                           SizeCase{{{"width", 480}, {"height", 4294967836LL}}, "`height`"},
                                           SizeCase{{{"width", 32768}, {"height", 500}}, "`width`"},
                                           SizeCase{{{"width", "480"}, {"height", 500}}, "`width`"}));

TEST(WindowServiceTest, AClosedMainWindowIsAnErrorNotACrash) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // With the main window gone, each operation below must answer with an error instead of reaching
  // a window that no longer exists.
  harness.fake->close_window("main");
  for (const char* operation :
       {"window.innerSize", "window.outerSize", "window.position", "window.isMaximized", "window.workArea",
        "window.unmaximize", "window.show", "window.hide", "window.setFocus", "window.clearSiteData"}) {
    auto answer = harness.call(operation);
    ASSERT_FALSE(answer.ok()) << operation;
    // Every operation gives the same message naming the missing label.
    EXPECT_EQ(answer.error(), "no window labelled main");
  }
}

TEST(WindowServiceTest, FocusAndResizeOfTheMainWindowReachOnlyTheMainWindow) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // The fields after the kind are the focus flag, the size and the position, as the payloads below
  // show.
  harness.fake->fire_window_event("main", WindowEvent{WindowEvent::Kind::focus_changed, true, {}, {}});
  harness.fake->fire_window_event("main", WindowEvent{WindowEvent::Kind::resized, false, {600, 650}, {}});
  // Events from the sign-in window must not be forwarded.
  harness.fake->fire_window_event("oauth-signin",
                                  WindowEvent{WindowEvent::Kind::focus_changed, false, {}, {}});
  harness.fake->fire_window_event("oauth-signin", WindowEvent{WindowEvent::Kind::moved, false, {}, {5, 5}});
  harness.fake->fire_window_event("main", WindowEvent{WindowEvent::Kind::focus_changed, false, {}, {}});
  // A negative x is passed on as it is, with no clamping.
  harness.fake->fire_window_event("main", WindowEvent{WindowEvent::Kind::moved, false, {}, {-1366, 40}});
  const auto events = harness.fake->events();
  // Only the four main-window events arrive, in the order they fired.
  ASSERT_EQ(events.size(), 4U);
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].event, "window-focus-changed");
  EXPECT_EQ(Json::parse(events[0].payload_json), (Json{{"focused", true}}));
  EXPECT_EQ(events[1].event, "window-resized");
  EXPECT_EQ(Json::parse(events[1].payload_json), (Json{{"width", 600}, {"height", 650}}));
  EXPECT_EQ(Json::parse(events[2].payload_json), (Json{{"focused", false}}));
  EXPECT_EQ(events[3].event, "window-moved");
  EXPECT_EQ(Json::parse(events[3].payload_json), (Json{{"x", -1366}, {"y", 40}}));
}

TEST(WindowServiceTest, MovesTheMainWindowToSignedPlacesAndRefusesWhatNoScreenHas) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // A negative x, as on a screen left of the primary one, is accepted.
  EXPECT_EQ(*harness.call("window.move", {{"x", -1366}, {"y", 24}}), nullptr);
  EXPECT_EQ(*harness.call("window.position"), (Json{{"x", -1366}, {"y", 24}}));
  // Refused: a missing x, a y of 32768, a fractional x and a string x.
  for (const Json& args : {Json{{"y", 0}}, Json{{"x", 0}, {"y", 32768}}, Json{{"x", 1.5}, {"y", 0}},
                           Json{{"x", "10"}, {"y", 0}}}) {
    EXPECT_FALSE(harness.call("window.move", args).ok()) << args;
  }
  // The refused moves leave the position from the accepted one.
  EXPECT_EQ(harness.fake->window_states["main"].position, (platform::Point{-1366, 24}));
}

TEST(NetworkEventTest, EachConnectivityChangeReachesTheMainWindowOnly) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // Going offline and back online must each send one event.
  harness.fake->fire_network_change(false);
  harness.fake->fire_network_change(true);
  const auto events = harness.fake->events();
  ASSERT_EQ(events.size(), 2U);
  for (const auto& event : events) {
    EXPECT_EQ(event.label, "main");
    EXPECT_EQ(event.event, "network-changed");
  }
  EXPECT_EQ(Json::parse(events[0].payload_json), (Json{{"online", false}}));
  // The online flag is carried in firing order: false, then true.
  EXPECT_EQ(Json::parse(events[1].payload_json), (Json{{"online", true}}));
}

// --- grants ------------------------------------------------------------------------------------

TEST(ServiceGrantTest, EveryServiceOperationIsRefusedOutsideTheMainWindowsOwnPage) {
  AppHarness harness(
      [](platform::FakePlatform& fake) { fake.data_dir = ::testing::TempDir() + "/never-written"; });
  ASSERT_TRUE(harness.app->setup().ok());
  // Refused callers: the sign-in window even when it shows the app's own page, the sign-in window
  // on an outside page, and the main window on an outside page.
  const std::vector<platform::CallOrigin> strangers = {{"oauth-signin", "corvella://app/index.html"},
                                                       {"oauth-signin", "https://accounts.google.com/"},
                                                       {"main", "https://www.corvella.com/"}};
  const std::vector<std::pair<const char*, Json>> calls = {
      {"store.set", {{"path", "settings.json"}, {"key", "k"}, {"value", 1}}},
      {"store.save", {{"path", "settings.json"}}},
      {"credentials.set", {{"secret", "s"}}},
      {"credentials.get", Json::object()},
      {"notification.notify", {{"title", "t"}}},
      {"dialog.open", {{"directory", true}, {"multiple", false}}},
      {"window.hide", Json::object()},
      {"window.clearSiteData", Json::object()},
      {"update_tray_menu", {{"watching", true}, {"sessionCount", 3}, {"signedIn", true}}},
  };
  for (const auto& origin : strangers) {
    for (const auto& [name, args] : calls) {
      // Calls go through the fake directly with the arguments as JSON text, so the caller's window
      // and page can be set.
      auto answer = harness.fake->call(origin, name, args.dump());
      // A refusal must answer at once; it must not hang like an open chooser.
      ASSERT_TRUE(answer->has_value());
      EXPECT_FALSE(answer->value().ok()) << name << " from " << origin.window_label << " " << origin.page_url;
    }
  }
  EXPECT_FALSE(harness.fake->secret.has_value());
  EXPECT_TRUE(harness.fake->notifications.empty());
  EXPECT_TRUE(harness.fake->dialogs.empty());
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  EXPECT_TRUE(harness.fake->site_data_clears.empty());
  // The tray status must still equal its default, so update_tray_menu changed nothing.
  EXPECT_EQ(harness.app->state().tray->status, TrayStatus{});
  EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "/never-written"));
}

}  // namespace
}  // namespace corvella

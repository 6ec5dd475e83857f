// SPDX-License-Identifier: MIT
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "embed/embedded_files.h"
#include "support/app_harness.h"
#include "tray/tray_menu.h"

namespace corvella {
namespace {

using bridge::Json;
using platform::Menu;
using platform::MenuEntry;
using testing::AppHarness;

// Expected entries compared with MenuEntry's equality, so every flag must match. kShow is the only
// constant with the fifth flag set, and that flag is the on_activate the activation test counts.
const MenuEntry kSeparator{"", "", false, true};
const MenuEntry kShow{"show", "Open window\u2026", true, false, true};
const MenuEntry kQuit{"quit", "Quit", true, false};
const MenuEntry kStop{"stop", "Stop watching", true, false};

// One row: a status and the three texts it must produce, namely the status label, the count label
// and the tooltip.
struct LabelCase {
  TrayStatus status;
  const char* status_label;
  const char* count_label;
  const char* tooltip;
};

class TrayLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TrayLabelTest, MenuAndTooltipFollowTheStatus) {
  const auto& c = GetParam();
  const Menu menu = build_tray_menu(c.status);
  // The smallest menu has five entries (status, count, separator, show, quit), as the signed-out
  // shape row shows, so indexing the first two is in range.
  ASSERT_GE(menu.size(), 5U);
  EXPECT_EQ(menu[0], (MenuEntry{"tray_status", c.status_label, false, false}));
  EXPECT_EQ(menu[1], (MenuEntry{"tray_count", c.count_label, false, false}));
  EXPECT_EQ(tray_tooltip("Corvella Auto-Downloader", c.status), c.tooltip);
}

// TrayStatus initialisers read as watching, session count, signed in, then further flags; a set
// fifth flag means waiting for network and beats watching. The last row uses 4294967295, the
// largest 32-bit unsigned count, which must print in full with no wrap or sign.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayLabelTest,
    ::testing::Values(LabelCase{{false, 0, false},
                                "Downloader: Not signed in",
                                "0 files downloaded this session",
                                "Corvella Auto-Downloader"},
                      LabelCase{{false, 1, true},
                                "Downloader: Stopped",
                                "1 file downloaded this session",
                                "Corvella Auto-Downloader \u2014 Stopped"},
                      LabelCase{{false, 2, true},
                                "Downloader: Stopped",
                                "2 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Stopped"},
                      LabelCase{{true, 0, true},
                                "Downloader: Active",
                                "0 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Active (0 downloaded)"},
                      // The tooltip has no singular form; the count label does.
                      LabelCase{{true, 1, true},
                                "Downloader: Active",
                                "1 file downloaded this session",
                                "Corvella Auto-Downloader \u2014 Active (1 downloaded)"},
                      // Watching is asked first: it wins over a missing session.
                      LabelCase{{true, 2, false},
                                "Downloader: Active",
                                "2 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Active (2 downloaded)"},
                      // A kept session whose backend cannot be reached says so, whatever the watching.
                      LabelCase{{true, 3, true, false, true},
                                "Downloader: Waiting for network",
                                "3 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Waiting for network"},
                      LabelCase{{false, 0, true, false, true},
                                "Downloader: Waiting for network",
                                "0 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Waiting for network"},
                      LabelCase{{true, 4294967295U, true},
                                "Downloader: Active",
                                "4294967295 files downloaded this session",
                                "Corvella Auto-Downloader \u2014 Active (4294967295 downloaded)"}));

// A row fixes the actions expected between the fixed head and the fixed tail, and whether a
// "start" entry should be enabled.
struct ShapeCase {
  const char* name;
  TrayStatus status;
  std::vector<std::string> actions;  // ids between the separator and "show"
  bool start_enabled = true;
};

class TrayMenuShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TrayMenuShapeTest, OffersWhatTheStateAllows) {
  const auto& c = GetParam();
  const Menu menu = build_tray_menu(c.status, 0);
  // Three fixed entries first (status, count, separator), then the actions, then show and quit;
  // "watching" expects 3 + 3 + 2 = 8 entries.
  ASSERT_EQ(menu.size(), 3 + c.actions.size() + 2);
  EXPECT_EQ(menu[2], kSeparator);
  for (std::size_t i = 0; i < c.actions.size(); ++i) {
    EXPECT_EQ(menu[3 + i].id, c.actions[i]);
    // Only "start" may be disabled; every other action must be enabled. The id is streamed so a
    // failure names the entry.
    EXPECT_EQ(menu[3 + i].enabled, c.actions[i] != "start" || c.start_enabled) << c.actions[i];
  }
  EXPECT_EQ(menu[menu.size() - 2], kShow);
  EXPECT_EQ(menu.back(), kQuit);
}

// The sixth flag decides whether start is enabled ("stopped" sets it, "stopped_without_folders"
// leaves it off); a nonzero seventh value makes a stopped status paused, which offers start and
// stop. The lambda turns each row's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayMenuShapeTest,
    ::testing::Values(ShapeCase{"signed_out", {false, 0, false, false, false, true}, {}},
                      ShapeCase{"stopped", {false, 3, true, false, false, true}, {"start"}},
                      // Without a local folder the window is where to go; the entry says it exists but waits.
                      ShapeCase{"stopped_without_folders", {false, 3, true}, {"start"}, false},
                      ShapeCase{"watching", {true, 3, true}, {"pause_hour", "pause_tomorrow", "stop"}},
                      ShapeCase{"paused", {false, 3, true, false, false, true, 3'600'000}, {"start", "stop"}},
                      // A pause left behind by a signed-out page means nothing.
                      ShapeCase{"paused_signed_out", {false, 0, false, false, false, true, 3'600'000}, {}}),
    [](const ::testing::TestParamInfo<ShapeCase>& shape) { return std::string(shape.param.name); });

// Checks a watching and a signed-out menu: in each, exactly one entry answers activation of the
// icon.
TEST(TrayMenuTest, OpenWindowIsWhatActivatingTheIconDoesAndIsTheOnlyOne) {
  for (const TrayStatus& status : {TrayStatus{true, 3, true}, TrayStatus{false, 0, false}}) {
    const Menu menu = build_tray_menu(status, 0);
    EXPECT_EQ(std::count_if(menu.begin(), menu.end(), [](const MenuEntry& e) { return e.on_activate; }), 1);
  }
  EXPECT_TRUE(kShow.on_activate);
  // Index 3 is the first action after the separator; the seventh value turns its label from start
  // into resume (0 gives "Start watching", 5 gives "Resume watching").
  EXPECT_EQ(build_tray_menu({false, 1, true, false, false, true, 0}, 0)[3].label, "Start watching");
  EXPECT_EQ(build_tray_menu({false, 1, true, false, false, true, 5}, 0)[3].label, "Resume watching");
  // The ellipsis is the one character U+2026, not three dots.
  EXPECT_EQ(kShow.label, "Open window\xE2\x80\xA6");
}

// The program as it starts: the tray exists after setup.
class TrayTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test, so every TrayTest body can rely on the tray created by
  // setup.
  void SetUp() override { ASSERT_TRUE(harness.app->setup().ok()); }

  // Reads under the same lock the core takes in read_status, so the test never sees a half-written
  // status.
  TrayStatus stored() {
    auto& tray = *harness.app->state().tray;
    std::lock_guard lock(tray.lock);
    return tray.status;
  }
  // Assumes the fake holds a tray, which a successful setup creates.
  platform::TrayIconSettings& icon() { return *harness.fake->tray; }
  // Event names in the order the fake recorded them.
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : harness.fake->events()) names.push_back(event.event);
    return names;
  }

  AppHarness harness;
};

// Before the page has sent anything, the status is the default one, which reads as not signed in,
// and the tooltip is the bare product name.
TEST_F(TrayTest, StartsWithTheStartStatusAndTheBuiltInImage) {
  ASSERT_TRUE(harness.fake->tray.has_value());
  EXPECT_EQ(icon().id, "main-tray");
  EXPECT_TRUE(icon().template_image);
  EXPECT_EQ(icon().tooltip, "Corvella Auto-Downloader");
  EXPECT_EQ(icon().menu, (Menu{{"tray_status", "Downloader: Not signed in", false, false},
                               {"tray_count", "0 files downloaded this session", false, false},
                               kSeparator,
                               kShow,
                               kQuit}));
  // The 44×44 size comes from decoding the built-in tray glyph; the failed-decode test below
  // expects 32×32 from the window icon instead, so the size tells which image was used.
  EXPECT_EQ(icon().image.width, 44);
  EXPECT_EQ(icon().image.height, 44);
  EXPECT_EQ(stored(), TrayStatus{});
}

// A successful call answers with a JSON null. The second call shows that the largest 32-bit count
// is accepted and stored unchanged.
TEST_F(TrayTest, UpdateTrayMenuStoresTheStatusAndRedrawsMenuAndTooltip) {
  EXPECT_EQ(*harness.call("update_tray_menu", {{"watching", true}, {"sessionCount", 1}, {"signedIn", true}}),
            nullptr);
  EXPECT_EQ(stored(), (TrayStatus{true, 1, true}));
  EXPECT_EQ(icon().menu, build_tray_menu({true, 1, true}));
  EXPECT_EQ(icon().tooltip, "Corvella Auto-Downloader \u2014 Active (1 downloaded)");

  EXPECT_EQ(*harness.call("update_tray_menu",
                          {{"watching", false}, {"sessionCount", 4294967295U}, {"signedIn", true}}),
            nullptr);
  EXPECT_EQ(stored(), (TrayStatus{false, 4294967295U, true}));
  EXPECT_EQ(icon().menu, build_tray_menu({false, 4294967295U, true}));
}

class TrayBadArgumentsTest : public TrayTest,
                             public ::testing::WithParamInterface<std::pair<Json, const char*>> {};

// A known status {true, 7, true} is set first so that any change is visible; a rejected payload
// must name both the argument and the command and must leave the stored status, menu and tooltip
// as they were.
TEST_P(TrayBadArgumentsTest, FailNamingTheArgumentAndChangeNothing) {
  ASSERT_TRUE(
      harness.call("update_tray_menu", {{"watching", true}, {"sessionCount", 7}, {"signedIn", true}}).ok());
  const Menu menu_before = icon().menu;
  const std::string tooltip_before = icon().tooltip;

  auto answer = harness.call("update_tray_menu", GetParam().first);
  ASSERT_FALSE(answer.ok()) << GetParam().first;
  EXPECT_NE(answer.error().find(GetParam().second), std::string::npos) << answer.error();
  EXPECT_NE(answer.error().find("update_tray_menu"), std::string::npos) << answer.error();
  EXPECT_EQ(stored(), (TrayStatus{true, 7, true}));
  EXPECT_EQ(icon().menu, menu_before);
  EXPECT_EQ(icon().tooltip, tooltip_before);
}

// sessionCount must be a non-negative integer below 2^32: missing, -1, 2.5, 4294967296 (one past
// the maximum), a string and null all fail. watching and signedIn must be booleans.
// waitingForNetwork may be left out, but 1 is rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayBadArgumentsTest,
    ::testing::Values(
        std::pair{Json{{"watching", false}, {"signedIn", false}}, "`sessionCount`"},
        std::pair{Json{{"watching", false}, {"sessionCount", -1}, {"signedIn", false}}, "`sessionCount`"},
        std::pair{Json{{"watching", false}, {"sessionCount", 2.5}, {"signedIn", false}}, "`sessionCount`"},
        std::pair{Json{{"watching", false}, {"sessionCount", 4294967296LL}, {"signedIn", false}},
                  "`sessionCount`"},
        std::pair{Json{{"watching", false}, {"sessionCount", "3"}, {"signedIn", false}}, "`sessionCount`"},
        std::pair{Json{{"watching", false}, {"sessionCount", nullptr}, {"signedIn", false}},
                  "`sessionCount`"},
        std::pair{Json{{"sessionCount", 0}, {"signedIn", false}}, "`watching`"},
        std::pair{Json{{"watching", 1}, {"sessionCount", 0}, {"signedIn", false}}, "`watching`"},
        std::pair{Json{{"watching", false}, {"sessionCount", 0}}, "`signedIn`"},
        std::pair{Json{{"watching", false}, {"sessionCount", 0}, {"signedIn", "yes"}}, "`signedIn`"},
        std::pair{
            Json{{"watching", false}, {"sessionCount", 0}, {"signedIn", true}, {"waitingForNetwork", 1}},
            "`waitingForNetwork`"}));

// Unlike bad arguments, the status is stored before the icon lookup fails, so a later click still
// redraws from it.
TEST_F(TrayTest, AMissingIconFailsButTheStatusIsStoredAllTheSame) {
  harness.fake->remove_tray();
  auto answer =
      harness.call("update_tray_menu", {{"watching", true}, {"sessionCount", 2}, {"signedIn", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Tray icon not found");
  EXPECT_EQ(stored(), (TrayStatus{true, 2, true}));
}

// refresh_tray sets the menu before the tooltip, so a menu failure returns its own text before the
// tooltip is touched.
TEST_F(TrayTest, AMenuThatCannotBeSetFailsWithItsTextAndKeepsTheTooltip) {
  harness.fake->tray_menu_failure = plain_error("cannot build the menu");
  auto answer =
      harness.call("update_tray_menu", {{"watching", false}, {"sessionCount", 0}, {"signedIn", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "cannot build the menu");
  EXPECT_EQ(stored(), (TrayStatus{false, 0, true}));
  EXPECT_EQ(icon().tooltip, "Corvella Auto-Downloader");
}

// The status is written directly under the lock, bypassing the command; the click emits
// "tray-menu-open" with a null payload and redraws from what is stored.
TEST_F(TrayTest, AClickAsksThePageAndRedrawsFromTheStoredStatus) {
  {
    auto& tray = *harness.app->state().tray;
    std::lock_guard lock(tray.lock);
    tray.status = {true, 5, true};
  }
  harness.fake->tray_handlers.on_open();
  EXPECT_EQ(event_names(), (std::vector<std::string>{"tray-menu-open"}));
  EXPECT_EQ(harness.fake->events()[0].payload_json, "null");
  EXPECT_EQ(icon().menu, build_tray_menu({true, 5, true}));
  EXPECT_EQ(icon().tooltip, "Corvella Auto-Downloader \u2014 Active (5 downloaded)");

  // With no page left the redraw still happens.
  harness.fake->close_window("main");
  {
    auto& tray = *harness.app->state().tray;
    std::lock_guard lock(tray.lock);
    tray.status = {false, 5, true};
  }
  // With the main window closed the event has no listener, yet handle_tray_open still takes the
  // platform and redraws.
  harness.fake->tray_handlers.on_open();
  EXPECT_EQ(icon().menu, build_tray_menu({false, 5, true}));
}

// "show" both unhides and focuses; "stop" and "start" only emit request events; ids without a
// branch, including the disabled "tray_status" label, do nothing; "quit" exits with 0.
TEST_F(TrayTest, MenuEntriesDoWhatTheySay) {
  harness.fake->window_states["main"].visible = false;
  harness.fake->tray_handlers.on_menu("show");
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  EXPECT_EQ(harness.fake->window_states["main"].focus_requests, 1);

  harness.fake->tray_handlers.on_menu("stop");
  harness.fake->tray_handlers.on_menu("start");
  EXPECT_EQ(event_names(), (std::vector<std::string>{"tray-stop-request", "tray-start-request"}));
  EXPECT_EQ(stored(), TrayStatus{});  // the page starts and stops watching, not the core

  harness.fake->tray_handlers.on_menu("tray_status");
  harness.fake->tray_handlers.on_menu("unknown");
  EXPECT_FALSE(harness.fake->exit_code.has_value());

  harness.fake->tray_handlers.on_menu("quit");
  EXPECT_EQ(harness.fake->exit_code, 0);
}

// handle_tray_menu returns early for "show" when the main window is gone, so the window is not
// recreated.
TEST_F(TrayTest, AfterTheMainWindowIsClosedOpenWindowDoesNothingAndQuitStillQuits) {
  harness.fake->close_window("main");
  harness.fake->tray_handlers.on_menu("show");
  EXPECT_FALSE(harness.fake->has_window("main"));
  harness.fake->tray_handlers.on_menu("stop");  // nobody listens; nothing breaks
  EXPECT_TRUE(harness.fake->events().empty());
  harness.fake->tray_handlers.on_menu("quit");
  EXPECT_EQ(harness.fake->exit_code, 0);
}

// Decoding is forced to fail: tray_image logs the error and falls back to the 32×32 window icon,
// byte for byte, while the template flag stays set.
TEST(TrayImageTest, AnImageThatCannotBeDecodedFallsBackToTheWindowIconAndSaysSo) {
  AppHarness harness([](platform::FakePlatform& fake) {
    fake.png_failure = plain_error("Fatal error reading PNG image file");
  });
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(harness.app->setup().ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tray icon load failed: Fatal error reading PNG image file\n");
  const auto& image = harness.fake->tray->image;
  const auto icon = embed::default_window_icon_rgba();
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 32);
  EXPECT_TRUE(std::equal(image.rgba.begin(), image.rgba.end(), icon.begin(), icon.end()));
  EXPECT_TRUE(harness.fake->tray->template_image);
}

// The icon id is already taken, so create_tray fails during run, which returns 1 and prints the
// fatal message.
TEST(TrayImageTest, ATrayIconThatCannotBeCreatedEndsTheStart) {
  auto fake = std::make_shared<platform::FakePlatform>();
  Application app(AppIdentity{}, fake, {});
  ASSERT_TRUE(fake->create_tray_icon({"main-tray", "", {}, false, "", {}}, {}).ok());  // already taken
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app.run(), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("fatal: Corvella Auto-Downloader could not be run"),
            std::string::npos);
}

// The tooltip takes the product name from the given identity, both at creation and after a status
// update.
TEST(TrayNameTest, TheTooltipNamesTheProductTheApplicationIsGiven) {
  auto fake = std::make_shared<platform::FakePlatform>();
  AppIdentity identity;
  identity.name = "Another Downloader";
  Application app(identity, fake, {});
  ASSERT_TRUE(app.setup().ok());
  EXPECT_EQ(fake->tray->tooltip, "Another Downloader");
  auto answer = fake->call({"main", "corvella://app/index.html"}, "update_tray_menu",
                           Json{{"watching", true}, {"sessionCount", 2}, {"signedIn", true}}.dump());
  // The command runs as queued work; the answer is only filled once run_pending has run it.
  fake->run_pending();
  ASSERT_TRUE(answer->has_value() && answer->value().ok());
  EXPECT_EQ(fake->tray->tooltip, "Another Downloader \u2014 Active (2 downloaded)");
}

}  // namespace
}  // namespace corvella

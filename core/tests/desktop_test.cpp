// SPDX-License-Identifier: MIT
// The program as a desktop application: its command line, the main window's close, the login
// start, notifications that lead back to the window, the event sound.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/command_line.h"
#include "autostart/autostart.h"
#include "support/app_harness.h"
#include "support/temp_folder.h"

namespace corvella {
namespace {

using bridge::Json;
using testing::AppHarness;

// --- command line --------------------------------------------------------------------------

struct LineCase {
  // Besides the arguments, a row gives whether the automation switches are known, the exact
  // expected error (nullptr when the line is accepted), and the expected fields.
  std::vector<std::string_view> args;
  bool automation_allowed;
  const char* error;  // nullptr: accepted
  CommandLine expected;
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// On failure only the exact error text is compared; on success each flag and test_pause_ms are
// compared.
TEST_P(CommandLineTest, ReadsKnownOptionsAndNamesTheUnknownOne) {
  const auto& c = GetParam();
  // automation_allowed decides whether --automation and --test-pause-ms exist at all. When it is
  // false, they are reported as unknown options, with their value included.
  auto line = parse_command_line(c.args, c.automation_allowed);
  if (c.error != nullptr) {
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.error(), c.error);
    return;
  }
  ASSERT_TRUE(line.ok()) << line.error();
  EXPECT_EQ(line->help, c.expected.help);
  EXPECT_EQ(line->version, c.expected.version);
  EXPECT_EQ(line->background, c.expected.background);
  EXPECT_EQ(line->automation, c.expected.automation);
  EXPECT_EQ(line->test_pause_ms, c.expected.test_pause_ms);
}

// An empty line gives a default CommandLine. Unknown options and a plain argument are named in
// quotes. A pause of 0 or "5s" is refused as not a positive whole number.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(LineCase{{}, false, nullptr, {}}, LineCase{{"--help"}, false, nullptr, {.help = true}},
                      LineCase{{"-h"}, false, nullptr, {.help = true}},
                      LineCase{{"--version"}, false, nullptr, {.version = true}},
                      LineCase{{"--background"}, false, nullptr, {.background = true}},
                      LineCase{{"--automation"}, true, nullptr, {.automation = true}},
                      LineCase{{"--automation"}, false, "unknown option '--automation'", {}},
                      LineCase{{"--background", "--bogus"}, false, "unknown option '--bogus'", {}},
                      LineCase{{"-x"}, false, "unknown option '-x'", {}},
                      // The shortened pause is a test switch: a release build does not know it.
                      LineCase{{"--test-pause-ms=1500"}, true, nullptr, {.test_pause_ms = 1500}},
                      LineCase{{"--test-pause-ms=1500"}, false, "unknown option '--test-pause-ms=1500'", {}},
                      LineCase{{"--test-pause-ms=0"},
                               true,
                               "'--test-pause-ms=0' needs a positive whole number of milliseconds",
                               {}},
                      LineCase{{"--test-pause-ms=5s"},
                               true,
                               "'--test-pause-ms=5s' needs a positive whole number of milliseconds",
                               {}},
                      LineCase{{"file.txt"}, false, "unexpected argument 'file.txt'", {}}));

TEST(CommandLineTest, HelpNamesEveryOption) {
  const std::string text = usage_text("corvella-autodownload", AppIdentity{});
  for (const char* option : {"--background", "--version", "--help"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

// The options' descriptions line up in one column, whatever the language puts in them.
TEST(CommandLineTest, HelpReadsAsTheManualPageWasWrittenFrom) {
  // The full text is compared, so any change to wording or to column alignment must be made here
  // as well.
  EXPECT_EQ(
      usage_text("corvella-autodownload", AppIdentity{}),
      "Usage: corvella-autodownload [--background]\n"
      "\n"
      "Corvella Auto-Downloader watches a folder of your cloud storage and downloads new files into a local "
      "folder.\n"
      "A second start shows the window of the one already running.\n"
      "\n"
      "Options:\n"
      "  --background  start without showing the window (when a tray icon can show it)\n"
      "  --version     print the version and exit\n"
      "  -h, --help    print this help and exit\n");
}

// --- closing the main window ------------------------------------------------------------------

TEST(MainWindowCloseTest, WithATrayHostItHidesAndTellsThePage) {
  // The callback sets tray_host on the fake the harness uses.
  AppHarness harness([](platform::FakePlatform& fake) { fake.tray_host = true; });
  ASSERT_TRUE(harness.app->setup().ok());
  // With a tray host, the close behavior reported to the page is "hide".
  EXPECT_EQ(*harness.call("get_close_behavior"), "hide");

  // Closing main with a tray host keeps the window but hides it, does not exit, and sends one
  // main-window-hidden event.
  harness.fake->request_close("main");
  EXPECT_TRUE(harness.fake->has_window("main"));
  EXPECT_FALSE(harness.fake->window_states["main"].visible);
  EXPECT_FALSE(harness.fake->exit_code.has_value());
  ASSERT_EQ(harness.fake->events().size(), 1U);
  EXPECT_EQ(harness.fake->events()[0].event, "main-window-hidden");

  // "Open window…" and a later start bring it back.
  harness.fake->tray_handlers.on_menu("show");
  // The tray's "show" menu item makes the window visible again.
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  harness.fake->request_close("main");
  harness.app->show_main_window();
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  // Two focus requests: one from the tray show, one from show_main_window after the second hide.
  EXPECT_EQ(harness.fake->window_states["main"].focus_requests, 2);
}

TEST(MainWindowCloseTest, WithoutATrayHostItEndsTheProgram) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // Without a tray host the reported behavior is "quit", and closing main exits with code 0.
  EXPECT_EQ(*harness.call("get_close_behavior"), "quit");
  harness.fake->request_close("main");
  EXPECT_EQ(harness.fake->exit_code, 0);
}

TEST(MainWindowCloseTest, ClosingTheSignInWindowNeverEndsTheProgram) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // Closing the sign-in window leaves the exit code unset, with or without a tray host.
  harness.fake->request_close("oauth-signin");
  EXPECT_FALSE(harness.fake->exit_code.has_value());
}

// With --background the main window is still created first, but it is created hidden only when a
// tray host exists. Otherwise it is visible.
TEST(BackgroundStartTest, TheWindowStaysHiddenOnlyWhereATrayCanShowIt) {
  for (const bool tray_host : {true, false}) {
    auto fake = std::make_shared<platform::FakePlatform>();
    fake->tray_host = tray_host;
    Application::Options options;
    options.background = true;
    Application app(AppIdentity{}, fake, options);
    ASSERT_TRUE(app.setup().ok());
    EXPECT_EQ(fake->windows_created.front().label, "main");
    EXPECT_EQ(fake->windows_created.front().visible, !tray_host) << "tray host: " << tray_host;
  }
}

struct KeyCase {
  platform::WindowKey key;
  bool tray_host;
  bool acted;   // the key is not handed on to the page
  bool hidden;  // the window hides and the page hears it
  bool quits;
};

class MainWindowKeyTest : public ::testing::TestWithParam<KeyCase> {};

// press_key returns whether the application handled the key. When it did not, the key goes on to
// the page.
TEST_P(MainWindowKeyTest, EscapeHidesToTheTrayCtrlWClosesCtrlQQuits) {
  const KeyCase& c = GetParam();
  AppHarness harness([&](platform::FakePlatform& fake) { fake.tray_host = c.tray_host; });
  ASSERT_TRUE(harness.app->setup().ok());
  EXPECT_EQ(harness.fake->press_key("main", c.key), c.acted);
  EXPECT_EQ(harness.fake->window_states["main"].visible, !c.hidden);
  EXPECT_EQ(harness.fake->events().size(), c.hidden ? 1U : 0U);
  EXPECT_EQ(harness.fake->exit_code.has_value(), c.quits);
  if (c.quits) {
    EXPECT_EQ(*harness.fake->exit_code, 0);
  }
}

using platform::WindowKey;
// Escape hides main only when a tray host exists. Close hides with a tray host and quits without
// one. Quit always exits with code 0.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowKeyTest,
                         ::testing::Values(KeyCase{WindowKey::escape, true, true, true, false},
                                           // Without a tray Esc would have to quit: it is left to the page.
                                           KeyCase{WindowKey::escape, false, false, false, false},
                                           KeyCase{WindowKey::close, true, true, true, false},
                                           KeyCase{WindowKey::close, false, true, false, true},
                                           KeyCase{WindowKey::quit, true, true, false, true},
                                           KeyCase{WindowKey::quit, false, true, false, true}));

// None of the keys are handled in the sign-in window, and none end the program.
TEST(MainWindowKeyTest, KeysInTheSignInWindowAreLeftToItsPage) {
  AppHarness harness([](platform::FakePlatform& fake) { fake.tray_host = true; });
  ASSERT_TRUE(harness.app->setup().ok());
  for (const auto key : {WindowKey::escape, WindowKey::close, WindowKey::quit}) {
    EXPECT_FALSE(harness.fake->press_key("oauth-signin", key));
  }
  EXPECT_FALSE(harness.fake->exit_code.has_value());
}

// --- start at login -----------------------------------------------------------------------------

TEST(StartAtLoginTest, TheCommandWritesAndRemovesTheAutostartEntry) {
  // The temporary folder acts as the config directory; the entry lives under autostart/ and is
  // named by the application identifier.
  testing::TempFolder config;
  AppHarness harness([&](platform::FakePlatform& fake) { fake.config_dir = config.path(); });
  const std::string entry = config.file("autostart/com.corvella.autodownload.desktop");

  // Without arguments the command only reports the current state. With enabled it writes or
  // removes the entry and returns the new state.
  EXPECT_EQ(*harness.call("start_at_login"), false);
  EXPECT_EQ(*harness.call("start_at_login", {{"enabled", true}}), true);
  ASSERT_TRUE(std::filesystem::exists(entry));
  const std::string text = config.read("autostart/com.corvella.autodownload.desktop");
  // rfind(…, 0) == 0 checks that the text starts with the group header.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0U) << text;
  EXPECT_NE(text.find("\nExec="), std::string::npos) << text;
  EXPECT_NE(text.find(" --background\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Corvella Auto-Downloader\n"), std::string::npos) << text;
  EXPECT_EQ(*harness.call("start_at_login"), true);
  // Enabling again still reports true and leaves one entry.
  EXPECT_EQ(*harness.call("start_at_login", {{"enabled", true}}), true);  // again: still one entry

  // The session's own settings switch an entry off in place.
  config.write("autostart/com.corvella.autodownload.desktop", text + "Hidden=true\n");
  // An entry carrying Hidden=true counts as disabled even though the file exists.
  EXPECT_EQ(*harness.call("start_at_login"), false);

  // Disabling removes the file. Disabling when there is nothing to remove also reports false
  // without an error.
  EXPECT_EQ(*harness.call("start_at_login", {{"enabled", false}}), false);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(*harness.call("start_at_login", {{"enabled", false}}), false);  // nothing to remove: fine

  // A non-boolean enabled is refused, and the error names the argument.
  auto bad = harness.call("start_at_login", {{"enabled", "yes"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("`enabled`"), std::string::npos) << bad.error();
}

// A file named autostart blocks creating the folder, so enabling fails and the query still reports
// false.
TEST(StartAtLoginTest, AFolderThatCannotBeWrittenIsAnError) {
  testing::TempFolder config;
  config.write("autostart", "a file where the folder should be");
  AppHarness harness([&](platform::FakePlatform& fake) { fake.config_dir = config.path(); });
  EXPECT_FALSE(harness.call("start_at_login", {{"enabled", true}}).ok());
  EXPECT_EQ(*harness.call("start_at_login"), false);
}

struct ExecCase {
  const char* path;
  const char* exec;
};

class DesktopExecTest : public ::testing::TestWithParam<ExecCase> {};

// Plain paths pass unchanged. A space puts the path in double quotes. % is doubled even without
// quotes. Inside quotes, $, backtick, quote and backslash get a backslash, and the entry's string
// escaping then doubles every backslash again.
TEST_P(DesktopExecTest, QuotesWhatTheExecKeyWouldReadOtherwise) {
  EXPECT_EQ(desktop_exec_argument(GetParam().path), GetParam().exec);
}

TEST(AutostartEntryTest, NamesTheProgramForTryExecAsOneLine) {
  const struct {
    const char* executable;
    const char* try_exec;
  } cases[] = {
      {"/usr/bin/corvella-autodownload", "\nTryExec=/usr/bin/corvella-autodownload\n"},
      // TryExec is a plain string, not an Exec command line: no quotes, no doubled %.
      {"/home/a b/100%/app", "\nTryExec=/home/a b/100%/app\n"},
      {"/x/back\\slash", "\nTryExec=/x/back\\\\slash\n"},
      {"/x/new\nline", "\nTryExec=/x/new\\nline\n"},
  };
  for (const auto& c : cases) {
    // Only the executable varies; the other fields are fixed.
    const std::string entry = autostart_entry({.dir = "/tmp",
                                               .identifier = "com.corvella.autodownload",
                                               .app_name = "Corvella Auto-Downloader",
                                               .executable = c.executable});
    EXPECT_NE(entry.find(c.try_exec), std::string::npos) << entry;
  }
}

// Worked case: the one backslash in "/x/back\slash" becomes two through the Exec quoting and four
// through the string escaping, inside the double quotes.
INSTANTIATE_TEST_SUITE_P(Table, DesktopExecTest,
                         ::testing::Values(ExecCase{"/usr/bin/corvella-autodownload",
                                                    "/usr/bin/corvella-autodownload"},
                                           ExecCase{"/home/a b/app", "\"/home/a b/app\""},
                                           ExecCase{"/opt/100%/app", "/opt/100%%/app"},
                                           ExecCase{"/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\""},
                                           ExecCase{"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
                                           ExecCase{"/x/back\\slash", "\"/x/back\\\\\\\\slash\""}));

// --- notifications and sound ----------------------------------------------------------------

TEST(NotificationActionTest, APathOffersShowInFolderAndAClickShowsTheWindow) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  // A notification with a path answers null, and the fake records the path so it can be shown in
  // its folder.
  EXPECT_EQ(
      *harness.call("notification.notify",
                    {{"title", "File downloaded"}, {"body", "a.pdf"}, {"path", "/home/u/Downloads/a.pdf"}}),
      nullptr);
  ASSERT_EQ(harness.fake->notifications.size(), 1U);
  EXPECT_EQ(harness.fake->notifications[0].path, "/home/u/Downloads/a.pdf");

  (void)harness.fake->hide_window("main");
  harness.fake->notifications[0].on_clicked();
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
  EXPECT_EQ(harness.fake->window_states["main"].focus_requests, 1);

  // A relative path and a non-string path are both refused, naming `path`, and neither adds a
  // notification.
  for (const Json& bad :
       {Json{{"title", "t"}, {"path", "Downloads/a.pdf"}}, Json{{"title", "t"}, {"path", 3}}}) {
    auto answer = harness.call("notification.notify", bad);
    ASSERT_FALSE(answer.ok()) << bad;
    EXPECT_NE(answer.error().find("`path`"), std::string::npos) << answer.error();
  }
  EXPECT_EQ(harness.fake->notifications.size(), 1U);
}

// Without calling setup, the sound command answers null and plays the event named "complete"
// exactly once.
TEST(EventSoundTest, PlayNotificationSoundPlaysTheCompleteEvent) {
  AppHarness harness;
  EXPECT_EQ(*harness.call("play_notification_sound"), nullptr);
  EXPECT_EQ(harness.fake->sounds_played, std::vector<std::string>{"complete"});
}

}  // namespace
}  // namespace corvella

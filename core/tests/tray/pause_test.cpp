// SPDX-License-Identifier: MIT
#include "tray/pause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/app_harness.h"
#include "tray/login_notice.h"
#include "tray/tray_menu.h"

namespace corvella {
namespace {

using bridge::Json;
using testing::AppHarness;

// Runs a test in one time zone and puts the process's own back afterwards.
class TimeZone {
 public:
  // TZ is saved only if it is set; an empty before_ makes the destructor remove TZ rather than set
  // it to an empty string.
  explicit TimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    // tzset makes the new zone take effect for the local time conversions that follow.
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (before_) {
      setenv("TZ", before_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> before_;
};

// 2026-03-28 21:30 UTC: in Berlin the clocks go forward that night.
constexpr std::int64_t kSaturdayEvening = 1'774'733'400'000;
// 60 × 60 × 1000 ms.
constexpr std::int64_t kHour = 3'600'000;

struct EndCase {
  const char* zone;
  PauseKind kind;
  std::int64_t now;
  // now and end are milliseconds since the epoch, as pause_end takes and returns them.
  std::int64_t end;
};

class PauseEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(PauseEndTest, EndsAnHourLaterOrTomorrowMorningLocalTime) {
  // pause_end works in local time read from TZ, so the zone is set before it is called.
  const TimeZone zone(GetParam().zone);
  EXPECT_EQ(pause_end(GetParam().kind, GetParam().now), GetParam().end);
}

// In the Berlin row the Berlin value is 7,200,000 ms, two hours, earlier than the UTC row: 08:00
// in Berlin after the clocks go forward is UTC+2, so 06:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    Table, PauseEndTest,
    ::testing::Values(EndCase{"UTC", PauseKind::one_hour, kSaturdayEvening, kSaturdayEvening + kHour},
                      // Sunday 08:00 UTC.
                      EndCase{"UTC", PauseKind::until_tomorrow, kSaturdayEvening, 1'774'771'200'000},
                      // 22:30 in Berlin; Sunday 08:00 there is summer time, 06:00 UTC, not 07:00.
                      EndCase{"Europe/Berlin", PauseKind::until_tomorrow, kSaturdayEvening,
                              1'774'764'000'000},
                      // Just after midnight "tomorrow" is the next day, not the morning of today.
                      EndCase{"UTC", PauseKind::until_tomorrow, 1'774'742'460'000, 1'774'857'600'000},
                      // The last day of a year rolls into the next one.
                      EndCase{"UTC", PauseKind::until_tomorrow, 1'798'761'599'000, 1'798'790'400'000}));

TEST(PauseEndTest, ATestLengthReplacesBothPauses) {
  for (PauseKind kind : {PauseKind::one_hour, PauseKind::until_tomorrow}) {
    // A given length overrides both kinds: the end is simply now + 1500 ms, whatever the kind.
    EXPECT_EQ(pause_end(kind, kSaturdayEvening, std::chrono::milliseconds(1500)), kSaturdayEvening + 1500);
  }
}

// The text is chosen by how far the end lies from now: today gives the time alone, the next day
// adds "tomorrow", later days give the full date.
TEST(PauseTextTest, SaysTheTimeAndTheDayWhenItIsNotToday) {
  const TimeZone zone("UTC");
  struct Case {
    std::int64_t until;
    const char* text;
  };
  for (const Case& c :
       {Case{kSaturdayEvening + kHour, "until 22:30"}, Case{1'774'771'200'000, "until tomorrow 08:00"},
        Case{1'774'771'200'000 + 24 * kHour, "until 2026-03-30 08:00"}}) {
    EXPECT_EQ(pause_end_text(c.until, kSaturdayEvening), c.text);
  }
}

TEST(PauseTextTest, TheTrayStatusLineAndTooltipSayUntilWhen) {
  const TimeZone zone("UTC");
  const TrayStatus paused{
      false, 2, true, false, false, true, static_cast<std::uint64_t>(kSaturdayEvening + kHour)};
  EXPECT_EQ(build_tray_menu(paused, kSaturdayEvening)[0].label, "Downloader: Paused until 22:30");
  EXPECT_EQ(tray_tooltip("Corvella Auto-Downloader", paused, kSaturdayEvening),
            "Corvella Auto-Downloader \u2014 Paused until 22:30");
}

TEST(TrayPauseTest, APauseEntryTellsThePageUntilWhen) {
  Application::Options options;
  // With pause_length set, both menu entries give now + 1500 ms, so their results can be bounded
  // by the wall clock.
  options.pause_length = std::chrono::milliseconds(1500);
  AppHarness harness({}, options);
  ASSERT_TRUE(harness.app->setup().ok());
  const std::int64_t before = wall_clock_ms();
  // The menu ids go straight to the tray handlers, and each sends one tray-pause-request event to
  // the page.
  harness.fake->tray_handlers.on_menu("pause_hour");
  harness.fake->tray_handlers.on_menu("pause_tomorrow");
  const std::int64_t after = wall_clock_ms();
  const auto events = harness.fake->events();
  ASSERT_EQ(events.size(), 2U);
  for (const auto& event : events) {
    EXPECT_EQ(event.event, "tray-pause-request");
    const auto until = Json::parse(event.payload_json).at("until").get<std::int64_t>();
    // before and after are read outside the two clicks, so every until must lie between before +
    // 1500 and after + 1500.
    EXPECT_GE(until, before + 1500);
    EXPECT_LE(until, after + 1500);
  }
}

TEST(TrayPauseTest, UpdateTrayMenuTakesThePauseAndTheStartChoice) {
  AppHarness harness;
  ASSERT_TRUE(harness.app->setup().ok());
  ASSERT_TRUE(harness
                  .call("update_tray_menu", {{"watching", false},
                                             {"sessionCount", 0},
                                             {"signedIn", true},
                                             {"canStart", true},
                                             {"pausedUntil", 4'102'444'800'000}})
                  .ok());
  // A pause end far in the future turns entry 3 into "Resume watching".
  EXPECT_EQ(harness.fake->tray->menu[3].label, "Resume watching");
  // A negative pausedUntil is rejected, so the call reports an error instead of applying it.
  EXPECT_FALSE(harness
                   .call("update_tray_menu",
                         {{"watching", false}, {"sessionCount", 0}, {"signedIn", true}, {"pausedUntil", -5}})
                   .ok());
}

struct NoticeCase {
  const char* name;
  bool at_login;
  TrayStatus first;
  bool told;
};

class LoginNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

// Only the first status after a start can raise the notice; the second stopped status shows that
// later reports never raise it again.
TEST_P(LoginNoticeTest, TellsOnceWhenStartedAtLoginAndStopped) {
  const auto& c = GetParam();
  Application::Options options;
  options.background = c.at_login;
  AppHarness harness({}, options);
  ASSERT_TRUE(harness.app->setup().ok());
  // Only these four fields are sent; the others of TrayStatus are left at their defaults on the
  // page's side.
  auto send = [&](const TrayStatus& status) {
    return harness.call("update_tray_menu", {{"watching", status.watching},
                                             {"sessionCount", status.sessionCount},
                                             {"signedIn", status.signedIn},
                                             {"pausedUntil", status.pausedUntil}});
  };
  ASSERT_TRUE(send(c.first).ok());
  ASSERT_TRUE(send({false, 0, true}).ok());  // later statuses never tell it
  ASSERT_EQ(harness.fake->notifications.size(), c.told ? 1U : 0U);
  if (!c.told) return;
  EXPECT_EQ(harness.fake->notifications[0].title, "Corvella is not watching \u2014 open it to start");
  // The window is hidden first so the check proves that clicking the notice shows it again.
  harness.fake->window_states["main"].visible = false;
  harness.fake->notifications[0].on_clicked();
  EXPECT_TRUE(harness.fake->window_states["main"].visible);
}

// A stopped or signed-out first status at login tells; watching, a pause, or a start by the user
// do not. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginNoticeTest,
    ::testing::Values(NoticeCase{"stopped", true, {false, 0, true}, true},
                      NoticeCase{"signed_out", true, {false, 0, false}, true},
                      NoticeCase{"watching", true, {true, 0, true}, false},
                      NoticeCase{
                          "paused", true, {false, 0, true, false, false, false, 4'102'444'800'000}, false},
                      NoticeCase{"started_by_the_user", false, {false, 0, true}, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& notice) { return std::string(notice.param.name); });

}  // namespace
}  // namespace corvella

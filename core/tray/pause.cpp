// SPDX-License-Identifier: MIT
#include "tray/pause.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "platform/posix/translation.h"
#include "util/fill_text.h"

namespace corvella {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;

std::tm local(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

// Days since 1970 of a local calendar date; only differences between two of them are used.
std::int64_t day_number(const std::tm& parts) {
  std::tm noon{};
  noon.tm_year = parts.tm_year;
  noon.tm_mon = parts.tm_mon;
  noon.tm_mday = parts.tm_mday;
  noon.tm_hour = 12;
  return static_cast<std::int64_t>(timegm(&noon)) / 86'400;
}

}  // namespace

std::int64_t pause_end(PauseKind kind, std::int64_t now_ms, std::optional<std::chrono::milliseconds> length) {
  if (length.has_value()) return now_ms + length->count();
  if (kind == PauseKind::one_hour) return now_ms + kHourMs;
  std::tm next = local(now_ms);
  next.tm_mday += 1;  // mktime carries into the next month and year
  next.tm_hour = kTomorrowHour;
  next.tm_min = 0;
  next.tm_sec = 0;
  next.tm_isdst = -1;  // whatever daylight saving says on that day
  return static_cast<std::int64_t>(std::mktime(&next)) * 1000;
}

std::string pause_end_text(std::int64_t until_ms, std::int64_t now_ms) {
  const std::tm end = local(until_ms);
  const std::int64_t days = day_number(end) - day_number(local(now_ms));
  std::array<char, 32> clock{};
  std::snprintf(clock.data(), clock.size(), "%02d:%02d", end.tm_hour, end.tm_min);
  // TRANSLATORS: completes "Paused %s"; %s is a time of today, "14:05".
  if (days <= 0) return fill_text(platform::tr("until %s"), {clock.data()});
  // TRANSLATORS: completes "Paused %s"; %s is a time, "08:00".
  if (days == 1) return fill_text(platform::tr("until tomorrow %s"), {clock.data()});
  std::array<char, 32> date{};
  std::snprintf(date.data(), date.size(), "%04d-%02d-%02d", end.tm_year + 1900, end.tm_mon + 1, end.tm_mday);
  // TRANSLATORS: completes "Paused %s"; a date, "2026-12-16", then a time, "08:00".
  return fill_text(platform::tr("until %s %s"), {date.data(), clock.data()});
}

std::int64_t wall_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace corvella

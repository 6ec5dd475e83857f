// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvella {

enum class PauseKind { one_hour, until_tomorrow };

// The hour of the next day at which "until tomorrow" ends, local time.
inline constexpr int kTomorrowHour = 8;

// When a pause chosen at `now_ms` ends, in milliseconds since 1970 (UTC). "Until tomorrow" ends at
// kTomorrowHour on the next local calendar day. A `length` given for tests replaces both lengths.
[[nodiscard]] std::int64_t pause_end(PauseKind kind, std::int64_t now_ms,
                                     std::optional<std::chrono::milliseconds> length = std::nullopt);

// "until 14:05", "until tomorrow 08:00" or "until 2026-12-16 08:00", in local time, as seen at `now_ms`,
// in the user's language.
[[nodiscard]] std::string pause_end_text(std::int64_t until_ms, std::int64_t now_ms);

// Milliseconds since 1970 (UTC) now.
[[nodiscard]] std::int64_t wall_clock_ms();

}  // namespace corvella

// SPDX-License-Identifier: MIT
#include "tray/tray_commands.h"

#include <cstdint>
#include <limits>

#include "tray/tray.h"

namespace corvella {

namespace {

using bridge::Args;
using bridge::Json;

// Turns an optional_bool reading into a required one: a parse failure is passed on with its kind
// kept, an absent key becomes args.invalid's failure naming that key, and a present value is
// unwrapped.
Result<bool> required_bool(const Args& args, std::string_view key) {
  auto value = args.optional_bool(key);
  if (!value.ok()) return fail(value.failure());
  if (!value.value().has_value()) return args.invalid(key, "missing required key");
  return *value.value();
}

// Reads the key as an unsigned 64-bit number, then rejects anything above the 32-bit maximum, so
// 4294967296 fails with the range message instead of wrapping to 0 in the cast below.
Result<std::uint32_t> required_u32(const Args& args, std::string_view key) {
  auto value = args.optional_u64(key);
  if (!value.ok()) return fail(value.failure());
  if (!value.value().has_value()) return args.invalid(key, "missing required key");
  if (*value.value() > std::numeric_limits<std::uint32_t>::max()) {
    return args.invalid(key, "expected a whole number from 0 to 4294967295");
  }
  return static_cast<std::uint32_t>(*value.value());
}

}  // namespace

void register_tray_commands(bridge::CommandRegistry& registry, const TrayStateSlot& state,
                            const std::shared_ptr<platform::Platform>& platform, TrayStatusHook on_status) {
  // The lambda captures copies of the slot, the platform pointer and the hook, so they outlive
  // this call; the slot itself is invoked only when the command runs.
  registry.add_simple("update_tray_menu", [state, platform, on_status](const Args& args) -> Result<Json> {
    // Every argument is read before anything changes, so a bad one leaves the status as it was.
    auto watching = required_bool(args, "watching");
    if (!watching.ok()) return fail(watching.failure());
    auto session_count = required_u32(args, "sessionCount");
    if (!session_count.ok()) return fail(session_count.failure());
    auto signed_in = required_bool(args, "signedIn");
    if (!signed_in.ok()) return fail(signed_in.failure());
    auto problem = args.optional_bool("problem");
    if (!problem.ok()) return fail(problem.failure());
    auto waiting = args.optional_bool("waitingForNetwork");
    if (!waiting.ok()) return fail(waiting.failure());
    auto can_start = args.optional_bool("canStart");
    if (!can_start.ok()) return fail(can_start.failure());
    auto paused_until = args.optional_u64("pausedUntil");
    if (!paused_until.ok()) return fail(paused_until.failure());
    // Absent optional keys fall back to false, and pausedUntil to 0, which TrayStatus::paused()
    // reads as not paused; the initializers follow TrayStatus's field order.
    const TrayStatus status{watching.value(),
                            session_count.value(),
                            signed_in.value(),
                            problem.value().value_or(false),
                            waiting.value().value_or(false),
                            can_start.value().value_or(false),
                            paused_until.value().value_or(0)};

    auto tray = state();
    // With no tray state yet, nothing is stored and the hook is not called.
    if (!tray) return fail_text("Tray icon not found");
    {
      // The lock covers only the store, so the hook and the refresh below run without holding it.
      std::lock_guard lock(tray->lock);
      tray->status = status;
    }
    // The hook is told before the refresh, so it still hears of a status the icon then fails to
    // show.
    if (on_status) on_status(status);
    // The status stays stored even when the icon cannot show it.
    if (auto refreshed = refresh_tray(*platform, tray->product_name, status); !refreshed)
      return fail(refreshed.failure());
    // Success carries no data: the page receives JSON null.
    return Json(nullptr);
  });
}

}  // namespace corvella

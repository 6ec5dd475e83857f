// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

#include "platform/delayed_task.h"

namespace corvella::platform::gtk {

// A one-shot timer of the default main context; cancelling also removes its source.
[[nodiscard]] DelayedTask main_context_timer(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace corvella::platform::gtk

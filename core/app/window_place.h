// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/platform.h"
#include "services/store/key_value_store.h"

namespace corvella {

// Where the main window was when it was last moved or resized, as the page keeps it: the frame's
// top-left corner and the inner size, in logical pixels.
struct WindowPlace {
  platform::Point position;
  platform::Size size;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The page's store file and key for it. The window is made before the page runs, so the core reads
// the place itself and the window opens where it will stay instead of jumping there.
inline constexpr const char* kWindowPlaceFile = "settings.json";
inline constexpr const char* kWindowPlaceKey = "windowPlace";

// A stored place, or none when the value is missing or damaged (the page's own rule: whole
// numbers, sizes from 1, every value within ±32767).
[[nodiscard]] std::optional<WindowPlace> parse_window_place(const services::KeyValueStore::Document& value);

// The place in the store, read once at start; a store that cannot be read has none.
[[nodiscard]] std::optional<WindowPlace> stored_window_place(const services::KeyValueStore& store);

}  // namespace corvella

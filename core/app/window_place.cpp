// SPDX-License-Identifier: MIT
#include "app/window_place.h"

#include <cstdint>

namespace corvella {
namespace {

constexpr int kLargestCoordinate = 32767;

// Answers an integer in [least, 32767] or none; a fraction, a string or an out-of-range number all
// count as damaged.
std::optional<int> whole(const services::KeyValueStore::Document& object, const char* key, int least) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  // Non-negative numbers may be held unsigned, so they are range-checked as uint64 before any
  // cast; a width of 4294967296 is refused rather than wrapping to 0.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(kLargestCoordinate)) return std::nullopt;
    if (static_cast<int>(value) < least) return std::nullopt;
    return static_cast<int>(value);
  }
  const auto value = found->get<std::int64_t>();
  if (value < least || value > kLargestCoordinate) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<WindowPlace> parse_window_place(const services::KeyValueStore::Document& value) {
  if (!value.is_object()) return std::nullopt;
  // Positions range over ±32767 while sizes start at 1, so a stored width of 0 drops the place.
  const auto x = whole(value, "x", -kLargestCoordinate);
  const auto y = whole(value, "y", -kLargestCoordinate);
  const auto width = whole(value, "width", 1);
  const auto height = whole(value, "height", 1);
  // One bad field discards the whole place rather than mixing stored and default values.
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowPlace{{*x, *y}, {*width, *height}};
}

std::optional<WindowPlace> stored_window_place(const services::KeyValueStore& store) {
  const auto value = store.peek(kWindowPlaceFile, kWindowPlaceKey);
  if (!value) return std::nullopt;
  return parse_window_place(*value);
}

}  // namespace corvella

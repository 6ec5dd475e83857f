// SPDX-License-Identifier: MIT
#include "bridge/args.h"

namespace corvella::bridge {

// Gives messages such as "invalid args `enabled` for command `start_at_login`: expected a boolean
// or null", with the invalid_argument code.
Failure Args::invalid(std::string_view key, std::string_view reason) const {
  return fail(ErrorCode::invalid_argument, "invalid args `" + std::string(key) + "` for command `" +
                                               command_ + "`: " + std::string(reason));
}

// A key whose value is null is reported as absent, so every reader below treats null like a
// missing key; a required key sent as null fails with "missing required key".
const Json* Args::find(std::string_view key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> Args::required_string(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return invalid(key, "missing required key");
  if (!value->is_string()) return invalid(key, "expected a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return invalid(key, "expected a string or null");
  return std::optional<std::string>{value->get<std::string>()};
}

// Only whole JSON numbers count: 2.5 and 5000.0 are both refused, as a caller that sends a
// fraction has a bug worth hearing about.
Result<std::optional<std::uint64_t>> Args::optional_u64(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::optional<std::uint64_t>{};
  // Non-negative integers are normally held unsigned; the signed branch takes a signed value that
  // is still zero or more, while -1 falls through to the error.
  if (value->is_number_unsigned()) return std::optional<std::uint64_t>{value->get<std::uint64_t>()};
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return std::optional<std::uint64_t>{static_cast<std::uint64_t>(value->get<std::int64_t>())};
  }
  return invalid(key, "expected a non-negative whole number or null");
}

Result<std::optional<std::int64_t>> Args::optional_i64(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::optional<std::int64_t>{};
  // Values above INT64_MAX, such as 9223372036854775808, only exist as unsigned and are refused
  // rather than cast to a negative number.
  if (value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return invalid(key, "number too large");
    return std::optional<std::int64_t>{static_cast<std::int64_t>(value->get<std::uint64_t>())};
  }
  if (value->is_number_integer()) return std::optional<std::int64_t>{value->get<std::int64_t>()};
  return invalid(key, "expected a whole number or null");
}

Result<std::optional<bool>> Args::optional_bool(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::optional<bool>{};
  if (!value->is_boolean()) return invalid(key, "expected a boolean or null");
  return std::optional<bool>{value->get<bool>()};
}

// Any JSON type is accepted here; the caller checks the shape it needs.
Result<Json> Args::required_value(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return invalid(key, "missing required key");
  return *value;
}

// A failure from required_string is passed on unchanged, so the NUL check only runs on a string
// that was read.
Result<std::string> Args::required_path(std::string_view key) const {
  auto text = required_string(key);
  if (text.ok() && text.value().find('\0') != std::string::npos)
    return invalid(key, "contains a NUL character");
  return text;
}

// An absent or null path stays an empty optional and skips the NUL check.
Result<std::optional<std::string>> Args::optional_path(std::string_view key) const {
  auto text = optional_string(key);
  if (text.ok() && text.value() && text.value()->find('\0') != std::string::npos)
    return invalid(key, "contains a NUL character");
  return text;
}

}  // namespace corvella::bridge

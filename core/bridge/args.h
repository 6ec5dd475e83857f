// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/reply.h"
#include "util/result.h"

namespace corvella::bridge {

// Reads one command's argument object. Every failure names the argument and the command, so the
// page can tell a caller's mistake from the command's own failure.
class Args {
 public:
  Args(const Json& object, std::string_view command) : object_(object), command_(command) {}

  [[nodiscard]] Result<std::string> required_string(std::string_view key) const;
  // Absent and null both mean "not given".
  [[nodiscard]] Result<std::optional<std::string>> optional_string(std::string_view key) const;
  [[nodiscard]] Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  [[nodiscard]] Result<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
  [[nodiscard]] Result<std::optional<bool>> optional_bool(std::string_view key) const;
  [[nodiscard]] Result<Json> required_value(std::string_view key) const;
  // A string that names a file: one with a NUL in it is refused, as the system would cut it there.
  [[nodiscard]] Result<std::string> required_path(std::string_view key) const;
  [[nodiscard]] Result<std::optional<std::string>> optional_path(std::string_view key) const;

  [[nodiscard]] Failure invalid(std::string_view key, std::string_view reason) const;

 private:
  [[nodiscard]] const Json* find(std::string_view key) const;

  const Json& object_;
  std::string command_;
};

}  // namespace corvella::bridge

// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "util/error.h"

namespace corvella {

// Wraps an error so that a Result can be built from it unambiguously, even when T is a string.
struct Failure {
  Error error;
};

// A new failure of no particular kind: only its text is known. Named apart from fail() so that
// passing on another result's failure cannot go through its text and lose the kind: that is
// `fail(x.failure())` or TRY.
inline Failure fail_text(std::string message) {
  return Failure{plain_error(std::move(message))};
}

inline Failure fail(ErrorCode code, std::string message, bool transient = false) {
  return Failure{Error{code, std::move(message), std::nullopt, transient}};
}

// Passes on another result's failure, its kind and all.
inline Failure fail(Error error) {
  return Failure{std::move(error)};
}

// A value or one error. GCC 12 has no std::expected; this is all the core needs of it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Failure failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The message of the failure.
  [[nodiscard]] const std::string& error() const { return std::get<1>(state_).message; }
  [[nodiscard]] const Error& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success carries nothing; failure carries one error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure)
      : error_(std::move(failure.error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const std::string& error() const { return error_.message; }
  [[nodiscard]] const Error& failure() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace corvella

// Returns early with the failure of `expr` (any Result), keeping its kind, status and flag.
// A macro because a function cannot return from its caller.
#define TRY(expr) \
  if (auto&& try_result_ = (expr); !try_result_.ok()) return ::corvella::fail(try_result_.failure())

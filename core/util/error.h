// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvella {

// What kind of thing went wrong, for code that must decide (retry or not, which row to show)
// without reading the message, which may quote a server.
enum class ErrorCode {
  failed,            // no finer kind is known
  invalid_argument,  // the caller's arguments did not pass the checks
  cancelled,         // the caller withdrew the request
  network,           // no usable answer: the connection failed, timed out or broke off
  http_status,       // the server answered with a status other than success
  incomplete,        // fewer or other bytes than announced arrived
  empty,             // the answer held no bytes at all
  disk,              // the local file system refused
  folder_missing,    // the local folder went away under a running download
  internal,          // the program could not set itself up for the request
};

// The name the page sees, e.g. "http_status".
[[nodiscard]] std::string_view code_name(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::failed;
  std::string message;
  // The server's status, for `http_status`.
  std::optional<int> status;
  // Worth another attempt soon: the fault is likely to pass by itself.
  bool transient = false;
};

// An error of no particular kind, known only by its text.
[[nodiscard]] Error plain_error(std::string message);

// `inner` told with `prefix` before its message, its kind, status and flag kept.
[[nodiscard]] Error prefixed(std::string_view prefix, Error inner);

}  // namespace corvella

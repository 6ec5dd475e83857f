// SPDX-License-Identifier: MIT
#include "util/error.h"

#include <utility>

namespace corvella {

// Each enumerator maps to its own spelling; the return after the switch covers a value outside the
// enumeration, which falls back to "failed".
std::string_view code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::failed:
      return "failed";
    case ErrorCode::invalid_argument:
      return "invalid_argument";
    case ErrorCode::cancelled:
      return "cancelled";
    case ErrorCode::network:
      return "network";
    case ErrorCode::http_status:
      return "http_status";
    case ErrorCode::incomplete:
      return "incomplete";
    case ErrorCode::empty:
      return "empty";
    case ErrorCode::disk:
      return "disk";
    case ErrorCode::folder_missing:
      return "folder_missing";
    case ErrorCode::internal:
      return "internal";
  }
  return "failed";
}

// The error carries no HTTP status and is not marked transient.
Error plain_error(std::string message) {
  return Error{ErrorCode::failed, std::move(message), std::nullopt, false};
}

// The prefix is inserted as given, with no separator: "Download: " before "timed out" gives
// "Download: timed out".
Error prefixed(std::string_view prefix, Error inner) {
  inner.message.insert(0, prefix);
  return inner;
}

}  // namespace corvella

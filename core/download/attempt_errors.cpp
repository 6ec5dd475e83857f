// SPDX-License-Identifier: MIT
#include "download/attempt_errors.h"

#include <string>

#include "net/http_status.h"

namespace corvella::download {

Error cancelled_error() {
  // Cancellation is not transient, so the Downloader stops retrying at once.
  return Error{ErrorCode::cancelled, std::string(kCancelledText), std::nullopt, false};
}

Error status_error(long status, std::optional<std::string_view> body) {
  std::string text =
      "Download failed (" + std::to_string(status) + " " + std::string(net::reason_phrase(status));
  // An empty or absent body adds nothing. For example, a 404 with no body gives "Download failed
  // (404 Not Found)".
  if (body && !body->empty()) text += " \xE2\x80\x94 " + std::string(*body);  // an em dash between blanks
  text += ")";
  // The status is kept in the error for the page; only 502 and 503 are marked transient.
  return Error{ErrorCode::http_status, std::move(text), static_cast<int>(status),
               status == 502 || status == 503};
}

Error transfer_error(const net::HttpFailure& failure, long head_status, const std::optional<Error>& refusal) {
  using Kind = net::HttpFailure::Kind;
  switch (failure.kind) {
    case Kind::cancelled:
      return cancelled_error();
    case Kind::client:
      // Failing to create the client is an internal error and is never retried.
      return Error{ErrorCode::internal, "Could not create HTTP client: " + failure.description, std::nullopt,
                   false};
    case Kind::builder:
    case Kind::send:
    case Kind::redirect:
      return Error{ErrorCode::network, "Network error: " + failure.description, std::nullopt, true};
    case Kind::body:
      // When the head was not 2xx, the body that broke off was an error answer, so its status
      // decides. For example, a 503 whose body broke still reads as a 503 and is retried.
      if (head_status < 200 || head_status > 299) return status_error(head_status, std::nullopt);
      return Error{ErrorCode::network, "Could not read file data: " + failure.description, std::nullopt,
                   true};
    case Kind::sink:
      // The sink's own refusal is passed on as it is, keeping its kind and its retry flag.
      if (refusal) return *refusal;
      return Error{ErrorCode::failed, failure.description, std::nullopt, false};
  }
  // Reached only for a kind value that none of the cases above names.
  return Error{ErrorCode::failed, failure.description, std::nullopt, false};
}

Error short_body_error(std::uint64_t received, std::uint64_t announced) {
  return Error{ErrorCode::incomplete,
               "Incomplete download: got " + std::to_string(received) + " bytes, Content-Length was " +
                   std::to_string(announced),
               std::nullopt, true};
}

Error size_mismatch_error(std::uint64_t received, std::uint64_t expected) {
  return Error{ErrorCode::incomplete,
               "Incomplete download: got " + std::to_string(received) + " bytes, remote size was " +
                   std::to_string(expected),
               std::nullopt, true};
}

Error empty_error() {
  // An empty body is not transient: another attempt is not made for it.
  return Error{ErrorCode::empty, "Download was empty", std::nullopt, false};
}

}  // namespace corvella::download

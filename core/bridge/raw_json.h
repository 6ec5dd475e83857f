// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace corvella::bridge {

// A JSON text from outside, checked to be exactly one well-formed value, so that a reply can carry
// it as it is instead of as an escaped string that the page would have to parse a second time.
// Whatever a server sends, a checked text cannot end the member it is written into or add another.
class RawJson {
 public:
  // Null unless `text` is one JSON value (RFC 8259: UTF-8 without a byte order mark, only JSON's
  // own blanks around it, finite numbers, no lone surrogate) nested no deeper than
  // kMaxJsonNesting levels. Takes the text, as it is, only when it passes.
  [[nodiscard]] static std::optional<RawJson> check(std::string& text);

  [[nodiscard]] const std::string& text() const { return text_; }
  // The text itself, for a reply that writes it in place.
  [[nodiscard]] std::string release() && { return std::move(text_); }

 private:
  explicit RawJson(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace corvella::bridge

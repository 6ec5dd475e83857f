// SPDX-License-Identifier: MIT
#include "signin/completion.h"

#include <cstdint>

#include "bridge/json_limits.h"

namespace corvella::signin {

using bridge::Json;

namespace {

// True only for an object whose "tokens" member is an object holding a non-empty string
// "accessToken"; an empty string does not count.
bool has_access_token(const Json& value) {
  if (!value.is_object()) return false;
  auto tokens = value.find("tokens");
  if (tokens == value.end() || !tokens->is_object()) return false;
  auto token = tokens->find("accessToken");
  return token != tokens->end() && token->is_string() && !token->get_ref<const std::string&>().empty();
}

// One hex digit in either case becomes its value, and anything else becomes -1; callers test for a
// negative result to reject an escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks one encoded character at a time: the lead byte gives the length (1 to 4) and its payload
// bits, and each continuation byte must be 10xxxxxx and adds six more bits.
bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xE0U) == 0xC0U) {
      length = 2;
      code = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3;
      code = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4;
      code = lead & 0x07U;
    } else {
      // A stray continuation byte, or a lead byte of F8 or above, ends the check here.
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0U) != 0x80U) return false;
      code = (code << 6U) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below kLeast[2] = 0x80, so it is overlong; ED A0 80 gives
    // 0xD800, a surrogate; F4 90 80 80 gives 0x110000, past the last code point.
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The text comes from a remote page: the same bounds as a call from our own.
std::optional<Json> parse_json(std::string_view text) {
  // Size and nesting are checked on the raw text first, so an oversized or deeply nested text is
  // refused before the parser builds anything.
  if (text.size() > bridge::kMaxMessageBytes || bridge::nests_deeper_than(text, bridge::kMaxJsonNesting)) {
    return std::nullopt;
  }
  // With exceptions off, the parser returns a discarded value on bad input instead of throwing.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool is_token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '~' || c == '+' || c == '/';
}

// Width of the percent escape at `at`, or 0 when there is none.
std::size_t escape_width(std::string_view text, std::size_t at) {
  // Both hex digits must lie inside the text: "%4" at the very end has width 0.
  if (text[at] != '%' || at + 2 >= text.size()) return 0;
  return hex_value(text[at + 1]) >= 0 && hex_value(text[at + 2]) >= 0 ? 3 : 0;
}

// Encoded "+", "/" and "=" belong to a token (Base64), so they keep it one run.
bool is_token_escape(std::string_view escape) {
  for (std::string_view known : {"%2B", "%2b", "%2F", "%2f", "%3D", "%3d"}) {
    if (escape == known) return true;
  }
  return false;
}

}  // namespace

bool is_oauth_completion(const Json& value) {
  if (!value.is_object()) return false;
  // An "error" member set to null does not count; any other value counts, whatever its type.
  if (auto error = value.find("error"); error != value.end() && !error->is_null()) return true;
  if (has_access_token(value)) return true;
  // The token may sit at the top, under "data", or under "data"."data"; nothing deeper is
  // searched.
  auto data = value.find("data");
  if (data == value.end() || !data->is_object()) return false;
  if (has_access_token(*data)) return true;
  auto inner = data->find("data");
  return inner != data->end() && inner->is_object() && has_access_token(*inner);
}

std::string percent_decode_text(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" with fewer than two bytes after it, or followed by a non-hex character, is copied as
    // is: "%zz" stays "%zz".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>((high << 4) | low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  // Decoding is all or nothing: if the decoded bytes are not UTF-8 (say from "%FF"), the whole
  // original text is returned undecoded.
  if (!is_valid_utf8(decoded)) return std::string(text);
  return decoded;
}

std::optional<Json> completion_from_text(std::string_view text) {
  if (text.empty() || text == "null") return std::nullopt;
  // The decoded form is tried first and then the text as captured, so both an encoded fragment and
  // plain JSON that happens to contain "%" are accepted.
  auto parsed = parse_json(percent_decode_text(text));
  if (!parsed) parsed = parse_json(text);
  if (!parsed) return std::nullopt;
  Json payload = std::move(*parsed);
  // One "data" level is peeled here. Because is_oauth_completion searches two more, a token may
  // sit up to three "data" levels below the captured top.
  if (payload.is_object() && payload.contains("data")) payload = Json(payload["data"]);
  if (!is_oauth_completion(payload)) return std::nullopt;
  return payload;
}

std::string unwrap_probe_result(std::string_view json) {
  if (auto value = parse_json(json); value && value->is_string()) return value->get<std::string>();
  // When the text is not a JSON string, every leading and trailing double quote is stripped:
  // `""x""` becomes x, and a text made only of quotes becomes empty.
  const auto first = json.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  const auto last = json.find_last_not_of('"');
  return std::string(json.substr(first, last - first + 1));
}

std::string masked_preview(std::string_view text, std::size_t limit) {
  static constexpr std::size_t kLongestVisibleRun = 15;
  std::string masked(text);
  std::size_t run_start = 0;
  std::size_t i = 0;
  // A run longer than kLongestVisibleRun bytes is overwritten in place with as many '*', so the
  // masked text keeps its length and later offsets stay valid.
  auto close_run = [&] {
    if (i - run_start > kLongestVisibleRun) masked.replace(run_start, i - run_start, i - run_start, '*');
  };
  while (i < text.size()) {
    const std::size_t escape = escape_width(text, i);
    std::size_t width = 0;
    if (escape > 0) {
      // An escape joins the run only when it encodes "+", "/" or "="; any other escape, such as
      // "%20", ends the run and is skipped whole.
      width = is_token_escape(text.substr(i, escape)) ? escape : 0;
    } else if (is_token_char(text[i])) {
      width = 1;
    }
    // For example, in "id=abc" the "=" is not a token character, so it closes the short run "id",
    // which is kept, and a new run starts after it.
    if (width == 0) {
      close_run();
      i += escape > 0 ? escape : 1;
      run_start = i;
      continue;
    }
    i += width;
  }
  close_run();

  // Cut at a character boundary: a UTF-8 continuation byte never starts a character.
  std::size_t characters = 0;
  // Characters are counted by their lead bytes, so a cut never splits a multi-byte character: with
  // limit 3, "aé b" gives "aé " with the é whole.
  for (std::size_t at = 0; at < masked.size(); ++at) {
    if ((static_cast<unsigned char>(masked[at]) & 0xC0U) == 0x80U) continue;
    if (characters == limit) return masked.substr(0, at);
    ++characters;
  }
  return masked;
}

}  // namespace corvella::signin

// SPDX-License-Identifier: MIT
#include "bridge/raw_json.h"

#include <nlohmann/json.hpp>

#include "bridge/json_limits.h"

namespace corvella::bridge {

std::optional<RawJson> RawJson::check(std::string& text) {
  // The parser would skip a byte order mark, which the page's JSON.parse refuses: the whole reply
  // would then be lost.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (nests_deeper_than(text, kMaxJsonNesting)) return std::nullopt;
  // Reads without building anything, and without recursion.
  if (!nlohmann::json::accept(text)) return std::nullopt;
  return RawJson(std::move(text));
}

}  // namespace corvella::bridge

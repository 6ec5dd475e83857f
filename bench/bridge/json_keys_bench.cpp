// SPDX-License-Identifier: MIT
// Time to take an argument object of a million keys across the bridge: the size and depth checks
// on the text, then the parse into the bridge's JSON type. Goal: well under a second (release).
#include <chrono>
#include <cstdio>
#include <string>

#include "bridge/json_limits.h"
#include "bridge/reply.h"

int main() {
  std::string text = "{";
  for (int i = 0; i < 1'000'000; ++i) text += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
  text += "}";

  const auto start = std::chrono::steady_clock::now();
  const bool too_big = text.size() > corvella::bridge::kMaxMessageBytes;
  const bool too_deep = corvella::bridge::nests_deeper_than(text, corvella::bridge::kMaxJsonNesting);
  const auto value = corvella::bridge::Json::parse(text, nullptr, false);
  const auto lookup = value.find("999999");
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);

  std::printf("1,000,000 keys (%zu bytes, refused by size: %s, by depth: %s): %.0f ms, last key found: %s\n",
              text.size(), too_big ? "yes" : "no", too_deep ? "yes" : "no", took.count(),
              lookup != value.end() ? "yes" : "no");
  return 0;
}

// SPDX-License-Identifier: MIT
// Reads one JSON object per line, {"input": "...", "base": "..." or null}, and prints one JSON object
// per line: the URL's attributes, or {"failure": "<reason>"}. With --known-gaps it prints the
// known-gaps table instead. Used by url_differential.mjs.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "net/url.h"
#include "net/url_known_gaps.h"

namespace {

nlohmann::json describe(const corvella::net::Url& url) {
  return {
      {"href", url.href()},         {"origin", url.origin()},     {"protocol", url.protocol()},
      {"username", url.username()}, {"password", url.password()}, {"host", url.host()},
      {"hostname", url.hostname()}, {"port", url.port()},         {"pathname", url.pathname()},
      {"search", url.search()},     {"hash", url.hash()},
  };
}

nlohmann::json run(const nlohmann::json& request) {
  const auto& base_text = request.at("base");
  std::optional<corvella::net::Url> base;
  if (base_text.is_string()) {
    auto parsed = corvella::net::parse_url(base_text.get<std::string>());
    if (!parsed.ok()) return {{"failure", "base: " + parsed.error()}};
    base = std::move(parsed.value());
  }
  auto url = corvella::net::parse_url(request.at("input").get<std::string>(), base ? &*base : nullptr);
  if (!url.ok()) return {{"failure", url.error()}};
  return describe(url.value());
}

void print_known_gaps() {
  nlohmann::json gaps = nlohmann::json::array();
  for (const auto& gap : corvella::net::testdata::kKnownGaps) {
    gaps.push_back({{"file", gap.file}, {"input", gap.input}, {"reason", gap.reason}});
  }
  for (const auto& vector : corvella::net::testdata::kSupersededVectors) {
    gaps.push_back(
        {{"file", vector.file}, {"input", vector.input}, {"now", vector.now}, {"reason", vector.section}});
  }
  std::cout << gaps.dump() << '\n';
}

void answer_each_line() {
  std::string line;
  while (std::getline(std::cin, line)) {
    nlohmann::json result;
    try {
      result = run(nlohmann::json::parse(line));
    } catch (const nlohmann::json::exception& error) {
      result = {{"error", error.what()}};
    }
    std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string_view(argv[1]) == "--known-gaps") {
      print_known_gaps();
    } else {
      answer_each_line();
    }
  } catch (const std::exception& error) {
    std::cerr << "url_cli: " << error.what() << '\n';
    return 2;
  }
  return 0;
}

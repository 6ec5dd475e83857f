// SPDX-License-Identifier: MIT
// The URL Standard's test vectors (vendored in data/), one test per vector: urltestdata.json through the URL
// parser, toascii.json through the host parser, and percent-encoding.json through a query.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "net/url.h"
#include "net/url_known_gaps.h"

namespace corvella::net {
namespace {

using nlohmann::json;
using testdata::find_known_gap;

// Some inputs hold unpaired UTF-16 surrogates, which no UTF-8 string can carry (and which the JSON
// reader rejects). The URL API takes a USVString, which turns each of them into U+FFFD; the same
// is done here, on the escapes, before the text is read.
std::string with_lone_surrogates_replaced(const std::string& text) {
  const auto unit_at = [&](std::size_t at) -> std::optional<unsigned> {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    return static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
  };
  const auto is_high = [](std::optional<unsigned> u) { return u && *u >= 0xD800 && *u <= 0xDBFF; };
  const auto is_low = [](std::optional<unsigned> u) { return u && *u >= 0xDC00 && *u <= 0xDFFF; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const auto unit = unit_at(i);
    if (is_high(unit) && is_low(unit_at(i + 6))) {
      out.append(text, i, 12);
      i += 11;
    } else if (is_high(unit) || is_low(unit)) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 2);  // any other escape, "\\" included, is kept whole
      i += 1;
    }
  }
  return out;
}

json load_vectors(const std::string& file) {
  std::ifstream stream(std::string(CORVELLA_URL_TESTDATA_DIR) + "/" + file);
  if (!stream) return json::array();
  std::stringstream text;
  text << stream.rdbuf();
  return json::parse(with_lone_surrogates_replaced(text.str()));
}

struct Vector {
  std::string file;
  std::size_t index = 0;  // position in the file, comments included
  json data;
};

void PrintTo(const Vector& vector, std::ostream* out) {
  *out << vector.file << " #" << vector.index << ": " << vector.data.dump();
}

std::vector<Vector> vectors_of(const std::string& file) {
  std::vector<Vector> vectors;
  const json all = load_vectors(file);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].is_object()) vectors.push_back({file, i, all[i]});
  }
  return vectors;
}

// "123_http_example_org_": the index keeps names unique, the input tells them apart when reading.
std::string vector_name(const ::testing::TestParamInfo<Vector>& info) {
  std::string name = std::to_string(info.param.index) + "_";
  for (const char c : info.param.data.value("input", std::string()).substr(0, 40)) {
    name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return name;
}

// A known gap must still differ; once it passes, its entry has to go.
void expect_still_a_gap(const testdata::KnownGap& gap, bool matches) {
  EXPECT_FALSE(matches) << "listed as a known gap but now gives the expected result; remove it from "
                           "url_known_gaps.h";
  if (!matches) GTEST_SKIP() << "known gap: " << gap.reason;
}

class UrlTestData : public ::testing::TestWithParam<Vector> {};

TEST_P(UrlTestData, ParsesAsExpected) {
  const json& vector = GetParam().data;
  const std::string input = vector.at("input");
  std::optional<Url> base;
  if (vector.at("base").is_string()) {
    auto parsed_base = parse_url(vector.at("base").get<std::string>());
    ASSERT_TRUE(parsed_base.ok()) << "base: " << parsed_base.error();
    base = std::move(parsed_base.value());
  }
  const auto url = parse_url(input, base ? &*base : nullptr);
  const bool expect_failure = vector.value("failure", false);

  if (const auto* gap = find_known_gap("urltestdata.json", input)) {
    expect_still_a_gap(*gap, url.ok() != expect_failure && (!url.ok() || url->href() == vector.at("href")));
    return;
  }
  if (const auto* superseded = testdata::find_superseded("urltestdata.json", input)) {
    ASSERT_TRUE(url.ok()) << superseded->section << ": " << url.error();
    EXPECT_EQ(url->href(), superseded->now) << superseded->section;
    return;
  }
  if (expect_failure) {
    EXPECT_FALSE(url.ok()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->href(), vector.at("href"));
  if (vector.contains("origin")) {
    EXPECT_EQ(url->origin(), vector.at("origin"));
  }
  EXPECT_EQ(url->protocol(), vector.at("protocol"));
  EXPECT_EQ(url->username(), vector.at("username"));
  EXPECT_EQ(url->password(), vector.at("password"));
  EXPECT_EQ(url->host(), vector.at("host"));
  EXPECT_EQ(url->hostname(), vector.at("hostname"));
  EXPECT_EQ(url->port(), vector.at("port"));
  EXPECT_EQ(url->pathname(), vector.at("pathname"));
  EXPECT_EQ(url->search(), vector.at("search"));
  EXPECT_EQ(url->hash(), vector.at("hash"));

  // What the parser writes it must read back unchanged: addresses are stored and passed on as text.
  const auto again = parse_url(url->href());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Vectors, UrlTestData, ::testing::ValuesIn(vectors_of("urltestdata.json")),
                         vector_name);

class ToAsciiData : public ::testing::TestWithParam<Vector> {};

TEST_P(ToAsciiData, HostParsesAsExpected) {
  const json& vector = GetParam().data;
  const std::string input = vector.at("input");
  const auto host = parse_host(input, /*special=*/true);
  const json& output = vector.at("output");

  if (const auto* gap = find_known_gap("toascii.json", input)) {
    expect_still_a_gap(*gap, output.is_null() ? !host.ok() : host.ok() && host->serialized == output);
    return;
  }
  if (const auto* superseded = testdata::find_superseded("toascii.json", input)) {
    ASSERT_TRUE(host.ok()) << superseded->section << ": " << host.error();
    EXPECT_EQ(host->serialized, superseded->now) << superseded->section;
    return;
  }
  if (output.is_null()) {
    EXPECT_FALSE(host.ok()) << "parsed as " << host->serialized;
  } else {
    ASSERT_TRUE(host.ok()) << host.error();
    EXPECT_EQ(host->serialized, output);
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, ToAsciiData, ::testing::ValuesIn(vectors_of("toascii.json")), vector_name);

class PercentEncodingData : public ::testing::TestWithParam<Vector> {};

TEST_P(PercentEncodingData, QueryIsEncodedAsUtf8) {
  const json& vector = GetParam().data;
  const auto url = parse_url("https://doesnotmatter.invalid/?" + vector.at("input").get<std::string>());
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->search(), "?" + vector.at("output").at("utf-8").get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Vectors, PercentEncodingData,
                         ::testing::ValuesIn(vectors_of("percent-encoding.json")), vector_name);

// Without this, a missing data folder would run no vector at all and still pass.
TEST(UrlVectorFiles, AreFound) {
  for (const char* file : {"urltestdata.json", "toascii.json", "percent-encoding.json"}) {
    EXPECT_FALSE(vectors_of(file).empty()) << file << " not found in " << CORVELLA_URL_TESTDATA_DIR;
  }
}

}  // namespace
}  // namespace corvella::net

// SPDX-License-Identifier: MIT
#include "util/indexed_ordered_map.h"

#include <gtest/gtest.h>

#include "bridge/reply.h"

namespace corvella {
namespace {

using bridge::Json;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(IndexedOrderedMapTest, KeepsInsertionOrderThroughSetsErasesAndCopies) {
  Json object = Json::parse(R"({"b":1,"a":2,"c":3,"a":4})");
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(object["a"], 4);  // a repeated key keeps its place and takes the last value

  object["d"] = 5;
  object["b"] = 6;
  EXPECT_EQ(object.erase("a"), 1U);
  EXPECT_EQ(object.erase("missing"), 0U);
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"b", "c", "d"}));
  // Every lookup still lands after the erase moved the rest up.
  EXPECT_EQ(object.at("b"), 6);
  EXPECT_EQ(object.at("c"), 3);
  EXPECT_EQ(object.at("d"), 5);
  EXPECT_FALSE(object.contains("a"));

  object.erase(object.find("c"));
  const Json copy = object;
  EXPECT_EQ(copy, object);
  EXPECT_EQ(copy.dump(), R"({"b":6,"d":5})");
  EXPECT_EQ(copy.count("d"), 1U);
  EXPECT_EQ(copy.value("b", 0), 6);

  Json built = {{"z", 1}, {"y", 2}};
  built.update(Json{{"x", 3}, {"z", 4}});
  EXPECT_EQ(built.dump(), R"({"z":4,"y":2,"x":3})");
  built.clear();
  EXPECT_TRUE(built.empty());
  built["q"] = 1;
  EXPECT_EQ(built.at("q"), 1);
}

}  // namespace
}  // namespace corvella

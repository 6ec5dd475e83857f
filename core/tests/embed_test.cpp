// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "embed/content_type.h"
#include "embed/embedded_files.h"

namespace corvella::embed {
namespace {

struct TypeCase {
  const char* path;
  const char* type;
};

class ContentTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeTest, FollowsTheExtension) {
  EXPECT_EQ(content_type_for(GetParam().path), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContentTypeTest,
    ::testing::Values(TypeCase{"/index.html", "text/html; charset=utf-8"},
                      TypeCase{"/assets/index-DA-81IAk.js", "text/javascript; charset=utf-8"},
                      TypeCase{"/assets/index-No1P-f3m.css", "text/css; charset=utf-8"},
                      TypeCase{"/assets/Style.CSS", "text/css; charset=utf-8"},
                      TypeCase{"/app-icon.png", "image/png"},
                      TypeCase{"/files/space-grotesk-latin-400.woff2", "font/woff2"},
                      TypeCase{"/logo.svg", "image/svg+xml"}, TypeCase{"/data.json", "application/json"},
                      TypeCase{"/LICENSE", "application/octet-stream"},
                      TypeCase{"/.hidden", "application/octet-stream"},
                      TypeCase{"/dir.js/readme", "application/octet-stream"},
                      TypeCase{"/archive.tar.gz", "application/octet-stream"}));

std::string read_fixture(const std::string& relative) {
  std::ifstream in(std::string(CORVELLA_FIXTURE_PAGE) + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFilesTest, EveryFileOfTheBuildComesBackByteForByte) {
  const auto files = embedded_files();
  ASSERT_EQ(files.size(), 3U);
  for (const auto& file : files) {
    auto bytes = decompress(file);
    ASSERT_TRUE(bytes.ok()) << file.path;
    EXPECT_EQ(bytes.value(), read_fixture(std::string(file.path))) << file.path;
  }
}

TEST(EmbeddedFilesTest, LookupDefaultsToTheIndexAndIgnoresQueryAndFragment) {
  const auto files = embedded_files();
  for (const char* path : {"", "/", "/index.html", "/index.html?v=2", "/index.html#top"}) {
    const auto* file = find_embedded_file(files, path);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(file->path, "/index.html");
  }
  EXPECT_NE(find_embedded_file(files, "/assets/app.js"), nullptr);
  for (const char* path : {"/assets", "/assets/", "/index.htm", "index.html", "/assets/../index.html"}) {
    EXPECT_EQ(find_embedded_file(files, path), nullptr) << path;
  }
}

TEST(EmbeddedFilesTest, ADamagedEntryIsAnErrorNotACrash) {
  const auto& good = embedded_files().front();
  const EmbeddedFile truncated{good.path, good.data, good.compressed_size / 2, good.size};
  EXPECT_FALSE(decompress(truncated).ok());
  const EmbeddedFile wrong_size{good.path, good.data, good.compressed_size, good.size + 1};
  EXPECT_FALSE(decompress(wrong_size).ok());
}

TEST(EmbeddedFilesTest, TheDefaultWindowIconIsThirtyTwoSquareRgba) {
  EXPECT_EQ(default_window_icon_rgba().size(), 32U * 32U * 4U);
}

}  // namespace
}  // namespace corvella::embed

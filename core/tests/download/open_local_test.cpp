// SPDX-License-Identifier: MIT
#include "local/open_local.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/app_harness.h"

namespace corvella::local {
namespace {

namespace fs = std::filesystem;
using bridge::Json;

class OpenLocalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("corvella-open-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "In" / "sub");
    fs::create_directories(base / "Inbox");
    std::ofstream(base / "In" / "a.txt") << "a";
    std::ofstream(base / "Inbox" / "secret.txt") << "s";
    fs::create_symlink(base / "Inbox" / "secret.txt", base / "In" / "link-out.txt");
    fs::create_symlink(base / "In" / "a.txt", base / "Inbox" / "link-in.txt");
  }
  void TearDown() override { fs::remove_all(base); }

  [[nodiscard]] std::string at(const std::string& relative) const { return (base / relative).string(); }

  fs::path base;
};

TEST_F(OpenLocalTest, OnlyPathsInsideTheLocalFolderAreHandedOn) {
  const std::string root = at("In");
  struct Case {
    std::string path;
    std::string answer;  // the resolved path, or the error
  };
  const Case cases[] = {
      {at("In/a.txt"), at("In/a.txt")},
      {at("In"), at("In")},
      {at("In/sub/"), at("In/sub")},
      {at("In/./a.txt"), at("In/a.txt")},
      // A neighbour whose name starts like the folder's is not inside it.
      {at("Inbox/secret.txt"), "Path is outside the local folder"},
      // A link inside the folder that leads out of it is judged by where it leads.
      {at("In/link-out.txt"), "Path is outside the local folder"},
      {at("In/../Inbox/secret.txt"), "Invalid download path"},
      {"In/a.txt", "Download path must be absolute"},
      {"", "Invalid download path"},
      {at("In/missing.txt"), "No such file or directory (os error 2)"},
      {"/", "Path is outside the local folder"},
  };
  for (const Case& c : cases) {
    auto answer = resolve_inside(root, c.path);
    EXPECT_EQ(answer.ok() ? answer.value() : answer.error(), c.answer) << c.path;
  }
  // A link to the folder's own file from outside is followed to where it leads.
  EXPECT_EQ(resolve_inside(root, at("Inbox/link-in.txt")).value(), at("In/a.txt"));
  EXPECT_EQ(resolve_inside("relative", at("In/a.txt")).error(), "Download path must be absolute");
}

TEST_F(OpenLocalTest, CommandsHandTheResolvedPathToThePlatformAndNothingElse) {
  testing::AppHarness harness;
  const Json inside{{"path", at("In/sub/../a.txt")}, {"root", at("In")}};
  // ".." is refused before anything is resolved.
  EXPECT_FALSE(harness.call("open_local_path", inside).ok());
  ASSERT_TRUE(harness.call("open_local_path", {{"path", at("In/a.txt")}, {"root", at("In")}}).ok());
  ASSERT_TRUE(harness.call("show_in_folder", {{"path", at("In/link-out.txt")}, {"root", at("Inbox")}}).ok());
  EXPECT_EQ(harness.call("show_in_folder", {{"path", at("Inbox/secret.txt")}, {"root", at("In")}}).error(),
            "Path is outside the local folder");
  auto missing_root = harness.call("open_local_path", {{"path", at("In/a.txt")}});
  ASSERT_FALSE(missing_root.ok());
  EXPECT_NE(missing_root.error().find("root"), std::string::npos);
  EXPECT_EQ(harness.fake->opened_paths, (std::vector<std::string>{at("In/a.txt")}));
  EXPECT_EQ(harness.fake->shown_paths, (std::vector<std::string>{at("Inbox/secret.txt")}));
}

}  // namespace
}  // namespace corvella::local

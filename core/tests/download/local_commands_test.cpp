// SPDX-License-Identifier: MIT
#include "local/local_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bridge/command_registry.h"
#include "platform/fake/fake_platform.h"
#include "util/base64.h"

namespace corvella::local {
namespace {

namespace fs = std::filesystem;

// One row of the decode table: when `decoded` is null the input must be refused, and `error` is
// the exact message expected from `decode_base64`.
struct Base64Case {
  const char* text;
  const char* decoded;  // nullptr: fails
  const char* error;
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

// Each row either decodes to the exact bytes given or fails with the exact text given. Messages
// are compared literally, so a change to their wording breaks these cases.
TEST_P(Base64Test, StrictStandardAlphabetWithPadding) {
  auto result = decode_base64(GetParam().text);
  if (GetParam().decoded != nullptr) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), GetParam().decoded);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
  }
}

// Lengths 2 and 3 without `=` report padding, while length 5 reports the length, since 5 mod 4 = 1
// can never be valid. A padding `=` followed by more data is reported at the first `=` (code 61,
// offset 2). In "QR==" only one byte comes out, so the low four bits of R (17 = 010001) must be
// zero and are not. In "QUJ=" the low two bits of J (9 = 001001) are not zero either.
INSTANTIATE_TEST_SUITE_P(Table, Base64Test,
                         ::testing::Values(Base64Case{"", "", nullptr}, Base64Case{"QQ==", "A", nullptr},
                                           Base64Case{"QUI=", "AB", nullptr},
                                           Base64Case{"QUJD", "ABC", nullptr},
                                           Base64Case{"+/+/", "\xFB\xFF\xBF", nullptr},
                                           Base64Case{"QQ", nullptr, "Invalid padding"},
                                           Base64Case{"QUI", nullptr, "Invalid padding"},
                                           Base64Case{"QQ=", nullptr, "Invalid padding"},
                                           Base64Case{"QU\nJD", nullptr, "Invalid symbol 10, offset 2."},
                                           Base64Case{"QUJD ", nullptr, "Invalid symbol 32, offset 4."},
                                           Base64Case{"QU-D", nullptr, "Invalid symbol 45, offset 2."},
                                           Base64Case{"QQ==QQ==", nullptr, "Invalid symbol 61, offset 2."},
                                           Base64Case{"QUJDR", nullptr, "Invalid input length: 5"},
                                           Base64Case{"QR==", nullptr, "Invalid last symbol 82, offset 1."},
                                           Base64Case{"QUJ=", nullptr, "Invalid last symbol 74, offset 2."}));

// The four commands through the registry, as the page calls them.
class LocalCommandsTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so parallel runs and separate tests
  // never share a folder. Stale contents from an earlier crashed run are removed before the folder
  // is created.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("corvella-local-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    register_with(platform::kSystemPrograms);
  }
  // The test folder is removed after each test, including any files the commands wrote into it.
  void TearDown() override { fs::remove_all(dir); }

  // Builds a fresh registry and registers the commands on it. The spawn callback records each
  // program and its arguments in `started` and returns whatever `spawn_result` holds at that
  // moment. The sound player is left empty. The call handler reads `registry` when each call
  // arrives, so a test that replaces `registry` later still reaches the new one.
  void register_with(platform::SystemPrograms programs) {
    registry = std::make_unique<bridge::CommandRegistry>(fake, pool);
    register_local_commands(*registry,
                            {programs,
                             "corvella.test",
                             [this](const std::string& program, const std::vector<std::string>& args) {
                               started.push_back({program, args});
                               return spawn_result;
                             },
                             {}});
    fake.set_call_handler(
        [this](const platform::CallOrigin& origin, std::string_view name, std::string_view args,
               platform::ReplyFn reply) { registry->dispatch(origin, name, args, std::move(reply)); });
  }

  // Sends the JSON arguments as text from a fixed main-window origin, as the page would.
  // `value_or` turns a missing answer into a "no answer" failure, so the test sees an error
  // instead of crashing.
  Result<std::string> call(std::string_view name, const nlohmann::json& args) {
    auto answer = fake.call({"main", "corvella://app/index.html"}, name, args.dump());
    return answer->value_or(fail_text("no answer"));
  }

  // Reads the whole file in binary mode, so the bytes compared are exactly those written.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir;
  platform::FakePlatform fake;
  // A single worker is enough for these tests.
  WorkerPool pool{1};
  std::unique_ptr<bridge::CommandRegistry> registry;
  // Holds one entry of program and arguments for each spawn request, in the order they were made.
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  // Left default-constructed for the cases that expect the opener to start, and set to a failure
  // only by the test that checks error text.
  Status spawn_result;
};

// Creating the folder twice succeeds both times. An existing regular file gives the system's
// EEXIST text. Relative paths, empty paths and paths with a `..` component are refused. A missing
// argument names `path` in its message.
TEST_F(LocalCommandsTest, EnsureDirectory) {
  EXPECT_EQ(call("ensure_directory", {{"path", (dir / "a" / "b").string()}}).value(), "null");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_EQ(call("ensure_directory", {{"path", (dir / "a" / "b").string()}}).value(), "null");

  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(call("ensure_directory", {{"path", (dir / "file").string()}}).error(),
            "File exists (os error 17)");
  EXPECT_EQ(call("ensure_directory", {{"path", "relative/dir"}}).error(), "Download path must be absolute");
  // This confirms the relative path was refused before anything was created under the working
  // directory.
  EXPECT_FALSE(fs::exists("relative"));
  EXPECT_EQ(call("ensure_directory", {{"path", ""}}).error(), "Invalid download path");
  EXPECT_EQ(call("ensure_directory", {{"path", (dir / ".." / "x").string()}}).error(),
            "Invalid download path");
  EXPECT_NE(call("ensure_directory", nlohmann::json::object()).error().find("`path`"), std::string::npos);
}

// `cut` is the part of the path before the NUL. Nothing may appear there, which shows the path was
// refused outright and not cut short at the NUL.
TEST_F(LocalCommandsTest, PathsWithANulAreRefusedAndNothingIsWritten) {
  const std::string cut = (dir / "a").string();
  const std::string with_nul = cut + std::string("\0b", 2);
  for (const auto& [command, args] : std::vector<std::pair<const char*, nlohmann::json>>{
           {"ensure_directory", {{"path", with_nul}}},
           {"write_downloaded_file", {{"path", with_nul}, {"dataBase64", "aGVsbG8="}}}}) {
    auto answer = call(command, args);
    ASSERT_FALSE(answer.ok()) << command;
    EXPECT_EQ(answer.error(),
              "invalid args `path` for command `" + std::string(command) + "`: contains a NUL character");
    EXPECT_FALSE(fs::exists(cut)) << command;
  }
}

// The command creates missing parents, replaces the old contents, and accepts empty data. Bad data
// leaves the old file as it was.
TEST_F(LocalCommandsTest, WriteDownloadedFile) {
  const auto target = dir / "new" / "sub" / "f.bin";
  EXPECT_EQ(call("write_downloaded_file", {{"path", target.string()}, {"dataBase64", "aGVsbG8="}}).value(),
            "null");
  EXPECT_EQ(read(target), "hello");  // parents created
  EXPECT_EQ(call("write_downloaded_file", {{"path", target.string()}, {"dataBase64", "Ynll"}}).value(),
            "null");
  EXPECT_EQ(read(target), "bye");  // replaced
  EXPECT_EQ(call("write_downloaded_file", {{"path", target.string()}, {"dataBase64", ""}}).value(), "null");
  EXPECT_EQ(read(target), "");

  std::ofstream(target) << "keep me";
  EXPECT_EQ(call("write_downloaded_file", {{"path", target.string()}, {"dataBase64", "aGVsbG8"}}).error(),
            "Invalid file data: Invalid padding");
  EXPECT_EQ(call("write_downloaded_file", {{"path", target.string()}, {"dataBase64", "aGVs\nbG8="}}).error(),
            "Invalid file data: Invalid symbol 10, offset 4.");
  EXPECT_EQ(read(target), "keep me");
  // The folder still holds only `f.bin`, so a failed decode leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);

  // Any valid final name can be written, the longest included.
  const auto longest = dir / std::string(255, 'x');
  // 255 bytes is the usual limit for one name on Linux file systems. This case passes only if
  // writing the final name needs no longer name beside it.
  EXPECT_EQ(call("write_downloaded_file", {{"path", longest.string()}, {"dataBase64", "aGVsbG8="}}).value(),
            "null");
  EXPECT_EQ(read(longest), "hello");

  // The path is checked before the data is looked at.
  EXPECT_EQ(call("write_downloaded_file", {{"path", "rel"}, {"dataBase64", "!"}}).error(),
            "Download path must be absolute");
  // `blocker` is a regular file. Creating it as a parent gives EEXIST (17). Going one level below
  // it gives ENOTDIR (20).
  std::ofstream(dir / "blocker") << "x";
  EXPECT_EQ(
      call("write_downloaded_file", {{"path", (dir / "blocker" / "f").string()}, {"dataBase64", "QQ=="}})
          .error(),
      "File exists (os error 17)");
  EXPECT_EQ(call("write_downloaded_file",
                 {{"path", (dir / "blocker" / "d" / "f").string()}, {"dataBase64", "QQ=="}})
                .error(),
            "Not a directory (os error 20)");
}

// Another tool's partial file, a planted link and a name of the temporaries' shape: the command
// writes only its own file, and only in the folder the path names.
TEST_F(LocalCommandsTest, WriteDownloadedFileTouchesNothingButItsTarget) {
  fs::create_directories(dir / "In");
  // A `.part` file from another program sits beside the target. It must survive unchanged after
  // the target is written.
  std::ofstream(dir / "In" / "f.bin.part") << "another tool's";
  ASSERT_EQ(call("write_downloaded_file", {{"path", (dir / "In" / "f.bin").string()}, {"dataBase64", "QQ=="}})
                .value(),
            "null");
  EXPECT_EQ(read(dir / "In" / "f.bin"), "A");
  EXPECT_EQ(read(dir / "In" / "f.bin.part"), "another tool's");

  // A name of the same shape as the program's own temporaries is refused, so a target can never
  // clash with one of them.
  const std::string temporary = (dir / "In" / ".0123456789abcdef.corvella-tmp").string();
  EXPECT_EQ(call("write_downloaded_file", {{"path", temporary}, {"dataBase64", "QQ=="}}).error(),
            "Download path has the form of the program's temporary files");

  fs::create_directories(dir / "Elsewhere");
  // `Sub` is a link inside the root that points outside it. Both commands must refuse to follow
  // it, and `Elsewhere` must stay empty.
  fs::create_directory_symlink(dir / "Elsewhere", dir / "In" / "Sub");
  for (const auto& [command, args] : std::vector<std::pair<const char*, nlohmann::json>>{
           {"ensure_directory", {{"path", (dir / "In" / "Sub" / "New").string()}}},
           {"write_downloaded_file",
            {{"path", (dir / "In" / "Sub" / "f.bin").string()}, {"dataBase64", "QQ=="}}},
       }) {
    nlohmann::json with_root = args;
    // `localRoot` marks the folder the user chose. Links are refused only below it.
    with_root["localRoot"] = (dir / "In").string();
    auto answer = call(command, with_root);
    ASSERT_FALSE(answer.ok()) << command;
    EXPECT_EQ(answer.error(), "Not following the symbolic link at " + (dir / "In" / "Sub").string())
        << command;
  }
  EXPECT_TRUE(fs::is_empty(dir / "Elsewhere"));

  // The chosen folder itself may be reached through the user's own link.
  fs::create_directory_symlink(dir / "Elsewhere", dir / "Chosen");
  // Here the chosen folder itself is the link. The write goes through it and lands in `Elsewhere`.
  nlohmann::json args{{"path", (dir / "Chosen" / "f.bin").string()},
                      {"dataBase64", "QQ=="},
                      {"localRoot", (dir / "Chosen").string()}};
  ASSERT_EQ(call("write_downloaded_file", args).value(), "null");
  EXPECT_EQ(read(dir / "Elsewhere" / "f.bin"), "A");
}

TEST_F(LocalCommandsTest, PlayNotificationSoundPlaysTheCompleteEventAndStaysQuietWithoutSound) {
  // This replaces the registry set up for the fixture. The fake's handler dispatches to whichever
  // registry is current, so calls reach this one.
  registry = std::make_unique<bridge::CommandRegistry>(fake, pool);
  std::vector<std::string> played;
  Status outcome;
  // `outcome` is captured by reference, so changing it later changes what the player returns on
  // the next call.
  register_local_commands(*registry, {platform::kSystemPrograms, "corvella.test", {}, [&] {
                                        played.emplace_back("complete");
                                        return outcome;
                                      }});
  EXPECT_EQ(call("play_notification_sound", nlohmann::json::object()).value(), "null");
  EXPECT_EQ(played.size(), 1U);

  // No sound possible: the answer stays null, and only the first failure is logged.
  outcome = fail_text("Not available");
  ::testing::internal::CaptureStderr();
  // Three failing plays each still answer null. Only one line reaches stderr, so repeated failures
  // are not logged again.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(call("play_notification_sound", nlohmann::json::object()).value(), "null");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("Not available"), std::string::npos) << said;
  EXPECT_TRUE(started.empty());  // no player program is started any more
}

struct LinkCase {
  const char* url;
  const char* opened;  // nullptr: refused with `error`
  const char* error;
};

// Reuses the fixture's folder and recording spawn callback, with one link case per run.
class OpenExternalUrlTest : public LocalCommandsTest, public ::testing::WithParamInterface<LinkCase> {};

// An accepted link starts `xdg-open` once, with the normalized URL as its only argument. A refused
// link starts nothing.
TEST_P(OpenExternalUrlTest, OpensOnlyHttpsLinksOfTheService) {
  auto result = call("open_external_url", {{"url", GetParam().url}});
  if (GetParam().opened != nullptr) {
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0].first, "xdg-open");
    EXPECT_EQ(started[0].second, std::vector<std::string>{GetParam().opened});
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
    EXPECT_TRUE(started.empty());
  }
}

// Surrounding spaces are trimmed, including non-ASCII Unicode spaces. An empty path becomes `/`,
// and the host is lowercased. Subdomains and user info are kept. Refused cases are a non-HTTPS
// scheme, an unrelated host, a host that only begins with the service's name, an IP address, and
// text that does not parse as a URL.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenExternalUrlTest,
    ::testing::Values(
        LinkCase{"  https://corvella.test/profile \n", "https://corvella.test/profile", nullptr},
        LinkCase{"\xC2\xA0https://corvella.test\xE2\x80\x83", "https://corvella.test/", nullptr},
        LinkCase{"https://WWW.Corvella.TEST/a?b#c", "https://www.corvella.test/a?b#c", nullptr},
        LinkCase{"https://app.corvella.test/x", "https://app.corvella.test/x", nullptr},
        LinkCase{"https://u:p@corvella.test/", "https://u:p@corvella.test/", nullptr},
        LinkCase{"http://corvella.test/profile", nullptr, "Only HTTPS links are allowed"},
        LinkCase{"mailto:help@corvella.test", nullptr, "Only HTTPS links are allowed"},
        LinkCase{"https://client.memberstack.com/", nullptr, "URL host is not allowed"},
        LinkCase{"https://corvella.test.evil.example/", nullptr, "URL host is not allowed"},
        LinkCase{"https://127.0.0.1/", nullptr, "URL host is not allowed"},
        LinkCase{"not a link", nullptr, "Invalid URL: relative URL without a base"}));

// When the opener cannot start, the spawn failure text is passed back to the page unchanged.
TEST_F(LocalCommandsTest, OpenerThatCannotStartGivesTheSystemsText) {
  spawn_result = fail_text("No such file or directory (os error 2)");
  EXPECT_EQ(call("open_external_url", {{"url", "https://corvella.test/"}}).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace corvella::local

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/posix/files.h"
#include "services/store/key_value_store.h"
#include "support/app_harness.h"
#include "support/temp_folder.h"

namespace corvella {
namespace {

using bridge::Json;
using testing::AppHarness;
using testing::TempFolder;

class StoreServiceTest : public ::testing::Test {
 protected:
  Json call(std::string_view name, Json args) {
    auto answer = harness.call(name, args);
    EXPECT_TRUE(answer.ok()) << name << ": " << answer.error();
    return answer.ok() ? answer.value() : Json();
  }
  Json settings(Json extra = Json::object()) {
    extra["path"] = "settings.json";
    return extra;
  }

  TempFolder folder;
  AppHarness harness{[this](platform::FakePlatform& fake) { fake.data_dir = folder.path() + "/data"; }};
};

TEST_F(StoreServiceTest, ARoundTripThroughTheFileKeepsValuesAndTheOrderOfKeys) {
  EXPECT_EQ(call("store.load", settings()), (Json{{"damaged", false}}));
  EXPECT_EQ(call("store.length", settings()), 0);
  call("store.set", settings({{"key", "zeta"}, {"value", 1}}));
  call("store.set", settings({{"key", "alpha"}, {"value", {{"watching", true}, {"localFolder", "/tmp/ü"}}}}));
  call("store.set", settings({{"key", "seen:https://x:/Storage"}, {"value", Json::array({"/a", "/b"})}}));
  call("store.set", settings({{"key", "zeta"}, {"value", 2}}));  // replacing keeps the first position
  call("store.save", settings());

  // A second program start reads the file back.
  AppHarness restarted([this](platform::FakePlatform& fake) { fake.data_dir = folder.path() + "/data"; });
  ASSERT_EQ(*restarted.call("store.load", settings()), (Json{{"damaged", false}}));
  EXPECT_EQ(*restarted.call("store.keys", settings()), (Json{"zeta", "alpha", "seen:https://x:/Storage"}));
  EXPECT_EQ(*restarted.call("store.get", settings({{"key", "zeta"}})), 2);
  EXPECT_EQ(*restarted.call("store.get", settings({{"key", "alpha"}})),
            (Json{{"watching", true}, {"localFolder", "/tmp/ü"}}));
  EXPECT_EQ(*restarted.call("store.entries", settings()),
            Json::array({Json::array({"zeta", 2}),
                         Json::array({"alpha", {{"watching", true}, {"localFolder", "/tmp/ü"}}}),
                         Json::array({"seen:https://x:/Storage", {"/a", "/b"}})}));
  EXPECT_EQ(*restarted.call("store.values", settings()),
            (Json{2, {{"watching", true}, {"localFolder", "/tmp/ü"}}, {"/a", "/b"}}));
  EXPECT_EQ(*restarted.call("store.length", settings()), 3);
}

TEST_F(StoreServiceTest, KeyOperationsAnswerAsTheirContractSays) {
  call("store.load", settings());
  EXPECT_EQ(call("store.get", settings({{"key", "missing"}})), nullptr);
  EXPECT_EQ(call("store.has", settings({{"key", "missing"}})), false);
  EXPECT_EQ(call("store.delete", settings({{"key", "missing"}})), false);

  // A stored null is a value: the key exists.
  call("store.set", settings({{"key", "nothing"}, {"value", nullptr}}));
  EXPECT_EQ(call("store.has", settings({{"key", "nothing"}})), true);
  EXPECT_EQ(call("store.get", settings({{"key", "nothing"}})), nullptr);

  call("store.set", settings({{"key", "a"}, {"value", "x"}}));
  EXPECT_EQ(call("store.delete", settings({{"key", "a"}})), true);
  EXPECT_EQ(call("store.has", settings({{"key", "a"}})), false);
  EXPECT_EQ(call("store.keys", settings()), (Json{"nothing"}));

  for (const char* emptying : {"store.clear", "store.reset"}) {
    call("store.set", settings({{"key", "b"}, {"value", 1}}));
    EXPECT_EQ(call(emptying, settings()), nullptr);
    EXPECT_EQ(call("store.length", settings()), 0) << emptying;
    EXPECT_EQ(call("store.entries", settings()), Json::array()) << emptying;
  }
}

TEST_F(StoreServiceTest, ReloadDropsUnsavedChangesAndASecondLoadKeepsThem) {
  call("store.set", settings({{"key", "saved"}, {"value", 1}}));
  call("store.save", settings());
  call("store.set", settings({{"key", "unsaved"}, {"value", 2}}));

  EXPECT_EQ(call("store.load", settings()), (Json{{"damaged", false}}));
  EXPECT_EQ(call("store.has", settings({{"key", "unsaved"}})), true);

  EXPECT_EQ(call("store.reload", settings()), (Json{{"damaged", false}}));
  EXPECT_EQ(call("store.keys", settings()), (Json{"saved"}));
}

TEST_F(StoreServiceTest, FilesAreKeptApartByName) {
  call("store.set", {{"path", "a.json"}, {"key", "k"}, {"value", "in a"}});
  call("store.set", {{"path", "b.json"}, {"key", "k"}, {"value", "in b"}});
  call("store.save", {{"path", "a.json"}});
  EXPECT_EQ(call("store.get", {{"path", "b.json"}, {"key", "k"}}), "in b");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"data"}));
  EXPECT_TRUE(std::filesystem::exists(folder.file("data/a.json")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("data/b.json")));
}

// A file name from the page must never reach outside the data folder.
class StorePathTest : public StoreServiceTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StorePathTest, IsRefusedWithTheArgumentAndTheOperationNamed) {
  for (const char* operation : {"store.load", "store.get", "store.set", "store.save", "store.keys"}) {
    auto answer = harness.call(operation, {{"path", GetParam()}, {"key", "k"}, {"value", 1}});
    ASSERT_FALSE(answer.ok()) << operation << " " << Json(GetParam());
    EXPECT_NE(answer.error().find("`path`"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find(operation), std::string::npos) << answer.error();
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("data")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("escaped.json")));
}

INSTANTIATE_TEST_SUITE_P(Table, StorePathTest,
                         ::testing::Values("", ".", "..", "../escaped.json", "sub/settings.json",
                                           "/etc/passwd", "settings.json/", std::string("a\0b", 3)));

// A damaged file is set aside when its document is opened; a call with a bad argument must be
// refused before that happens, so it leaves the folder exactly as it was.
TEST_F(StoreServiceTest, ABadArgumentIsRefusedBeforeAnyFileIsTouched) {
  std::filesystem::create_directories(folder.file("data"));
  std::ofstream(folder.file("data/settings.json")) << "{damaged";
  for (const auto& [operation, args] :
       std::vector<std::pair<const char*, Json>>{{"store.get", settings()},
                                                 {"store.set", settings({{"key", 5}})},
                                                 {"store.has", settings({{"key", nullptr}})},
                                                 {"store.delete", settings({{"key", Json::array()}})}}) {
    auto answer = harness.call(operation, args);
    ASSERT_FALSE(answer.ok()) << operation;
    EXPECT_NE(answer.error().find("`key`"), std::string::npos) << answer.error();
    EXPECT_EQ(folder.names("data"), (std::vector<std::string>{"settings.json"})) << operation;
  }
}

TEST(KeyValueStoreTest, TemporariesOfAnInterruptedSaveAreRemovedAtStartAndNothingElse) {
  TempFolder folder;
  std::filesystem::create_directories(folder.file("data/webview"));
  for (const char* name : {"settings.json", "settings.json.tmp-a1B2c3", "x.tmp-Zz9900", "notes.tmp-abc",
                           "settings.json.damaged", "webview/cache.tmp-a1B2c3"}) {
    std::ofstream(folder.file("data/" + std::string(name))) << "x";
  }
  services::KeyValueStore store(folder.file("data"));
  EXPECT_EQ(folder.names("data"),
            (std::vector<std::string>{"notes.tmp-abc", "settings.json", "settings.json.damaged", "webview"}));
  EXPECT_TRUE(std::filesystem::exists(folder.file("data/webview/cache.tmp-a1B2c3")));
}

TEST(KeyValueStoreTest, LongestNamesAndTooDeepFilesAreHandled) {
  TempFolder folder;
  services::KeyValueStore store(folder.file("data"));
  // The temporary name must fit the file system's limit too.
  const std::string longest(255, 'n');
  ASSERT_TRUE(store.open(longest).ok());
  (*store.document(longest).value())["k"] = 1;
  ASSERT_TRUE(store.save(longest).ok()) << store.save(longest).error();
  EXPECT_EQ(folder.names("data"), (std::vector<std::string>{longest}));

  // Nested past the bridge's limit: kept aside as damaged instead of recursing through it.
  std::ofstream(folder.file("data/deep.json"))
      << "{\"a\":" << std::string(100'000, '[') << std::string(100'000, ']') << "}";
  auto opened = store.open("deep.json");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened.value().damaged);
}

TEST_F(StoreServiceTest, MissingArgumentsAreNamed) {
  auto no_path = harness.call("store.get", {{"key", "k"}});
  ASSERT_FALSE(no_path.ok());
  EXPECT_NE(no_path.error().find("`path`"), std::string::npos) << no_path.error();
  auto no_key = harness.call("store.get", settings());
  ASSERT_FALSE(no_key.ok());
  EXPECT_NE(no_key.error().find("`key`"), std::string::npos) << no_key.error();
  auto wrong_key = harness.call("store.set", settings({{"key", 5}, {"value", 1}}));
  ASSERT_FALSE(wrong_key.ok());
  EXPECT_NE(wrong_key.error().find("`key`"), std::string::npos) << wrong_key.error();
}

// Anything that is not one JSON object is damaged: kept aside under a new name, never overwritten.
class DamagedStoreTest : public StoreServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedStoreTest, IsKeptAsideAndTheStoreStartsEmpty) {
  std::filesystem::create_directories(folder.file("data"));
  folder.write("data/settings.json", GetParam());
  folder.write("data/settings.json.damaged", "an earlier damaged copy");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("store.load", settings()), (Json{{"damaged", true}}));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("settings.json.damaged-1"), std::string::npos) << said;

  EXPECT_EQ(call("store.length", settings()), 0);
  EXPECT_EQ(folder.read("data/settings.json.damaged-1"), GetParam());
  EXPECT_EQ(folder.read("data/settings.json.damaged"), "an earlier damaged copy");
  EXPECT_FALSE(std::filesystem::exists(folder.file("data/settings.json")));

  // The store works on from empty, and the next start finds a sound file.
  call("store.set", settings({{"key", "watching"}, {"value", false}}));
  call("store.save", settings());
  EXPECT_EQ(call("store.reload", settings()), (Json{{"damaged", false}}));
  EXPECT_EQ(call("store.get", settings({{"key", "watching"}})), false);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStoreTest,
                         ::testing::Values("", "{\"appSettings\": {\"watching\": tr", "[1, 2]", "\"text\"",
                                           "42", "null", "{} trailing", "\xff\xfe{}"));

TEST_F(StoreServiceTest, AFileThatCannotBeReadIsAnErrorNotDamage) {
  // A folder where the file should be: reading fails, and nothing may be moved or emptied.
  std::filesystem::create_directories(folder.file("data/settings.json"));
  auto answer = harness.call("store.load", settings());
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.error().find("(os error 21)"), std::string::npos) << answer.error();
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("data/settings.json")));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"data"}));
}

TEST(KeyValueStoreTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  folder.write("settings.json", R"({"kept": true})");
  services::KeyValueStore store(folder.path());
  ASSERT_TRUE(store.open("settings.json").ok());
  (*store.document("settings.json"))->operator[]("kept") = false;

  // The rename cannot replace a folder; the save must say so and clean up after itself.
  std::filesystem::remove(folder.file("settings.json"));
  std::filesystem::create_directories(folder.file("settings.json/inside"));
  auto saved = store.save("settings.json");
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("(os error"), std::string::npos) << saved.error();
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"settings.json"}));
  EXPECT_EQ((*store.document("settings.json"))->at("kept"), false);  // the change is not lost
}

// Runs in the death test's child: starts saving new content, tears the temporary file and dies.
void save_torn_then_crash(const std::string& folder) {
  services::KeyValueStore store(folder, {[](const std::string& temp) {
                                  ::truncate(temp.c_str(), 10);
                                  std::raise(SIGKILL);
                                }});
  auto doc = store.document("settings.json");
  (*doc.value())["appSettings"] = {{"watching", false}, {"localFolder", "/somewhere/else/entirely"}};
  (void)store.save("settings.json");
  std::_Exit(0);
}

// A real crash: the save runs in a child process that is killed after a torn write of the new
// content, just before the rename. The old file must be whole.
TEST(KeyValueStoreDeathTest, ACrashMidSaveLeavesTheOldFileIntact) {
  // Forked, not run again from the start: the child must save into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder folder;
  const std::string old_text =
      "{\n  \"appSettings\": {\"watching\": true, \"localFolder\": \"/home/me/in\"}\n}\n";
  folder.write("settings.json", old_text);

  EXPECT_EXIT(save_torn_then_crash(folder.path()), ::testing::KilledBySignal(SIGKILL), "");

  EXPECT_EQ(folder.read("settings.json"), old_text);
  services::KeyValueStore after(folder.path());
  auto opened = after.open("settings.json");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_FALSE(opened.value().damaged);
  EXPECT_EQ((*after.document("settings.json"))->at("appSettings").at("localFolder"), "/home/me/in");
}

TEST(KeyValueStoreTest, WithoutADataFolderNothingIsReadOrWrittenAtTheRoot) {
  services::KeyValueStore store("");
  auto doc = store.document("settings.json");
  ASSERT_FALSE(doc.ok());
  EXPECT_FALSE(store.save("settings.json").ok());
  EXPECT_FALSE(store.open("settings.json").ok());
}

// After a power loss the settings are either the old file or the new one, and a save that answered
// has reached the disk: the temporary is flushed before the rename, the folder after it.
TEST(KeyValueStoreTest, ASaveFlushesTheFileThenRenamesThenFlushesTheFolder) {
  TempFolder folder;
  services::KeyValueStore store(folder.file("data"));
  (*store.document("settings.json"))->operator[]("a") = 1;
  std::vector<std::string> steps;
  platform::set_durability_trace([&steps](const std::string& step) { steps.push_back(step); });
  const bool saved = store.save("settings.json").ok();
  steps.emplace_back("answered");
  platform::set_durability_trace({});
  ASSERT_TRUE(saved);
  // The folder was new: it is flushed into its parent before anything is written in it.
  ASSERT_EQ(steps.size(), 5U) << ::testing::PrintToString(steps);
  EXPECT_EQ(steps[0], "fsync-dir " + folder.path());
  ASSERT_TRUE(steps[1].starts_with("fsync settings.json.tmp-")) << steps[1];
  const std::string temporary = steps[1].substr(6);
  EXPECT_EQ(steps[2], "rename " + temporary + " settings.json");
  EXPECT_EQ(steps[3], "fsync-dir " + folder.file("data"));
  EXPECT_EQ(steps[4], "answered");
}

TEST(KeyValueStoreTest, SavedFilesAreCompleteJsonWithNoTemporaryLeftBehind) {
  TempFolder folder;
  services::KeyValueStore store(folder.path() + "/new/data");
  (*store.document("settings.json"))->operator[]("a") = "\"quoted\"\n";
  ASSERT_TRUE(store.save("settings.json").ok());
  ASSERT_TRUE(store.save("settings.json").ok());
  EXPECT_EQ(nlohmann::json::parse(folder.read("new/data/settings.json")),
            (nlohmann::json{{"a", "\"quoted\"\n"}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("new/data")), {}), 1);
}

}  // namespace
}  // namespace corvella

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "platform/posix/files.h"
#include "services/store/key_value_store.h"
#include "support/app_harness.h"
#include "support/temp_folder.h"

namespace corvella {
namespace {

using services::KeyValueStore;
using testing::TempFolder;
using Document = KeyValueStore::Document;

// The journal sits beside the file it serves, named after it with ".journal" added; the tests
// below look for it by this name.
constexpr const char* kFile = "settings.json";
constexpr const char* kJournal = "settings.json.journal";

// A fresh store reads the folder as a new program start would. On failure, the failure is recorded
// and an empty Document is returned, so the caller's own checks still run.
Document opened_document(const std::string& folder) {
  KeyValueStore store(folder);
  auto doc = store.document(kFile);
  EXPECT_TRUE(doc.ok()) << doc.error();
  return doc.ok() ? **doc : Document();
}

TEST(StoreJournalTest, AMemberSetReachesTheDiskBeforeTheAnswerWithoutRewritingTheFile) {
  TempFolder folder;
  folder.write(kFile, R"({"seenSizes:s": {"/a": 1}, "other": true})");
  const std::string before = folder.read(kFile);
  KeyValueStore store(folder.path());
  ASSERT_TRUE(store.open(kFile).ok());

  // Each "answered" marker is pushed only after set_member returns. Any fsync listed before a
  // marker therefore happened before that call answered.
  std::vector<std::string> steps;
  platform::set_durability_trace([&steps](const std::string& step) { steps.push_back(step); });
  ASSERT_TRUE(store.set_member(kFile, "seenSizes:s", "/b", 2).ok());
  steps.emplace_back("answered");
  ASSERT_TRUE(store.set_member(kFile, "seenSizes:s", "/c", 3).ok());
  steps.emplace_back("answered");
  // The trace lambda holds a reference to steps, so it is cleared here. Otherwise later platform
  // calls would write into a vector that no longer exists.
  platform::set_durability_trace({});

  // The journal's name is flushed into the folder when it is made, and never again.
  EXPECT_EQ(steps, (std::vector<std::string>{"fsync settings.json.journal", "fsync-dir " + folder.path(),
                                             "answered", "fsync settings.json.journal", "answered"}));
  // Member sets go only to the journal, so the file's text is byte for byte what it was before.
  EXPECT_EQ(folder.read(kFile), before);
  // The in-memory document still shows all three members, the original one and both journaled
  // ones.
  EXPECT_EQ((*store.document(kFile))->at("seenSizes:s"), (Document{{"/a", 1}, {"/b", 2}, {"/c", 3}}));
}

// Runs in the death test's child: one member set, then the process dies without any save.
void set_member_then_crash(const std::string& folder) {
  // No open comes first: set_member alone must load the document and write the journal record.
  KeyValueStore store(folder);
  (void)store.set_member(kFile, "seenSizes:s", "/new", 7);
  // SIGKILL runs no destructors and no save. Only what set_member already put on disk can survive.
  std::raise(SIGKILL);
}

TEST(StoreJournalDeathTest, AMemberSetSurvivesACrashThatFollowsIt) {
  // Forked, not run again from the start: the child must write into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder folder;
  folder.write(kFile, R"({"seenSizes:s": {"/a": 1}})");
  // An empty pattern checks the signal only, not anything the child printed.
  EXPECT_EXIT(set_member_then_crash(folder.path()), ::testing::KilledBySignal(SIGKILL), "");

  // A new store opening the folder must replay the journal record left by the killed child.
  EXPECT_EQ(opened_document(folder.path()).at("seenSizes:s"), (Document{{"/a", 1}, {"/new", 7}}));
  // Reading folded the journal into the file.
  EXPECT_FALSE(std::filesystem::exists(folder.file(kJournal)));
  EXPECT_EQ(Document::parse(folder.read(kFile)).at("seenSizes:s"), (Document{{"/a", 1}, {"/new", 7}}));
}

// name becomes the test's suffix, journal is the raw journal text, and expected is parsed as JSON
// for the comparison.
struct JournalCase {
  const char* name;
  const char* journal;
  const char* expected;  // the "seenSizes:s" member after opening
};

class StoreJournalReplayTest : public ::testing::TestWithParam<JournalCase> {};

// Whatever a crash left in the journal, the records that were whole are kept and the rest is
// dropped without taking the file or the other records with it.
TEST_P(StoreJournalReplayTest, WholeRecordsAreKeptAndTheRestDropped) {
  TempFolder folder;
  folder.write(kFile, R"({"seenSizes:s": {"/a": 1}, "kept": "yes"})");
  // The journal text is written as-is, including torn tails and invalid bytes, before any store
  // opens the folder.
  folder.write(kJournal, GetParam().journal);
  const Document doc = opened_document(folder.path());
  EXPECT_EQ(doc.at("seenSizes:s"), Document::parse(GetParam().expected));
  // A journal of any shape must never touch a key it has no whole record for.
  EXPECT_EQ(doc.at("kept"), "yes");
  EXPECT_FALSE(std::filesystem::exists(folder.file(kJournal)));
  // Nothing of a torn record is ever read again: the next start sees the same document.
  EXPECT_EQ(opened_document(folder.path()), doc);
}

// Records apply in order, so in "two_records" "/a" ends at 5, the later value. In "wrong_shapes"
// every line is dropped: one is an object, one has a non-string member, one has only two elements.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreJournalReplayTest,
    ::testing::Values(
        JournalCase{"empty", "", R"({"/a": 1})"},
        JournalCase{"two_records", "[\"seenSizes:s\",\"/b\",2]\n[\"seenSizes:s\",\"/a\",5]\n",
                    R"({"/a": 5, "/b": 2})"},
        JournalCase{"torn_tail", "[\"seenSizes:s\",\"/b\",2]\n[\"seenSizes:s\",\"/c\",3",
                    R"({"/a": 1, "/b": 2})"},
        // A tail cut right after a value that parses alone still lacks its newline.
        JournalCase{"torn_before_newline", "[\"seenSizes:s\",\"/b\",2]\n[\"seenSizes:s\",\"/c\",3]",
                    R"({"/a": 1, "/b": 2})"},
        JournalCase{"garbage_line_between",
                    "[\"seenSizes:s\",\"/b\",2]\n\xff\xfe zz\n[\"seenSizes:s\",\"/c\",3]\n",
                    R"({"/a": 1, "/b": 2, "/c": 3})"},
        JournalCase{"wrong_shapes", "{\"seenSizes:s\":1}\n[\"seenSizes:s\",4,2]\n[\"seenSizes:s\",\"/d\"]\n",
                    R"({"/a": 1})"},
        JournalCase{"key_not_an_object_yet", "[\"kept2\",\"/x\",1]\n[\"seenSizes:s\",\"/b\",null]\n",
                    R"({"/a": 1, "/b": null})"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StoreJournalTest, ASaveFoldsTheJournalIntoTheFile) {
  TempFolder folder;
  KeyValueStore store(folder.path());
  // The file has never been opened and does not exist, yet a member set still creates the journal.
  ASSERT_TRUE(store.set_member(kFile, "k", "m", "v").ok());
  EXPECT_TRUE(std::filesystem::exists(folder.file(kJournal)));
  ASSERT_TRUE(store.save(kFile).ok());
  EXPECT_FALSE(std::filesystem::exists(folder.file(kJournal)));
  EXPECT_EQ(Document::parse(folder.read(kFile)), (Document{{"k", {{"m", "v"}}}}));
}

TEST(StoreJournalTest, ALongJournalIsFoldedWhileItGrows) {
  TempFolder folder;
  KeyValueStore store(folder.path());
  const std::string padding(1000, 'x');
  std::size_t set = 0;
  // Each record carries 1000 bytes of padding, and the loop stops once the padding reaches twice
  // kJournalFoldBytes. The journal must therefore have been folded at least once along the way.
  while (set * padding.size() < 2 * KeyValueStore::kJournalFoldBytes) {
    ASSERT_TRUE(store.set_member(kFile, "k", "/" + std::to_string(set++), padding).ok());
    // Right after a fold the journal may be gone, so it counts as zero bytes. Otherwise it must
    // stay under the threshold plus about two records.
    ASSERT_LT(std::filesystem::exists(folder.file(kJournal))
                  ? std::filesystem::file_size(folder.file(kJournal))
                  : 0,
              KeyValueStore::kJournalFoldBytes + 2 * padding.size());
  }
  // Every member must survive the folds, whether it ended in the file or the journal.
  EXPECT_EQ(opened_document(folder.path()).at("k").size(), set);
}

TEST(StoreJournalTest, AFailedAppendChangesNothing) {
  TempFolder folder;
  folder.write(kFile, R"({"k": {"m": 1}})");
  KeyValueStore store(folder.path());
  ASSERT_TRUE(store.open(kFile).ok());
  // A folder where the journal should be makes the append fail at the OS level.
  std::filesystem::create_directories(folder.file(kJournal));  // nothing can be appended to a folder
  auto set = store.set_member(kFile, "k", "m", 2);
  ASSERT_FALSE(set.ok());
  EXPECT_NE(set.error().find("(os error"), std::string::npos) << set.error();
  // The failed set leaves the document in memory unchanged: it still holds 1, not 2.
  EXPECT_EQ((*store.document(kFile))->at("k"), (Document{{"m", 1}}));
}

TEST(StoreJournalTest, TheBridgeRowSetsAMemberAndNamesAMissingArgument) {
  TempFolder folder;
  // The harness's data folder is this test's folder, so the bridge call writes where the test can
  // read.
  testing::AppHarness harness([&folder](platform::FakePlatform& fake) { fake.data_dir = folder.path(); });
  // The member name contains a space, and it must come back unchanged.
  bridge::Json args{{"path", kFile}, {"key", "seenSizes:s"}, {"member", "/a b"}, {"value", 12}};
  ASSERT_TRUE(harness.call("store.setMember", args).ok());
  EXPECT_EQ(*harness.call("store.get", {{"path", kFile}, {"key", "seenSizes:s"}}),
            (bridge::Json{{"/a b", 12}}));
  args.erase("member");
  auto refused = harness.call("store.setMember", args);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("member"), std::string::npos) << refused.error();
  // A path that leaves the data folder is refused even when every argument is present.
  EXPECT_FALSE(
      harness.call("store.setMember", {{"path", "../x"}, {"key", "k"}, {"member", "m"}, {"value", 1}}).ok());
}

}  // namespace
}  // namespace corvella

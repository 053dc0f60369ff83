/*
 * Checks reading, saving and restoring the file of one chapter, found by its unit id. The fixture
 * lays out a two-unit book, and the tests then damage files, change unit names, or replace the
 * clock and the write hooks. Saving goes through a fixed order that several tests rely on: the
 * document and file name are checked, a backup is made if one is due, and only then is the chapter
 * replaced. Most failure tests therefore also compare the file on disk with its earlier contents.
 */
#include "lw-store/chapter_files.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/write_atomic.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using lw::store::testing::BookTest;
using lw::store::testing::Entry;
using lw::store::testing::read_text;
using lw::store::testing::sentence;
using lw::store::testing::write_text;
using nlohmann::json;

UnitRef named(std::string file) {
  UnitRef u;
  u.file = std::move(file);
  return u;
}

// The result is the highest number in use, not the next free one: 0001 and 0007 give 7. Names
// without a leading number are skipped, and if none has one the result is empty, not 0.
TEST(ChapterNumbers, NextNumberComesFromTheBinder) {
  EXPECT_EQ(max_unit_number({named("0001-a.json"), named("0007-b.json"), named("notes.json")}),
            std::optional<std::uint32_t>(7));
  EXPECT_EQ(max_unit_number({named("notes.json"), named("intro.json")}), std::nullopt);
  EXPECT_EQ(max_unit_number({}), std::nullopt);
}

class ChapterFiles : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    lay_out({{"A", "chapter", -1, "The Storm", std::vector<std::string>{"one two"}}, {"B"}});
    // Read after lay_out, which fills project.units with the file names.
    file_ = dir() / "units" / book().project.units[0].file;
  }
  void TearDown() override {
    // Tests install clocks that capture a local variable by reference, so none may stay in place
    // once the test has returned.
    set_clock_for_testing({});
    BookTest::TearDown();
  }
  // Path of A's file, fixed at set-up; a later change to units[0].file does not move it.
  std::filesystem::path file_;
};

// Reading only asks for valid JSON, so an array comes back as it is. The stricter check on shape
// belongs to save_chapter.
TEST_F(ChapterFiles, ReadsWhateverJsonTheFileHolds) {
  auto doc = read_unit_doc(book(), "A");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(*doc, lw::store::testing::paragraphs_doc({"one two"}));
  write_text(file_, "[1, 2]");
  EXPECT_EQ(*read_unit_doc(book(), "A"), json::array({1, 2}));

  // The stray bracket is on the second line, so the reported position must count lines. The column
  // is left open.
  write_text(file_, "{\"type\": \"doc\",\n \"content\": [}");
  auto bad = read_unit_doc(book(), "A");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, StoreErrorKind::Corrupt);
  EXPECT_EQ(bad.error().subject, "units/0001-A.json");
  EXPECT_NE(bad.error().detail.find(" at line 2 column "), std::string::npos);
  EXPECT_EQ(sentence(bad),
            "The file \"units/0001-A.json\" is damaged. Larkwell Studio keeps automatic backups: "
            "open the book's backup list to restore an earlier version.");

  std::filesystem::remove(file_);
  EXPECT_EQ(sentence(read_unit_doc(book(), "A")),
            "A file your book needs is missing (reading \"The Storm\"). If you moved or renamed "
            "the book's folder, open it from its new place.");
  // An unknown id has no title to show, so the message quotes the id.
  EXPECT_EQ(sentence(read_unit_doc(book(), "zz")),
            "The chapter \"zz\" couldn't be found in this book.");
}

TEST_F(ChapterFiles, UnsafeFileNamesTouchNoFile) {
  // Seen from units, the name ../notes/x.json leads to this real file, so without the name check
  // reading would succeed and saving would overwrite it.
  std::filesystem::create_directories(dir() / "notes");
  write_text(dir() / "notes" / "x.json", "{\"keep\":1}");
  book().project.units[0].file = "../notes/x.json";
  auto read = read_unit_doc(book(), "A");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().subject, "project.json");
  EXPECT_EQ(read.error().detail, "unsafe file name ../notes/x.json");
  auto saved = save_chapter(book(), "A", json{{"type", "doc"}}, book().policy);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().detail, "unsafe file name ../notes/x.json");
  EXPECT_FALSE(restore_file_backup(book(), "A", "20250307T090501042Z.bak").ok());
  EXPECT_EQ(read_text(dir() / "notes" / "x.json"), "{\"keep\":1}");
  // A backup folder is named after the file's path with each slash written as two underscores. Its
  // absence shows that the save was refused before the backup step.
  EXPECT_FALSE(std::filesystem::exists(dir() / ".backup" / "units__..__notes__x.json"));
}

TEST_F(ChapterFiles, SavesCheckTheDocument) {
  const std::string before = read_text(file_);
  const std::string not_a_chapter = "That doesn't look like a chapter, so it was not saved.";
  // The last two documents look right at the top and are wrong only further down, so the check has
  // to visit nested nodes and their marks.
  for (const json& bad :
       {json::array(), json{{"type", "paragraph"}}, json{{"content", {}}}, json{{"type", 1}},
        json("doc"), json{{"type", "doc"}, {"content", "text"}},
        json{{"type", "doc"}, {"content", {{{"type", "paragraph"}, {"content", {7}}}}}},
        json{{"type", "doc"}, {"content", {{{"type", "text"}, {"marks", {"bold"}}}}}}}) {
    EXPECT_EQ(sentence(save_chapter(book(), "A", bad, book().policy)), not_a_chapter) << bad;
  }
  EXPECT_EQ(read_text(file_), before);
  // This document is valid, so only the id can cause the refusal.
  EXPECT_EQ(sentence(save_chapter(book(), "zz", json{{"type", "doc"}}, book().policy)),
            "The chapter \"zz\" couldn't be found in this book.");

  // A document without content is a chapter; keys are written in order, compactly.
  const json doc = {{"type", "doc"}, {"attrs", {{"z", 1.0}, {"a", "é"}}}};
  auto saved = save_chapter(book(), "A", doc, book().policy);
  ASSERT_TRUE(saved.ok());
  // Also pins that 1.0 keeps its decimal part and that é is written as itself, not as an escape.
  EXPECT_EQ(read_text(file_), R"({"attrs":{"a":"é","z":1.0},"type":"doc"})");
  EXPECT_EQ(saved->bytes, read_text(file_).size());
  // The length of a UTC time in whole seconds, such as 2025-03-07T09:05:01Z.
  EXPECT_EQ(saved->saved_at.size(), 20u);
}

TEST_F(ChapterFiles, ATooLargeChapterIsRefused) {
  const std::string before = read_text(file_);
  json doc = {{"type", "doc"}};
  // A string as content would also fail the shape check, which has another message. Getting the
  // size message shows that size is tested first.
  doc["content"] = std::string(kMaxChapterBytes + 1, 'x');
  EXPECT_EQ(sentence(save_chapter(book(), "A", doc, book().policy)),
            "This chapter is too large to save as one piece. Split it into smaller chapters.");
  EXPECT_EQ(read_text(file_), before);
}

TEST_F(ChapterFiles, BackupPolicies) {
  // Milliseconds since 1970, which is 09:05:01.042 UTC on 7 March 2025. The clock reads this
  // variable by reference, so adding to it moves time on.
  std::uint64_t now = 1'741'338'301'042;
  set_clock_for_testing([&] { return now; });
  const json doc = {{"type", "doc"}, {"content", json::array()}};
  auto first = save_chapter(book(), "A", doc, book().policy);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->backed_up);
  EXPECT_EQ(first->saved_at, "2025-03-07T09:05:01Z");
  now += 10'000;
  auto second = save_chapter(book(), "A", doc, book().policy);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->backed_up);  // within the default 300 seconds
  now += 1;
  // With an empty interval a copy is due 10.001 seconds after the last one, where the book's own
  // policy has just declined at 10.
  const BackupPolicy checkpoint{book().policy.keep, {}};
  auto third = save_chapter(book(), "A", doc, checkpoint);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->backed_up);
  EXPECT_EQ(list_file_backups(dir(), "units/0001-A.json").size(), 2u);
}

TEST_F(ChapterFiles, RestoringABackup) {
  std::uint64_t now = 1'741'338'301'042;
  set_clock_for_testing([&] { return now; });
  const std::string original = read_text(file_);
  ASSERT_TRUE(save_chapter(book(), "A", json{{"type", "doc"}}, book().policy).ok());
  auto copies = list_file_backups(dir(), "units/0001-A.json");
  ASSERT_EQ(copies.size(), 1u);
  // The name is the clock's UTC time down to the millisecond, without punctuation.
  EXPECT_EQ(copies[0].name, "20250307T090501042Z.bak");

  // Restoring copies the current file first, even a second after the last copy.
  now += 1000;
  ASSERT_TRUE(restore_file_backup(book(), "A", copies[0].name).ok());
  EXPECT_EQ(read_text(file_), original);
  copies = list_file_backups(dir(), "units/0001-A.json");
  ASSERT_EQ(copies.size(), 2u);
  // The list starts with the newest copy, so index 0 is now the one made by the restore, and it
  // holds the short document saved above.
  EXPECT_EQ(read_text(backup_dir(dir(), "units/0001-A.json") / copies[0].name),
            R"({"type":"doc"})");

  // A copy that is not JSON leaves the chapter alone.
  write_text(backup_dir(dir(), "units/0001-A.json") / "20250101T000000000Z.bak", "not json");
  auto bad = restore_file_backup(book(), "A", "20250101T000000000Z.bak");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().subject, "backup 20250101T000000000Z.bak");
  EXPECT_NE(bad.error().detail.find(" at line 1 column "), std::string::npos);
  EXPECT_EQ(read_text(file_), original);

  EXPECT_EQ(sentence(restore_file_backup(book(), "A", "../x.bak")),
            "That backup name isn't valid.");
  EXPECT_EQ(sentence(restore_file_backup(book(), "zz", "x.bak")),
            "The chapter \"zz\" couldn't be found in this book.");
  EXPECT_EQ(unit_rel_path(book().project.units, "B").value(), "units/0002-B.json");
}

TEST_F(ChapterFiles, NoSaveWithoutItsBackupCopy) {
  const std::string before = read_text(file_);
  std::filesystem::remove_all(dir() / ".backup");
  // A plain file with the folder's name makes it impossible to create the backup folder.
  write_text(dir() / ".backup", "in the way");
  auto saved = save_chapter(book(), "A", json{{"type", "doc"}}, book().policy);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().subject, "creating the backup folder");
  EXPECT_EQ(read_text(file_), before);
}

TEST_F(ChapterFiles, FailedWritesLeaveTheChapterAsItWas) {
  const std::string before = read_text(file_);
  // The hook returns an error number to fail a step, or 0 to let it go on. Matching the chapter's
  // own name leaves backup files alone, so the copy succeeds and only the final rename fails. The
  // second hook replaces the waiting with nothing.
  set_write_atomic_hooks_for_testing(
      {[](WriteStep step, const std::filesystem::path& target) {
         return step == WriteStep::Rename && target.filename() == "0001-A.json" ? ENOSPC : 0;
       },
       [](std::chrono::milliseconds) {}});
  auto saved = save_chapter(book(), "A", json{{"type", "doc"}}, book().policy);
  auto copies = list_file_backups(dir(), "units/0001-A.json");
  ASSERT_EQ(copies.size(), 1u);  // the copy was made before the write failed
  auto restored = restore_file_backup(book(), "A", copies[0].name);
  // Both results are kept and judged after the hooks are cleared, because a failed ASSERT leaves
  // the test at once.
  set_write_atomic_hooks_for_testing({});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().subject, "saving your chapter");
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().subject, "restoring the earlier version");
  EXPECT_EQ(read_text(file_), before);
}

}  // namespace

/*
 * Opens and creates book folders on disk and checks both the returned result and what the folder
 * holds afterwards. A test lays out files through TestFolder, calls open_book or create_book, then
 * compares the report, the error and the remaining bytes, because a refused opening must leave
 * project.json as it was. An opened book holds its lock for as long as the result lives, so scopes
 * and the order of openings matter. Tests that read time-stamped names pin the clock first:
 * 1741338301042 ms is 2025-03-07T09:05:01.042Z, seen in names as 20250307T090501042Z.
 */
#include <string>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/create_book.h"
#include "lw-store/open_book.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using testing::any_temporary;
using testing::HooksGuard;
using testing::PinnedClock;
using testing::TestFolder;

// Its line breaks and indentation differ from what project_json_text writes, so a needless rewrite
// of project.json would show up as a changed file. Some tests also swap or cut this text, so its
// length and the word "Good" matter to them.
const char* kProject =
    R"({"formatVersion":1,"id":"0123456789abcdef","createdAt":"2025-01-01T00:00:00Z",
  "modifiedAt":"2025-01-01T00:00:00Z","meta":{"title":"Good"},"units":[
  {"id":"u1","file":"0001-a.json","kind":"chapter","title":"A"},
  {"id":"u2","file":"0002-b.json","kind":"chapter","title":"B"}]})";
const char* kDoc = R"({"content":[{"type":"paragraph"}],"type":"doc"})";

// A book folder with two good chapters.
void make_book(const TestFolder& f, const std::string& project = kProject) {
  // Passing other project text breaks project.json alone; both chapters stay good, so whatever an
  // opening reports then comes from the project file.
  f.write("project.json", project);
  f.write("units/0001-a.json", kDoc);
  f.write("units/0002-b.json", kDoc);
}

TEST(OpenBook, GoodBookOpensWithEmptyReport) {
  TestFolder f;
  make_book(f);
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  EXPECT_EQ(opened->book.project.meta.title, "Good");
  // The project text has no backup settings, so this is the default number of copies to keep.
  EXPECT_EQ(opened->book.policy.keep, 30u);
  EXPECT_EQ(
      lw::json::write_compact(open_report_json(opened->report)),
      R"({"migratedFrom":null,"restoredProjectFileFrom":null,"recoveredDrafts":[],"problems":[],"orphanFiles":[]})");
  EXPECT_EQ(f.read("project.json"), kProject);  // nothing rewritten
  // The first line names the process that holds the lock. The text after "since=" is left
  // unchecked because this test doesn't pin the clock.
  EXPECT_TRUE(f.read(".lock-info").starts_with("pid=" + std::to_string(getpid()) + "\nsince="));
}

TEST(OpenBook, NotABook) {
  TestFolder f;
  f.write("notes.txt", "x");
  auto r = open_book(f.path());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, StoreErrorKind::NotAProject);
  // The check for project.json has to come before locking, or opening a wrong folder would leave
  // lock files in it.
  EXPECT_FALSE(f.exists(".lock"));  // nothing locked or changed
  // The name alone isn't enough: a directory called project.json doesn't make the folder a book
  // either.
  std::filesystem::create_directories(f / "project.json");
  EXPECT_EQ(open_book(f.path()).error().kind, StoreErrorKind::NotAProject);
}

TEST(OpenBook, SecondOpenIsLockedUntilTheFirstIsDropped) {
  TestFolder f;
  make_book(f);
  {
    // The inner block sets the lifetime of the lock. The second opening is refused although it
    // comes from the same process, and the end of the block drops the first book and with it the
    // lock.
    auto first = open_book(f.path());
    ASSERT_TRUE(first.ok());
    auto second = open_book(f.path());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind, StoreErrorKind::Locked);
    EXPECT_TRUE(f.exists(".lock-info"));  // the refused opening did not remove it
  }
  // Dropping the book removes .lock-info but leaves .lock in place, so the mere presence of .lock
  // doesn't mean that the book is open. The opening below succeeds with the file still there.
  EXPECT_FALSE(f.exists(".lock-info"));
  EXPECT_TRUE(f.exists(".lock"));
  EXPECT_TRUE(open_book(f.path()).ok());
}

TEST(OpenBook, OnlyABackupOfTheProjectFile) {
  TestFolder f;
  // No project.json and no units are written, only the copy. The opening must rebuild the project
  // file from it, and then finds neither chapter.
  f.write(".backup/project.json/20250307T090501042Z.bak", kProject);
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  EXPECT_EQ(opened->report.restored_project_file_from, "20250307T090501042Z.bak");
  EXPECT_TRUE(f.exists("project.json"));
  auto again = read_project_json(f.read("project.json"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->project.meta.title, "Good");
  // There were no bad bytes to put aside, so no damaged copy may appear; that happens only when an
  // unreadable project.json is replaced.
  for (const auto& name : f.names()) EXPECT_FALSE(name.starts_with("project.json.damaged-"));
  // Both units are missing; the book opens anyway.
  ASSERT_EQ(opened->report.problems.size(), 2u);
  EXPECT_EQ(opened->report.problems[0].problem, "missing");
}

TEST(OpenBook, GarbledProjectFileFallsBackToNewestGoodCopy) {
  TestFolder f;
  PinnedClock clock(1741338301042);
  make_book(f, "{garbled");
  // Three copies, of which the newest is garbled and the oldest is good but titled "Older". Going
  // from newest to oldest, the search must pass over 20250301, stop at 20250201 and yield the
  // title "Good". Taking the oldest readable copy would give "Older".
  f.write(".backup/project.json/20250101T000000000Z.bak",
          std::string(kProject).replace(std::string(kProject).find("Good"), 4, "Older"));
  f.write(".backup/project.json/20250201T000000000Z.bak", kProject);
  f.write(".backup/project.json/20250301T000000000Z.bak", "also garbled");
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  EXPECT_EQ(opened->report.restored_project_file_from, "20250201T000000000Z.bak");
  EXPECT_EQ(opened->book.project.meta.title, "Good");
  // The unreadable bytes are kept under a name stamped with the pinned time before the good copy
  // takes their place, so nothing the user had is lost.
  EXPECT_EQ(f.read("project.json.damaged-20250307T090501042Z"), "{garbled");
  EXPECT_TRUE(read_project_json(f.read("project.json")).ok());
  // Restoring a copy isn't a migration: the copy already has format version 1.
  EXPECT_FALSE(opened->report.migrated_from);
}

TEST(OpenBook, GarbledProjectFileWithoutCopies) {
  TestFolder f;
  make_book(f, "{\"formatVersion\":1,");
  auto r = open_book(f.path());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, StoreErrorKind::Corrupt);
  EXPECT_EQ(r.error().subject, "project.json");
  // The text is 19 bytes long, so the parser runs out of input at column 20, one past the final
  // comma.
  EXPECT_TRUE(r.error().detail.ends_with("at line 1 column 20")) << r.error().detail;
  EXPECT_FALSE(f.exists(".lock-info"));
  // A failed opening has to release the lock it took; otherwise the user couldn't try again after
  // putting a good file in place.
  EXPECT_TRUE(lock_project(f.path()).ok());  // not locked afterwards
  EXPECT_EQ(f.read("project.json"), "{\"formatVersion\":1,");
}

TEST(OpenBook, NewerFormatIsRefusedUnchanged) {
  TestFolder f;
  std::string newer = R"({"formatVersion":2,"id":"x","whatever":[1,2]})";
  make_book(f, newer);
  // A readable older copy is on offer, but it must not be used. A project file from a newer format
  // isn't damaged, and falling back to the copy would replace the newer work with older data.
  f.write(".backup/project.json/20250201T000000000Z.bak", kProject);
  auto r = open_book(f.path());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, StoreErrorKind::FormatTooNew);
  EXPECT_EQ(f.read("project.json"), newer);
  // Still the one copy written above: the refusal happens before anything is backed up.
  EXPECT_EQ(f.names(".backup/project.json").size(), 1u);
  EXPECT_FALSE(f.exists(".lock-info"));
  EXPECT_TRUE(lock_project(f.path()).ok());
}

TEST(OpenBook, InterruptedWritesMovedToRecovery) {
  TestFolder f;
  PinnedClock clock(1741338301042);
  make_book(f);
  // The fixed text around the run of x is 85 bytes, so 35 of them make 120. The size is asserted
  // first because the report is checked for exactly that number below.
  std::string draft =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
      std::string(120 - 85, 'x') + R"("}]}]})";
  ASSERT_EQ(draft.size(), 120u);
  // Leftovers of writes that never finished: a dot, the target's name, ".lwtmp-" and eight hex
  // digits. The first two belong to a unit and to the project file. The third belongs to a backup
  // copy.
  f.write("units/.0002-b.json.lwtmp-1a2b3c4d", draft);
  f.write(".project.json.lwtmp-00000000", "{half");
  f.write(".backup/units__0002-b.json/.20250101T000000000Z.bak.lwtmp-deadbeef", "x");
  f.write(".backup/units__0002-b.json/20250101T000000000Z.bak", kDoc);
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  const auto& drafts = opened->report.recovered_drafts;
  // Three temporary files give two drafts. The one under .backup is removed without being
  // reported, and any_temporary below confirms that none of them stays behind.
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0].for_file, "project.json");
  EXPECT_EQ(drafts[0].saved_as, ".recovery/20250307T090501042Z/project.json");
  EXPECT_EQ(drafts[0].bytes, 5u);
  // A draft is saved whether or not it parses; the flag only tells the user whether it is complete
  // JSON. "{half" is 5 bytes and isn't.
  EXPECT_FALSE(drafts[0].valid_json);
  EXPECT_EQ(drafts[1].for_file, "units/0002-b.json");
  // The recovery folder holds bare file names, without "units/". That is why two drafts of one
  // unit compete for one name, as the next test shows.
  EXPECT_EQ(drafts[1].saved_as, ".recovery/20250307T090501042Z/0002-b.json");
  EXPECT_EQ(drafts[1].bytes, 120u);
  EXPECT_TRUE(drafts[1].valid_json);
  EXPECT_EQ(f.read(".recovery/20250307T090501042Z/0002-b.json"), draft);
  EXPECT_FALSE(any_temporary(f.path()));
  EXPECT_EQ(f.names(".backup/units__0002-b.json"),
            std::vector<std::string>{"20250101T000000000Z.bak"});
  EXPECT_EQ(
      lw::json::write_compact(open_report_json(opened->report)),
      R"({"migratedFrom":null,"restoredProjectFileFrom":null,"recoveredDrafts":[)"
      R"({"forFile":"project.json","savedAs":".recovery/20250307T090501042Z/project.json","bytes":5,"validJson":false},)"
      R"({"forFile":"units/0002-b.json","savedAs":".recovery/20250307T090501042Z/0002-b.json","bytes":120,"validJson":true}],)"
      R"("problems":[],"orphanFiles":[]})");
}

TEST(OpenBook, TwoDraftsOfOneFileDoNotOverwriteEachOther) {
  TestFolder f;
  PinnedClock clock(1741338301042);
  make_book(f);
  // Both drafts would be saved as 0001-a.json in the same time-stamped folder. One opening
  // therefore takes the first and leaves the second where it is.
  f.write("units/.0001-a.json.lwtmp-00000001", "first");
  f.write("units/.0001-a.json.lwtmp-00000002", "second");
  {
    auto opened = open_book(f.path());
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened->report.recovered_drafts.size(), 1u);
    EXPECT_EQ(f.read(".recovery/20250307T090501042Z/0001-a.json"), "first");
    EXPECT_EQ(f.read("units/.0001-a.json.lwtmp-00000002"), "second");  // kept for the next opening
  }
  // One millisecond is enough to get a new recovery folder, ...043Z instead of ...042Z, so the
  // second draft finds its name free. The block above has ended by now, which released the lock
  // for this opening.
  clock.advance(1);
  auto next = open_book(f.path());
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(f.read(".recovery/20250307T090501043Z/0001-a.json"), "second");
  EXPECT_FALSE(any_temporary(f.path()));
}

TEST(OpenBook, UnitProblemsAndOrphans) {
  TestFolder f;
  f.write(
      "project.json",
      R"({"formatVersion":1,"id":"i","createdAt":"c","modifiedAt":"m","meta":{"title":"T"},"units":[
    {"id":"u1","file":"0001-a.json","kind":"chapter","title":"A"},
    {"id":"u2","file":"0002-gone.json","kind":"chapter","title":"Gone"},
    {"id":"u3","file":"0003-gone.json","kind":"chapter","title":"Gone too"},
    {"id":"u4","file":"0004-hello.json","kind":"back","title":"Hello"},
    {"id":"u5","file":"../../etc/passwd","kind":"chapter","title":"Outside"},
    {"id":"u6","file":"0006-deep.json","kind":"chapter","title":"Deep"}]})");
  f.write("units/0001-a.json", kDoc);
  f.write("units/0004-hello.json", "hello");
  // 600 brackets are balanced and would be valid JSON, but they go past the limit of 512 levels,
  // so the unit counts as damaged.
  f.write("units/0006-deep.json", std::string(600, '[') + std::string(600, ']'));
  f.write(".backup/units__0002-gone.json/20250101T000000000Z.bak", kDoc);
  f.write(".backup/units__0002-gone.json/20250102T000000000Z.bak", kDoc);
  f.write("units/old.json", kDoc);
  f.write("units/Zed.json", kDoc);
  f.write("units/notes.txt", "x");
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  const auto& p = opened->report.problems;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].unit_id, "u2");
  EXPECT_EQ(p[0].title, "Gone");
  EXPECT_EQ(p[0].file, "units/0002-gone.json");
  EXPECT_EQ(p[0].problem, "missing");
  // Of the two copies, the one with the later time in its name is offered. The opening reports it
  // but doesn't restore it; the unit still counts as missing.
  EXPECT_EQ(p[0].newest_backup, "20250102T000000000Z.bak");
  EXPECT_EQ(p[1].unit_id, "u3");
  EXPECT_EQ(p[1].newest_backup, std::nullopt);
  EXPECT_EQ(p[2].unit_id, "u5");
  // A file name that leads out of the folder is reported as missing, whatever may exist at that
  // path.
  EXPECT_EQ(p[2].problem, "missing");
  EXPECT_EQ(p[3].unit_id, "u6");
  EXPECT_EQ(p[3].problem, "damaged");
  EXPECT_EQ(p[4].unit_id, "u4");  // back matter comes last in binder order
  EXPECT_EQ(p[4].problem, "damaged");
  // notes.txt isn't listed, since only .json files count as orphans. "Zed" comes before "old"
  // because capitals sort first by byte value.
  EXPECT_EQ(opened->report.orphan_files,
            (std::vector<std::string>{"units/Zed.json", "units/old.json"}));
  auto json = lw::json::write_compact(open_report_json(opened->report));
  EXPECT_NE(
      json.find(
          R"({"unitId":"u2","title":"Gone","file":"units/0002-gone.json","problem":"missing","newestBackup":"20250102T000000000Z.bak"})"),
      std::string::npos);
  EXPECT_NE(json.find(R"("newestBackup":null)"), std::string::npos);
}

TEST(OpenBook, VersionZeroIsMigratedWithACopyOfTheOldBytes) {
  TestFolder f;
  PinnedClock clock(1741338301042);
  // No formatVersion makes this version 0, with the chapters under "chapters" instead of "units".
  std::string old = R"({"title":"Old","chapters":[{"file":"0001-a.json","title":"A"}]})";
  f.write("project.json", old);
  f.write("units/0001-a.json", kDoc);
  auto opened = open_book(f.path());
  ASSERT_TRUE(opened.ok()) << technical_text(opened.error());
  EXPECT_EQ(opened->report.migrated_from, 0u);
  // The old bytes are kept exactly, not reformatted, so the user can go back to the file as it was
  // before the migration.
  EXPECT_EQ(f.read("project.json.v0.bak"), old);
  auto now = read_project_json(f.read("project.json"));
  ASSERT_TRUE(now.ok());
  // The file on disk is already in the current format, so the next opening has nothing to migrate.
  EXPECT_FALSE(now->migrated_from);
  EXPECT_EQ(now->project.units[0].id, "u0001");
  // The write stamps the time of writing as modifiedAt. The expected text is therefore built from
  // a copy of the record with that field set to the pinned time.
  EXPECT_EQ(f.read("project.json"), project_json_text([&] {
              ProjectFile p = opened->book.project;
              p.modified_at = utc_timestamp(now_ms());
              return p;
            }()));
  EXPECT_TRUE(opened->report.problems.empty());
  EXPECT_NE(lw::json::write_compact(open_report_json(opened->report)).find(R"("migratedFrom":0,)"),
            std::string::npos);
}

TEST(OpenBook, BadProjectFilesGiveClearErrors) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string detail_part;
  } cases[] = {
      {"empty", "", "unexpected end of input"},
      {"truncated", std::string(kProject).substr(0, 120), "missing closing quote"},
      {"not UTF-8", "{\"formatVersion\":1,\"id\":\"\xff\xfe\"}", "invalid string"},
      {"deeply nested", std::string(100000, '['), "nesting deeper than 512 levels"},
      {"duplicate key", R"({"formatVersion":1,"formatVersion":2})",
       "duplicate key \"formatVersion\""},
      {"NUL byte", std::string("{}\0", 3), "NUL"},
  };
  for (const auto& c : cases) {
    TestFolder f;
    f.write("project.json", c.bytes);
    auto r = open_book(f.path());
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, StoreErrorKind::Corrupt) << c.name;
    EXPECT_NE(r.error().detail.find(c.detail_part), std::string::npos)
        << c.name << ": " << r.error().detail;
    EXPECT_NE(r.error().detail.find(" at line "), std::string::npos) << c.name;
    EXPECT_EQ(f.read("project.json"), c.bytes) << c.name;
    // With a good copy each of them gives way to it.
    f.write(".backup/project.json/20250201T000000000Z.bak", kProject);
    // The same folder is opened again after a refusal, so this also shows that the failed attempt
    // left no lock behind.
    auto recovered = open_book(f.path());
    ASSERT_TRUE(recovered.ok()) << c.name;
    EXPECT_EQ(recovered->report.restored_project_file_from, "20250201T000000000Z.bak");
  }
}

TEST(CreateBook, NewBookHasItsExactFiles) {
  TestFolder parent;
  PinnedClock clock(1741338301042);
  // The blanks around the title include U+3000, a wide space that an ASCII-only trim would leave
  // in place. The folder name is used as given and isn't made from the title.
  auto book = create_book(parent / "My Book.lwstudio", "  My Book \u3000", "\tAnn Author ");
  ASSERT_TRUE(book.ok()) << technical_text(book.error());
  const std::string b = "My Book.lwstudio/";
  EXPECT_EQ(parent.names("My Book.lwstudio"),
            (std::vector<std::string>{".lock", ".lock-info", "assets", "profiles", "project.json",
                                      "snapshots", "styles.json", "units"}));
  EXPECT_EQ(parent.read(b + "styles.json"), "{\"formatVersion\":1,\"styles\":{}}\n");
  EXPECT_EQ(parent.read(b + "units/0001-chapter-1.json"),
            R"({"content":[{"type":"paragraph"}],"type":"doc"})");
  EXPECT_EQ(parent.names(b + "units"), std::vector<std::string>{"0001-chapter-1.json"});
  for (const char* empty : {"assets", "profiles", "snapshots"})
    EXPECT_TRUE(parent.names(b + empty).empty());
  const ProjectFile& p = book->project;
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_EQ(p.units[0].title, "Chapter 1");
  EXPECT_EQ(p.units[0].kind, "chapter");
  EXPECT_EQ(p.units[0].file, "0001-chapter-1.json");
  // A "u" and eight more characters. Ids differ from book to book, so the expected text below
  // takes them from the result.
  EXPECT_EQ(p.units[0].id.size(), 9u);
  EXPECT_TRUE(p.units[0].id.starts_with("u"));
  EXPECT_EQ(p.id.size(), 16u);
  // Pins the layout byte for byte: key order, two-space indent and final newline. Times are cut to
  // whole seconds, so 01.042 becomes 01. Empty flags and settings are written as null, while a
  // unit without meta or level has no such keys.
  std::string expected = R"({
  "formatVersion": 1,
  "id": ")" + p.id + R"(",
  "createdAt": "2025-03-07T09:05:01Z",
  "modifiedAt": "2025-03-07T09:05:01Z",
  "meta": {
    "title": "My Book",
    "author": "Ann Author"
  },
  "units": [
    {
      "id": ")" + p.units[0].id +
                         R"(",
      "file": "0001-chapter-1.json",
      "kind": "chapter",
      "title": "Chapter 1",
      "flags": null
    }
  ],
  "settings": null
}
)";
  EXPECT_EQ(parent.read(b + "project.json"), expected);
  // It is open: a second opening is refused until it is dropped.
  EXPECT_EQ(open_book(book->folder).error().kind, StoreErrorKind::Locked);
  // Storing an error in the result destroys the book it held, which releases the lock for the
  // opening below.
  book = support::err(StoreError{});
  auto opened = open_book(parent / "My Book.lwstudio");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->report.problems.empty());
  EXPECT_TRUE(opened->report.orphan_files.empty());
}

TEST(CreateBook, RefusedFolders) {
  TestFolder parent;
  // U+2003 is a wide blank too, so this title is empty once trimmed. The title is checked before
  // the folder is made, hence no "a" afterwards.
  auto blank = create_book(parent / "a", " \t\u2003 ", "A");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(user_message(blank.error()), "Give your book a title first.");
  EXPECT_FALSE(parent.exists("a"));

  parent.write("full/readme.txt", "x");
  auto full = create_book(parent / "full", "T", "");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error().kind, StoreErrorKind::AlreadyExists);
  EXPECT_EQ(parent.names("full"), std::vector<std::string>{"readme.txt"});

  parent.write("file", "x");
  // A plain file at the path is refused in the same way as a folder that already has something in
  // it.
  EXPECT_EQ(create_book(parent / "file", "T", "").error().kind, StoreErrorKind::AlreadyExists);

  // An existing folder is fine as long as it is empty. Unlike the title, the author may be blank.
  std::filesystem::create_directories(parent / "empty");
  auto ok = create_book(parent / "empty", "T", "");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->project.meta.author, "");
}

}  // namespace
}  // namespace lw::store

/*
 * Runs new_unit, remove_unit and restore_unit on a real book folder and checks that three places
 * agree: the binder in memory, the chapter files in units, and the pairs of chapter file and
 * .meta.json note in .trash. The usual path is to lay out a binder, remove a unit and hand the
 * returned trash path, relative to the book, to restore_unit, which needs both files of the pair.
 * Many cases change the note, the binder or the folders between those calls to force a refusal or
 * another place. The clock and the write hooks outlive a test, so they have to be reset.
 */
#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "lw-store/chapter_files.h"
#include "lw-store/clock.h"
#include "lw-store/write_atomic.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using lw::store::testing::BookTest;
using lw::store::testing::Entry;
using lw::store::testing::read_text;
using lw::store::testing::sentence;
using lw::store::testing::standard_binder;
using lw::store::testing::write_text;
using nlohmann::json;
using Ids = std::vector<std::string>;

class Units : public BookTest {
 protected:
  void TearDown() override {
    // The clock override is not part of the fixture object. Clearing it here also covers a test
    // that an ASSERT ended early.
    set_clock_for_testing({});
    BookTest::TearDown();
  }
  // An absent id gives ids().size(), so a lookup that fails shows up as a wrong index.
  std::size_t index_of(const std::string& id) {
    const Ids all = ids();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), id) - all.begin());
  }
};

TEST_F(Units, NewUnitsGoWhereAsked) {
  lay_out(standard_binder());
  auto n = new_unit(book(), "chapter", "  Chapter 1: The Storm! ", std::string_view("A1"));
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n->size(), 9u);
  EXPECT_EQ(n->front(), 'u');
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", *n, "A2", "B", "Z"}));
  const UnitRef& u = book().project.units[3];
  // The number does not follow the position: lay_out used 0001 to 0006, so the new file gets 0007
  // although its entry sits at index 3.
  EXPECT_EQ(u.file, "0007-chapter-1-the-storm.json");
  EXPECT_EQ(u.title, "Chapter 1: The Storm!");
  EXPECT_EQ(u.kind, "chapter");
  // flags and meta are present and hold JSON null, while level is absent altogether.
  EXPECT_TRUE(u.flags->is_null() && u.meta->is_null() && !u.level);
  EXPECT_EQ(read_text(dir() / "units" / u.file), kEmptyChapterDocument);

  // After a front matter page a chapter lands at the first body position;
  // after a chapter, past the scenes under it; without `after`, at the end.
  auto c = new_unit(book(), "chapter", "x", std::string_view("F"));
  EXPECT_EQ(index_of(*c), 1u);
  auto d = new_unit(book(), "chapter", "y", std::string_view("A"));
  EXPECT_EQ(index_of(*d), 4u);  // F c A A1 n A2: only A1 lies under A, n is a chapter
  // Without an anchor the page joins the end of its own section, here right behind F, and not the
  // end of the binder.
  auto f = new_unit(book(), "front", "Dedication");
  EXPECT_EQ(index_of(*f), 1u);
  // A position before the section is raised to its first place.
  auto z = new_unit(book(), "back", "Notes", std::string_view("F"));
  EXPECT_EQ(ids().at(ids().size() - 2), *z);
  EXPECT_EQ(ids().back(), "Z");

  // The file count is compared around the refused call, to show that it leaves no stray chapter
  // file behind.
  const auto files_before = std::distance(std::filesystem::directory_iterator(dir() / "units"),
                                          std::filesystem::directory_iterator());
  EXPECT_EQ(sentence(new_unit(book(), "chapter", "t", std::string_view("nope"))),
            "The chapter \"nope\" couldn't be found in this book.");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir() / "units"),
                          std::filesystem::directory_iterator()),
            files_before);
}

TEST_F(Units, NewUnitsNeverOverwriteAnOrphanOrWrapTheirNumber) {
  lay_out({{"A"}});  // 0001-A.json
  write_text(dir() / "units" / "0002-the-storm.json", "orphan");
  write_text(dir() / "units" / "0003-the-storm.json", "orphan too");
  auto n = new_unit(book(), "chapter", "The Storm");
  ASSERT_TRUE(n.ok());
  // The binder knows number 1 alone. The names with 0002 and 0003 are taken by files that have no
  // entry, so the number moves on to 4.
  EXPECT_EQ(book().project.units.back().file, "0004-the-storm.json");
  EXPECT_EQ(read_text(dir() / "units" / "0002-the-storm.json"), "orphan");

  // Changing the entry in memory is enough, because the next number follows the highest one in the
  // binder: 4294967295 leads to 4294967296, which no longer fits 32 bits.
  book().project.units[0].file = "4294967295-last.json";
  auto big = new_unit(book(), "chapter", "Next");
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(book().project.units.back().file, "4294967296-next.json");

  // A folder that cannot take the file gives the creating sentence.
  std::filesystem::remove_all(dir() / "units");
  write_text(dir() / "units", "not a folder");
  auto r = new_unit(book(), "chapter", "Lost");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().subject, "creating the chapter");
  // A, The Storm and Next: the failed creation added no fourth entry.
  EXPECT_EQ(book().project.units.size(), 3u);
}

TEST_F(Units, DeleteAndRestore) {
  lay_out(standard_binder());
  // A fixed time makes the trash path predictable. Its last three digits, 042, are the
  // milliseconds and end up just before the Z in the name.
  set_clock_for_testing([] { return std::uint64_t{1'741'338'301'042}; });
  // One known field and one unknown key are set, so the note and the later restore have to carry
  // both.
  book().project.units[4].meta = json{{"pov", "Anna"}};
  book().project.units[4].extra["zzz"] = json(1);
  const std::string file = book().project.units[4].file;  // B, the fifth entry
  const std::string bytes = read_text(dir() / "units" / file);

  auto trashed = remove_unit(book(), "B");
  ASSERT_TRUE(trashed.ok());
  EXPECT_EQ(*trashed, ".trash/20250307T090501042Z-" + file);
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", "A2", "Z"}));
  EXPECT_FALSE(std::filesystem::exists(dir() / "units" / file));
  EXPECT_EQ(read_text(dir() / *trashed), bytes);
  const std::string note = read_text(dir() / (*trashed + ".meta.json"));
  // The note is compared byte for byte: two-space indent, sorted keys, flags written as null, and
  // no level key because the entry has none.
  EXPECT_EQ(note,
            "{\n  \"index\": 4,\n  \"unit\": {\n    \"file\": \"" + file +
                "\",\n    \"flags\": null,\n    \"id\": \"B\",\n    \"kind\": \"chapter\",\n   "
                " \"meta\": {\n      \"pov\": \"Anna\"\n    },\n    \"title\": \"B\",\n    "
                "\"zzz\": 1\n  }\n}");

  // The binder shrank to 3 entries: the chapter goes back to the end of the body.
  ASSERT_TRUE(remove_unit(book(), "A2").ok());
  ASSERT_TRUE(remove_unit(book(), "A1").ok());
  ASSERT_TRUE(restore_unit(book(), *trashed).ok());
  EXPECT_EQ(ids(), (Ids{"F", "A", "B", "Z"}));
  EXPECT_EQ(book().project.units[2].meta, (json{{"pov", "Anna"}}));
  EXPECT_EQ(book().project.units[2].extra.at("zzz"), 1);
  EXPECT_EQ(read_text(dir() / "units" / file), bytes);
  EXPECT_FALSE(std::filesystem::exists(dir() / (*trashed + ".meta.json")));
  // The first restore took both files out of the trash, and this second call must not add B twice.
  // The case further down differs: there the chapter file is still in the trash and just its note
  // is gone.
  EXPECT_EQ(sentence(restore_unit(book(), *trashed)), "That chapter is already back in the book.");
  EXPECT_EQ(ids(), (Ids{"F", "A", "B", "Z"}));
  // A chapter file left in the trash without its note is a missing file.
  const auto again = remove_unit(book(), "B");
  ASSERT_TRUE(again.ok());
  std::filesystem::remove(dir() / (*again + ".meta.json"));
  EXPECT_EQ(sentence(restore_unit(book(), *again)),
            "A file your book needs is missing (reading the deleted chapter's note). If you moved "
            "or renamed the book's folder, open it from its new place.");
}

TEST_F(Units, RestoreUsesTheNotedIndexWhenItIsOne) {
  struct Case {
    const char* index;
    Ids after;
  };
  // The first member is JSON text that replaces the noted index. A non-negative integer counts as
  // a position; -1, 1.0 and the string "1" do not, and A then goes to the end of the body, behind
  // C and before Z.
  const std::vector<Case> cases = {
      {"1", {"F", "A", "B", "C", "Z"}},   {"-1", {"F", "B", "C", "A", "Z"}},
      {"1.0", {"F", "B", "C", "A", "Z"}}, {"\"1\"", {"F", "B", "C", "A", "Z"}},
      {"0", {"F", "A", "B", "C", "Z"}},  // raised into the body
  };
  for (const auto& c : cases) {
    lay_out({{"F", "front"}, {"A"}, {"B"}, {"C"}, {"Z", "back"}});
    auto trashed = remove_unit(book(), "A");
    ASSERT_TRUE(trashed.ok());
    const auto note = dir() / (*trashed + ".meta.json");
    json n = *lw::json::parse(read_text(note));
    n["index"] = *lw::json::parse(c.index);
    write_text(note, n.dump());
    ASSERT_TRUE(restore_unit(book(), *trashed).ok()) << c.index;
    EXPECT_EQ(ids(), c.after) << c.index;
    std::filesystem::remove_all(dir() / ".trash");
  }
}

TEST_F(Units, RestoringUnderATakenNameRenumbers) {
  lay_out({{"A"}, {"B"}, {"C", "chapter", -1, "The Storm"}});
  auto trashed = remove_unit(book(), "C");  // 0003-C.json
  ASSERT_TRUE(trashed.ok());
  // This lifts the highest number in the binder to 7, so a renumbered file starts its search at 8.
  book().project.units[1].file = "0007-b.json";
  ASSERT_TRUE(write_project_json(book()).ok());
  write_text(dir() / "units" / "0003-C.json", "taken");
  write_text(dir() / "units" / "0008-the-storm.json", "taken too");
  ASSERT_TRUE(restore_unit(book(), *trashed).ok());
  // 0003-C.json is occupied, so the chapter gets a new name from its title, not from its old file
  // name. 0008-the-storm.json is occupied as well, which leaves 9.
  EXPECT_EQ(book().project.units.back().file, "0009-the-storm.json");
  EXPECT_EQ(read_text(dir() / "units" / "0003-C.json"), "taken");
  EXPECT_EQ(read_text(dir() / "units" / "0009-the-storm.json"),
            lw::store::testing::paragraphs_doc({}).dump());
}

TEST_F(Units, RestoreRefusals) {
  lay_out(standard_binder());
  // An acceptable path is one file name directly under .trash that ends in .json and is not itself
  // a note. None of these files exists, so the sentence shows that the path itself is refused.
  for (std::string bad :
       {".trash/x.meta.json", ".trash/../a.json", ".trash/a/b.json", "notes/a.json",
        ".trash/a\\b.json", ".trash/json", ".trash/a.txt", ".trash/", "x"}) {
    EXPECT_EQ(sentence(restore_unit(book(), bad)), "That deleted chapter can't be restored.")
        << bad;
  }
  auto trashed = remove_unit(book(), "B");
  ASSERT_TRUE(trashed.ok());
  const auto note = dir() / (*trashed + ".meta.json");
  const std::string good = read_text(note);

  struct Case {
    std::string note;
    std::string detail_part;
  };
  // The rows run from broken JSON to a complete unit whose file name leads out of the folder. They
  // share one trashed chapter and swap its note, and each must be reported as corrupt with the
  // note as the subject.
  const std::vector<Case> damaged = {
      {"{\"index\": 4,", " at line 1 column "},
      {"[1]", "unit"},
      {"{\"index\": 4}", "unit"},
      {R"({"unit": "B"})", "invalid type for `unit`: a string, expected an object"},
      {R"({"unit": {"id": "B", "kind": "chapter", "title": "B"}})", "file"},
      {R"({"unit": {"id": "B", "file": 3, "kind": "chapter", "title": "B"}})", "file"},
      {R"({"unit": {"id": "B", "file": "../x.json", "kind": "chapter", "title": "B"}})",
       "unsafe file name"},
  };
  for (const auto& c : damaged) {
    write_text(note, c.note);
    auto r = restore_unit(book(), *trashed);
    ASSERT_FALSE(r.ok()) << c.note;
    EXPECT_EQ(r.error().subject, *trashed + ".meta.json") << c.note;
    EXPECT_NE(r.error().detail.find(c.detail_part), std::string::npos) << r.error().detail;
    EXPECT_EQ(r.error().kind, StoreErrorKind::Corrupt);
  }

  // A note whose unit is back already, and a chapter file that went missing.
  write_text(note, good);
  json twin = *lw::json::parse(good);
  // The id decides whether a unit is back: the note still describes B's file, but A is in the
  // binder.
  twin["unit"]["id"] = "A";
  write_text(note, twin.dump());
  EXPECT_EQ(sentence(restore_unit(book(), *trashed)), "That chapter is already back in the book.");
  write_text(note, good);
  // The note is good again and the chapter file is gone, so the restore gets as far as the move.
  // The failure must not leave an entry for B in the binder.
  std::filesystem::remove(dir() / *trashed);
  auto r = restore_unit(book(), *trashed);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().subject, "putting the chapter back");
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", "A2", "Z"}));
}

TEST_F(Units, DeleteFailures) {
  lay_out(standard_binder());
  EXPECT_EQ(sentence(remove_unit(book(), "A")),
            "This page has scenes or chapters under it. Move or delete those first.");
  EXPECT_EQ(sentence(remove_unit(book(), "nope")),
            "The chapter \"nope\" couldn't be found in this book.");
  // Seen from units, this name points at the book's own project.json, which must still exist after
  // the refusal.
  book().project.units[4].file = "../project.json";
  auto unsafe = remove_unit(book(), "B");
  ASSERT_FALSE(unsafe.ok());
  EXPECT_EQ(unsafe.error().detail, "unsafe file name ../project.json");
  EXPECT_TRUE(std::filesystem::exists(dir() / "project.json"));
  // The real name goes back in, so that the next case fails at the move and not at the name check.
  book().project.units[4].file = "0005-B.json";

  // A chapter file that is already gone: the entry goes, the move fails.
  std::filesystem::remove(dir() / "units" / "0005-B.json");
  auto gone = remove_unit(book(), "B");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().subject, "moving the chapter to the trash");
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", "A2", "Z"}));

  // The hook returns an error number for creating a note and 0 for other steps, so writes such as
  // project.json go through.
  set_write_atomic_hooks_for_testing(
      {[](WriteStep step, const std::filesystem::path& target) {
         return step == WriteStep::Create && target.string().ends_with(".meta.json") ? EIO : 0;
       },
       {}});
  auto unnoted = remove_unit(book(), "Z");
  // The hook is cleared before the ASSERT below, which would leave the function on failure and
  // keep the hook active for later tests.
  set_write_atomic_hooks_for_testing({});
  ASSERT_FALSE(unnoted.ok());
  EXPECT_EQ(unnoted.error().subject, "noting the deleted chapter");
  // Noting comes before the binder changes, so this failure keeps Z, unlike the failed move above,
  // which had already dropped B.
  EXPECT_EQ(ids().back(), "Z");

  // Earlier removals created the folder. A plain file must take its place, or creating the trash
  // folder would succeed.
  std::filesystem::remove_all(dir() / ".trash");
  write_text(dir() / ".trash", "in the way");
  auto blocked = remove_unit(book(), "Z");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().subject, "creating the trash folder");
  EXPECT_EQ(ids().back(), "Z");
}

}  // namespace

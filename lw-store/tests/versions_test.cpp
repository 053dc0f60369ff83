/*
 * Exercises saved versions of chapters, each stored as one JSON file in the book's snapshots
 * folder; some tests write such files by hand to get states the calls would not produce. Each test
 * builds its own Book with a first chapter to save from. restore_version first saves the current
 * text as an automatic version, so it falls under the same count limit as make_version.
 * delete_version hands back the removed Snapshot, and restore_deleted_version can write that back
 * without the limit.
 */
#include "lw-store/versions.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/create_book.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

nlohmann::json doc_with(std::string_view words) {
  return {
      {"type", "doc"},
      {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", words}}}}}}}};
}

struct Book {
  // dir must stay above book: members are initialised in this order and make() uses dir. In
  // reverse order, book is destroyed before its folder is removed.
  TempBook dir;
  OpenBook book;
  std::string unit;

  Book() : book(make()) { unit = book.project.units.at(0).id; }
  OpenBook make() {
    auto b = create_book(dir.path() / "b.lwstudio", "Salt", "Ann");
    support::expect(b.ok(), "the test book is made");
    return std::move(b).value();
  }
  const std::filesystem::path& folder() const { return book.folder; }
};

std::string sentence(const StoreError& e) { return user_message(e); }

TEST(Versions, NumberingNamesAndRename) {
  Book b;
  auto first = save_unit_version(b.book, b.unit, " \t ");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->seq, 1u);
  // Saving under a blank name falls back to a default, whereas renaming to a blank name is refused
  // further down.
  EXPECT_EQ(first->name, "Saved version");
  EXPECT_EQ(first->id.size(), 9u);
  auto other = make_version(b.book, "uother", "  Other  ", "Named", doc_with("x"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->seq, 2u);  // numbered across the book
  EXPECT_EQ(other->unit_title, "Other");
  ASSERT_TRUE(delete_version(b.book, other->id));
  auto third = save_unit_version(b.book, b.unit, " a  b\n c " + std::string(130, 'n'));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->seq, 2u);  // the freed number comes back
  // Runs of whitespace become one space and the ends are trimmed, then the name is cut to 120
  // characters: "a b c " takes 6, which leaves 114 of the 130 n's.
  EXPECT_EQ(third->name, "a b c " + std::string(114, 'n'));

  auto blank = rename_version(b.book, first->id, "   ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(sentence(blank.error()), "Give this version a name first.");
  auto missing = save_unit_version(b.book, "unope", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, StoreErrorKind::NoSuchUnit);
  auto no_unit = save_unit_version(b.book, "", "x");
  EXPECT_FALSE(no_unit);
}

TEST(Versions, ExtraKeysSurviveARenameAndOddFilesAreNotListed) {
  Book b;
  TempBook& dir = b.dir;
  const std::string rel = "b.lwstudio/snapshots/s1.json";
  // The file has no formatVersion and no seq, and it carries an unknown key. After the rename
  // formatVersion stands first as 0, and zz stays at the end with its inner keys sorted.
  dir.write(
      rel,
      "{\"id\":\"s1\",\"createdAt\":\"t\",\"unitId\":\"u\",\"unitTitle\":\"T\",\"name\":\"N\","
      "\"words\":0,\"content\":{\"type\":\"doc\"},\"zz\":{\"b\":2,\"a\":1}}");
  dir.write("b.lwstudio/snapshots/notes.txt", "x");
  dir.write("b.lwstudio/snapshots/s-1.json", "{}");
  dir.write("b.lwstudio/snapshots/.s2.json.lwtmp-00112233", "x");
  ASSERT_TRUE(rename_version(b.book, "s1", "New"));
  const std::string text = dir.read(rel);
  EXPECT_EQ(text.substr(0, 18), "{\"formatVersion\":0");
  EXPECT_NE(text.find("\"name\":\"New\""), std::string::npos);
  EXPECT_TRUE(text.ends_with("\"content\":{\"type\":\"doc\"},\"zz\":{\"a\":1,\"b\":2}}")) << text;
  const auto list = list_versions(b.book);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(dir.exists("b.lwstudio/snapshots/.s2.json.lwtmp-00112233"));
  // s-1.json does exist on disk, yet its id is turned down like the others, because a dash is not
  // allowed in an id.
  for (const std::string& id :
       std::vector<std::string>{"s.1", "../s1", "s/1", "s-1", std::string(41, 's')}) {
    auto r = read_version(b.book, id);
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(sentence(r.error()), "That version is no longer saved.");
  }
}

TEST(Versions, RestoreSavesTheChapterFirst) {
  Book b;
  ASSERT_TRUE(save_chapter(b.book, b.unit, doc_with("one two"), BackupPolicy{30, {}}));
  auto kept = save_unit_version(b.book, b.unit, "Draft");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(save_chapter(b.book, b.unit, doc_with("three"), BackupPolicy{30, {}}));
  auto restored = restore_version(b.book, kept->id);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->automatic.name, "Before going back to \u201CDraft\u201D");
  EXPECT_EQ(restored->automatic.words, 1u);
  EXPECT_EQ(restored->automatic.seq, 2u);
  EXPECT_EQ(read_unit_doc(b.book, b.unit).value(), doc_with("one two"));
  const auto list = list_versions(b.book);
  ASSERT_EQ(list.size(), 2u);
  // The automatic version follows Draft in the list and holds the text that the restore replaced.
  EXPECT_EQ(list.back().content, doc_with("three"));

  // A version of a chapter that left the binder can't go back.
  auto orphan = make_version(b.book, "ugone", "Gone", "x", doc_with("x"));
  // make_version accepts a unit id that is not in the binder, which save_unit_version refuses;
  // that is how this version without a chapter comes about.
  ASSERT_TRUE(orphan);
  auto refused = restore_version(b.book, orphan->id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(sentence(refused.error()),
            "The chapter this version belongs to has been deleted. Restore the chapter first.");
}

TEST(Versions, DeleteAndPutBack) {
  Book b;
  auto v = save_unit_version(b.book, b.unit, "V");
  ASSERT_TRUE(v);
  auto gone = delete_version(b.book, v->id);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(read_version(b.book, v->id));
  ASSERT_TRUE(restore_deleted_version(b.book, *gone));
  EXPECT_EQ(read_version(b.book, v->id)->seq, gone->seq);
  ASSERT_TRUE(restore_deleted_version(b.book, *gone));  // present: nothing to do
  Snapshot null_content = *gone;
  // The new id matters: under the old one the version is present, and the call would succeed
  // without doing anything.
  null_content.id = "s2";
  *null_content.content = nullptr;
  auto r = restore_deleted_version(b.book, null_content);
  ASSERT_FALSE(r);
  EXPECT_EQ(sentence(r.error()), "That version couldn't be put back.");
}

TEST(Versions, Limits) {
  Book b;
  // The frame is the size of the compact document with an empty text, 21 bytes. Filling the rest
  // with x gives exactly kMaxVersionBytes, which is accepted; one more x is refused.
  const std::size_t frame = std::string("{\"t\":\"\",\"type\":\"doc\"}").size();
  nlohmann::json doc = {{"type", "doc"}, {"t", std::string(kMaxVersionBytes - frame, 'x')}};
  EXPECT_TRUE(make_version(b.book, "u", "t", "n", doc));
  doc["t"] = std::string(kMaxVersionBytes - frame + 1, 'x');
  auto big = make_version(b.book, "u", "t", "n", doc);
  ASSERT_FALSE(big);
  EXPECT_EQ(sentence(big.error()),
            "That chapter is too large to keep as a version. Split it into smaller chapters.");
}

TEST(Versions, TwoThousandIsTheLimitForSavingAndRestoring) {
  Book b;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "s" + std::to_string(i);
    b.dir.write("b.lwstudio/snapshots/" + id + ".json",
                "{\"formatVersion\":1,\"id\":\"" + id + "\",\"seq\":" + std::to_string(i + 10) +
                    ",\"createdAt\":\"t\",\"unitId\":\"u\",\"unitTitle\":\"T\",\"name\":\"N\","
                    "\"words\":0,\"content\":{}}");
  }
  auto refused = make_version(b.book, "u", "t", "n", doc_with("x"));
  ASSERT_FALSE(refused);
  const std::string too_many =
      "There are too many saved versions. Delete the ones you no longer need first.";
  EXPECT_EQ(sentence(refused.error()), too_many);
  // Restoring makes a version first, so it is refused as well.
  Snapshot own = read_version(b.book, "s0").value();
  own.id = "sown";
  // The files above belong to "u", which is not in the binder. The copy needs a real chapter, or
  // the restore would be refused for that reason and not for the count.
  own.unit_id = b.unit;
  ASSERT_TRUE(restore_deleted_version(b.book, own));  // no limit when putting back
  auto restore = restore_version(b.book, "sown");
  ASSERT_FALSE(restore);
  EXPECT_EQ(sentence(restore.error()), too_many);
}

}  // namespace
}  // namespace lw::store

/*
 * Checks the life of a note file: cleaning of its values, creating, listing, updating, reading,
 * saving, deleting and restoring. Most tests put raw JSON into a temporary book and then call the
 * store, so that old, newer and damaged files can be tried. Reading decides between three
 * outcomes: the file itself, its backup, or an error. Order matters in the backup tests, where the
 * good text must be backed up before it is overwritten.
 */
#include "lw-store/notes.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

// Pieces are inserted without escaping, so they must already be valid inside JSON, and more has to
// begin with a comma. The version digit stands at index 17, which other tests rely on.
std::string note_text(std::string_view id, std::uint64_t seq, std::string_view title,
                      std::string_view more = "") {
  return "{\"formatVersion\":1,\"id\":\"" + std::string(id) + "\",\"seq\":" + std::to_string(seq) +
         ",\"createdAt\":\"2025-01-01T00:00:00Z\",\"title\":\"" + std::string(title) +
         "\",\"content\":{\"type\":\"doc\"}" + std::string(more) + "}";
}

TEST(NoteCleaning, Table) {
  // White space is collapsed before the cut, and the cut result isn't trimmed again: "ab cd" at 3
  // leaves the space.
  EXPECT_EQ(excerpt_text("ab  cd", 3), "ab ");
  EXPECT_EQ(excerpt_text("  Two\tWords  ", 120), "Two Words");
  EXPECT_EQ(excerpt_text(std::string(130, 'x'), 120), std::string(120, 'x'));

  std::vector<std::string> many;
  for (int i = 0; i < 31; ++i) many.push_back("tag" + std::to_string(i));
  EXPECT_EQ(clean_name_list(many).size(), 30u);
  // Duplicates are found after trimming and ASCII folding, and the first spelling stays. The two
  // forms of É differ under that rule, so both remain.
  EXPECT_EQ(clean_name_list({"Anna", " anna ", "ANNA", "   ", "\u00C9lan", "\u00E9lan"}),
            (std::vector<std::string>{"Anna", "\u00C9lan", "\u00E9lan"}));

  // The blank value drops age, and the two spellings of eyes become one after trimming, leaving
  // two fields of four. Names are cut at 80 and values at 2000.
  const auto fields = clean_note_fields({{"age", "  "},
                                         {"eyes", " blue "},
                                         {"eyes ", "green"},
                                         {std::string(90, 'n'), std::string(2100, 'v')}});
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields.at("eyes"), "green");  // "eyes " sorts after "eyes" and wins
  EXPECT_EQ(fields.at(std::string(80, 'n')), std::string(2000, 'v'));

  EXPECT_TRUE(is_note_id("n3f9a01c2"));
  // A hyphen is refused in an id, though a kind such as place-2 may have one.
  for (const char* bad : {"", "../x", "n-1", "a.b"}) EXPECT_FALSE(is_note_id(bad)) << bad;
  EXPECT_FALSE(is_note_id(std::string(41, 'a')));
  EXPECT_TRUE(is_note_kind("place-2"));
  EXPECT_FALSE(is_note_kind("Place"));
}

TEST(Notes, CreateListAndOrder) {
  TempBook book;
  for (const char* t : {"beta", "alpha", "Alpha"})
    ASSERT_TRUE(create_note_file(book.open(), "idea", t));
  const auto list = list_note_summaries(book.open());
  ASSERT_EQ(list.size(), 3u);
  // Sorted without regard to case; the tie is settled by creation, as a plain byte sort would put
  // Alpha first.
  EXPECT_EQ(list[0].title, "alpha");
  EXPECT_EQ(list[1].title, "Alpha");
  EXPECT_EQ(list[2].title, "beta");
  const auto notes = load_all_notes(book.open());
  EXPECT_EQ(notes[2].seq, 3u);
  EXPECT_EQ(notes[0].id.size(), 9u);
  // Both searches must stop at the same place, which shows that the first content key is the one
  // holding the empty document.
  EXPECT_EQ(book.read("notes/" + notes[0].id + ".json")
                .find("\"content\":{\"content\":[{\"type\":\"paragraph\"}],\"type\":\"doc\"}"),
            book.read("notes/" + notes[0].id + ".json").find("\"content\":"));

  struct Bad {
    const char* kind;
    const char* title;
    const char* sentence;
  } bad[] = {{"Idea", "x", "That isn't a kind of note."},
             {"idea", " \t ", "Give the note a name first."}};
  for (const auto& b : bad) {
    auto r = create_note_file(book.open(), b.kind, b.title);
    ASSERT_FALSE(r);
    EXPECT_EQ(user_message(r.error()), b.sentence);
  }
}

TEST(Notes, OldFileReadsWithDefaultsAndKeepsExtraKeys) {
  TempBook book;
  // Has no version, type or modified time, and two keys the store doesn't know.
  book.write("notes/n1.json",
             "{\"id\":\"n1\",\"createdAt\":\"t\",\"title\":\"Old\",\"content\":null,\"zeta\":[1],"
             "\"alpha\":{\"b\":1,\"a\":2}}");
  auto n = read_note(book.open(), "n1");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->format_version, 0u);
  EXPECT_EQ(n->type, "idea");
  EXPECT_EQ(n->modified_at, "");
  ASSERT_TRUE(update_note_details(book.open(), "n1", NoteDetails{"New", "place", {"A"}, {}, {}}));
  const std::string text = book.read("notes/n1.json");
  // An update leaves the version at 0. Unknown keys are written after content in sorted order,
  // nested ones included, so zeta moves behind alpha.
  EXPECT_EQ(text.substr(0, 18), "{\"formatVersion\":0");
  EXPECT_NE(text.find("\"content\":null,\"alpha\":{\"a\":2,\"b\":1},\"zeta\":[1]}"),
            std::string::npos)
      << text;
}

TEST(Notes, TooNewIsRefusedEvenWithAValidBackup) {
  TempBook book;
  book.write("notes/n1.json", note_text("n1", 1, "Good"));
  ASSERT_TRUE(backup_file(book.path(), "notes/n1.json", BackupPolicy{30, std::chrono::seconds(0)}));
  // Replaces the version digit at index 17 with 2.
  const std::string newer = note_text("n1", 1, "Newer").replace(17, 1, "2");
  book.write("notes/n1.json", newer);
  auto n = read_note(book.open(), "n1");
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().kind, StoreErrorKind::FormatTooNew);
  EXPECT_EQ(n.error().found, 2u);
  // A save is refused as well and the newer file stays byte for byte. Falling back to the backup
  // here would hide the newer text behind an older one.
  EXPECT_FALSE(save_note_doc(book.open(), "n1", {{"type", "doc"}}));
  EXPECT_EQ(book.read("notes/n1.json"), newer);
}

TEST(Notes, DamagedFileFallsBackToItsNewestValidBackup) {
  TempBook book;
  book.write("notes/n1.json", note_text("n1", 1, "Backup"));
  ASSERT_TRUE(backup_file(book.path(), "notes/n1.json", BackupPolicy{30, std::chrono::seconds(0)}));
  book.write("notes/n1.json", "{not json");
  auto n = read_note(book.open(), "n1");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Backup");

  // Valid JSON of the wrong type counts as damage too, and this note has no backup to fall back
  // on.
  book.write("notes/n2.json", note_text("n2", 1, "x", ",\"aliases\":[1]"));
  auto bad = read_note(book.open(), "n2");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, StoreErrorKind::Corrupt);
  EXPECT_EQ(bad.error().subject, "notes/n2.json");
  // Malformed ids and a well-formed id without a file give the same sentence.
  for (const char* id : {"../x", "n-1", "nope"}) {
    auto r = read_note(book.open(), id);
    ASSERT_FALSE(r);
    EXPECT_EQ(user_message(r.error()), "That note is no longer in the book.");
  }
}

TEST(Notes, LoadAllSkipsOddNamesAndSortsBySeq) {
  TempBook book;
  book.write("notes/a.json", note_text("a", 3, "A"));
  book.write("notes/b.json", note_text("b", 1, "B"));
  book.write("notes/c.json", note_text("c", 2, "C"));
  book.write("notes/.n3f9a01c2.json.lwtmp-0f3e2d1c", "x");
  book.write("notes/readme.txt", "x");
  // With seq 0 this note would come first if it were loaded, but the ending must be lower case.
  book.write("notes/d.JSON", note_text("d", 0, "D"));
  book.write("notes/.json", note_text("", 0, "E"));
  const auto notes = load_all_notes(book.open());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].id, "b");
  EXPECT_EQ(notes[1].id, "c");
  EXPECT_EQ(notes[2].id, "a");
  // Loading also clears away the leftover temporary file, while the unrelated readme is left
  // alone.
  EXPECT_FALSE(book.exists("notes/.n3f9a01c2.json.lwtmp-0f3e2d1c"));
  EXPECT_TRUE(book.exists("notes/readme.txt"));
}

TEST(Notes, DocumentSaveChecksAndSizeLimit) {
  TempBook book;
  auto s = create_note_file(book.open(), "idea", "N");
  ASSERT_TRUE(s);
  auto bad = save_note_doc(book.open(), s->id, {{"type", "paragraph"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(user_message(bad.error()), "That doesn't look like a note, so it was not saved.");
  // {"t":"<pad>","type":"doc"} is exactly 12,000,000 bytes.
  const std::size_t frame = std::string("{\"t\":\"\",\"type\":\"doc\"}").size();
  // The frame is 21 bytes, so the padding is 11,999,979. It relies on keys being written without
  // spaces.
  nlohmann::json doc = {{"type", "doc"}, {"t", std::string(kMaxNoteDocBytes - frame, 'x')}};
  ASSERT_EQ(json::write_compact(doc).size(), kMaxNoteDocBytes);
  EXPECT_TRUE(save_note_doc(book.open(), s->id, doc));
  // One byte more, which shows the limit itself is still allowed.
  doc["t"] = std::string(kMaxNoteDocBytes - frame + 1, 'x');
  auto big = save_note_doc(book.open(), s->id, doc);
  ASSERT_FALSE(big);
  EXPECT_EQ(user_message(big.error()),
            "This note is too large to save as one piece. Split it into smaller notes.");
}

TEST(Notes, DeleteAndRestoreGiveTheSameFile) {
  TempBook book;
  auto s = create_note_file(book.open(), "idea", "N");
  ASSERT_TRUE(s);
  const std::string rel = "notes/" + s->id + ".json";
  const std::string before = book.read(rel);
  // The returned note is what a restore needs, since the file is gone afterwards.
  auto deleted = delete_note_file(book.open(), s->id);
  ASSERT_TRUE(deleted);
  EXPECT_FALSE(book.exists(rel));
  ASSERT_TRUE(restore_note_file(book.open(), *deleted));
  EXPECT_EQ(book.read(rel), before);
  EXPECT_TRUE(restore_note_file(book.open(), *deleted));  // present: nothing to do
  Note null_content = *deleted;
  *null_content.content = nullptr;
  // Needs an id without a file: for a note still present, restoring succeeds at once and the null
  // content would go unnoticed.
  null_content.id = "other";
  auto r = restore_note_file(book.open(), null_content);
  ASSERT_FALSE(r);
  EXPECT_EQ(user_message(r.error()), "That note couldn't be put back.");
}

TEST(Notes, TheFiveThousandthNoteIsTheLast) {
  TempBook book;
  // Files are written directly, with seq running from 10 to 5008.
  for (int i = 0; i < 4999; ++i) {
    book.write("notes/m" + std::to_string(i) + ".json",
               note_text("m" + std::to_string(i), i + 10, "t"));
  }
  auto last = create_note_file(book.open(), "idea", "Last");
  ASSERT_TRUE(last);
  // The new seq is the highest one plus one, 5009, and not the number of notes, which would be
  // 5000.
  EXPECT_EQ(load_all_notes(book.open()).back().seq, 4999u + 10u);
  auto refused = create_note_file(book.open(), "idea", "One more");
  ASSERT_FALSE(refused);
  EXPECT_EQ(user_message(refused.error()),
            "There are too many notes. Delete the ones you no longer need first.");
}

}  // namespace
}  // namespace lw::store

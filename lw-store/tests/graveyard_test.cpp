/*
 * Checks the graveyard, the store of cut pieces of text kept in graveyard.json in the book's
 * folder. Pieces are buried, found, deleted and put back through separate calls that each take a
 * new book.open(), so the file on disk carries the state from one call to the next. The tests
 * cover the order of entries by seq, the limits on size and number, and how the file is read when
 * it is old, damaged or too new.
 */
#include "lw-store/graveyard.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

// The content has to be a non-empty array to be accepted, and this is a small one that passes.
const nlohmann::json kPiece = nlohmann::json::array({{{"type", "paragraph"}}});

std::string sentence(const StoreError& e) { return user_message(e); }

TEST(Graveyard, BuryRemoveAndPutBackByOrder) {
  TempBook book;
  // Loading without a file gives an empty graveyard and doesn't create one.
  EXPECT_TRUE(load_graveyard(book.open())->entries.empty());
  EXPECT_FALSE(book.exists("graveyard.json"));

  // The inputs show the clean-up: 61 characters of fromId are cut to 60, the title loses its outer
  // blanks but keeps the double one inside, and "a  b\nc" counts as 3 words because a run of
  // blanks separates only once.
  auto first =
      bury_text_worker(book.open(), std::string(61, 'u'), "  The  Storm \n", "a  b\nc", kPiece);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->from_id, std::string(60, 'u'));
  EXPECT_EQ(first->from_title, "The  Storm");
  EXPECT_EQ(first->words, 3u);
  EXPECT_EQ(book.read("graveyard.json").substr(0, 30), "{\"formatVersion\":1,\"entries\":[");
  auto second = bury_text_worker(book.open(), "u1", "T", "two", kPiece);
  ASSERT_TRUE(second);
  EXPECT_EQ(load_graveyard(book.open())->entries.at(1).seq, 2u);

  // Deleting hands back the whole entry, which is what put_back_grave_entry needs later to undo
  // it.
  auto removed = delete_grave_entry(book.open(), second->id);
  ASSERT_TRUE(removed);
  auto again = delete_grave_entry(book.open(), second->id);
  ASSERT_FALSE(again);
  EXPECT_EQ(sentence(again.error()), "That piece is no longer in the graveyard.");

  auto third = bury_text_worker(book.open(), "u1", "T", "three", kPiece);
  ASSERT_TRUE(third);
  EXPECT_EQ(load_graveyard(book.open())->entries.at(1).seq, 2u);  // the number is reused
  // The removed entry and the third now both have seq 2. Putting back inserts behind entries with
  // an equal number, which gives the order first, third, removed.
  ASSERT_TRUE(put_back_grave_entry(book.open(), *removed));
  ASSERT_TRUE(put_back_grave_entry(book.open(), *removed));  // already there: no change
  const auto entries = load_graveyard(book.open())->entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, first->id);
  EXPECT_EQ(entries[1].id, third->id);
  EXPECT_EQ(entries[2].id, removed->id);

  // Put back between: seq 1 goes before the entries numbered 2.
  auto oldest = delete_grave_entry(book.open(), first->id);
  ASSERT_TRUE(oldest);
  ASSERT_TRUE(put_back_grave_entry(book.open(), *oldest));
  EXPECT_EQ(load_graveyard(book.open())->entries.at(0).id, first->id);
  EXPECT_EQ(find_grave_entry(book.open(), third->id)->text, "three");
}

TEST(Graveyard, RefusalsAndLimits) {
  TempBook book;
  // An empty array, an object and null all count as nothing selected.
  for (const nlohmann::json& c :
       {nlohmann::json::array(), nlohmann::json::object(), nlohmann::json()}) {
    auto r = bury_text_worker(book.open(), "u", "t", "x", c);
    ASSERT_FALSE(r);
    EXPECT_EQ(sentence(r.error()), "There was nothing selected to put in the graveyard.");
  }
  const std::string too_large =
      "That text is too large for the graveyard. Cut it in smaller pieces.";
  auto long_text =
      bury_text_worker(book.open(), "u", "t", std::string(kMaxGraveTextBytes + 1, 'x'), kPiece);
  ASSERT_FALSE(long_text);
  EXPECT_EQ(sentence(long_text.error()), too_large);
  // The string alone is exactly at the limit, but as JSON the brackets and quotes add four bytes.
  // The limit is therefore on the serialized content, and the short text "x" keeps the text limit
  // out of play.
  auto big = bury_text_worker(book.open(), "u", "t", "x",
                              nlohmann::json::array({std::string(kMaxGraveContentBytes, 'x')}));
  ASSERT_FALSE(big);
  EXPECT_EQ(sentence(big.error()), too_large);
}

TEST(Graveyard, FullRefusesAfterTheSizeCheck) {
  TempBook book;
  const std::string too_large =
      "That text is too large for the graveyard. Cut it in smaller pieces.";
  // The full file is written directly, so the test doesn't need a burial for each entry.
  GraveFile full;
  for (std::size_t i = 0; i < kMaxGraveEntries; ++i) {
    full.entries.push_back(GraveEntry{
        "g" + std::to_string(i), i + 1, "t", "u", "t", 0, "", json::Held(nlohmann::json(0)), {}});
  }
  ASSERT_TRUE(write_graveyard(book.open(), full));
  const std::string before = book.read("graveyard.json");
  auto refused = bury_text_worker(book.open(), "u", "t", "x", kPiece);
  ASSERT_FALSE(refused);
  EXPECT_EQ(sentence(refused.error()),
            "The graveyard is full. Delete pieces you no longer need first.");
  // This piece is too large and the graveyard is full as well. The size error must win, since
  // deleting other pieces wouldn't help here.
  auto size_first =
      bury_text_worker(book.open(), "u", "t", std::string(kMaxGraveTextBytes + 1, 'x'), kPiece);
  ASSERT_FALSE(size_first);
  EXPECT_EQ(sentence(size_first.error()), too_large);
  EXPECT_EQ(book.read("graveyard.json"), before);
}

// The starting file has no formatVersion and no seq, both of which read as 0, and it carries the
// unknown keys "z" and "top".
TEST(Graveyard, FileRulesExtraKeysBackupsAndVersions) {
  TempBook book;
  book.write("graveyard.json",
             "{\"entries\":[{\"id\":\"g1\",\"buriedAt\":\"t\",\"fromId\":\"u\",\"fromTitle\":\"T\","
             "\"words\":1,\"text\":\"x\",\"content\":[],\"z\":{\"b\":1,\"a\":0}}],\"top\":true}");
  book.write(".graveyard.json.abc.lwtmp-12345678", "x");
  book.write("graveyard.json.lwtmp-12345678", "x");
  // Loading also clears away leftover temporaries of this file, with or without a leading dot.
  auto loaded = load_graveyard(book.open());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->format_version, 0u);
  EXPECT_EQ(loaded->entries.at(0).seq, 0u);
  EXPECT_FALSE(book.exists(".graveyard.json.abc.lwtmp-12345678"));
  EXPECT_FALSE(book.exists("graveyard.json.lwtmp-12345678"));
  ASSERT_TRUE(bury_text_worker(book.open(), "u", "t", "y", kPiece));
  const std::string text = book.read("graveyard.json");
  // Saving keeps the version that was read and doesn't raise it to 1.
  EXPECT_EQ(text.substr(0, 19), "{\"formatVersion\":0,");
  // Unknown keys survive a rewrite. They come after the known ones, and the keys inside them are
  // sorted, so b, a becomes a, b.
  EXPECT_NE(text.find("\"content\":[],\"z\":{\"a\":0,\"b\":1}}"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 13), "],\"top\":true}");

  // Damaged: the newest valid backup stands in; the next change writes it back.
  book.write("graveyard.json", "[not an object]");
  // The backup holds only g1; the piece buried afterwards was in the damaged file alone, hence one
  // entry and not two.
  auto fallback = load_graveyard(book.open());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->entries.size(), 1u);  // the backup made before the burial

  // Entry without "words": unreadable, and with no valid backup, Corrupt.
  TempBook other;
  other.write(
      "graveyard.json",
      "{\"formatVersion\":1,\"entries\":[{\"id\":\"g1\",\"buriedAt\":\"t\",\"fromId\":\"u\","
      "\"fromTitle\":\"T\",\"text\":\"x\",\"content\":[]}]}");
  auto corrupt = load_graveyard(other.open());
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().kind, StoreErrorKind::Corrupt);
  EXPECT_EQ(corrupt.error().subject, "graveyard.json");

  other.write("graveyard.json", "{\"formatVersion\":2,\"entries\":[]}");
  auto newer = load_graveyard(other.open());
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().kind, StoreErrorKind::FormatTooNew);
  // A file from a newer format must not be written to, or data this version doesn't know could be
  // lost, so the burial fails and the file stays as it was.
  EXPECT_FALSE(bury_text_worker(other.open(), "u", "t", "y", kPiece));
  EXPECT_EQ(other.read("graveyard.json"), "{\"formatVersion\":2,\"entries\":[]}");
}

}  // namespace
}  // namespace lw::store

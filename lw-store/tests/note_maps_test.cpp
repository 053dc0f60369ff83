/*
 * Checks the picture map a note can carry: how pins are cleaned, when setting a map is refused,
 * and how a stored map is read. Cleaning is tested on plain values, the rest on note files in a
 * temporary book, where the tests look at the JSON text itself as well as at the note read back
 * from it.
 */
#include "lw-store/note_maps.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

constexpr const char* kPicture = "img-0123456789abcdef.png";

TEST(NoteMaps, PinCleaning) {
  std::vector<MapPin> pins;
  // Ids lose the characters that aren't allowed, whereas a note reference that isn't a valid id is
  // emptied as a whole: "../abc" doesn't turn into abc. Coordinates are clamped to 0 and 1.
  pins.push_back({"a-b.c!", -0.2, 1.7, "line\nbreak", "../abc"});
  // A coordinate that isn't a number can't be clamped, so the whole pin goes.
  pins.push_back({"x", std::numeric_limits<double>::quiet_NaN(), 0.5, "", ""});
  // Nothing of the id is left, yet the pin is kept.
  pins.push_back({"!!", 0.5, 0.5, std::string(100, 'l'), std::string(41, 'n')});
  pins.push_back({std::string(50, 'p'), 0.25, 0.75, "ok", "n1a2b3c4d"});
  const auto clean = clean_map_pins(pins);
  ASSERT_EQ(clean.size(), 3u);
  EXPECT_EQ(clean[0].id, "abc");
  EXPECT_EQ(clean[0].x, 0.0);
  EXPECT_EQ(clean[0].y, 1.0);
  EXPECT_EQ(clean[0].label, "line break");
  EXPECT_EQ(clean[0].note, "");
  EXPECT_EQ(clean[1].id, "");
  EXPECT_EQ(clean[1].label, std::string(80, 'l'));
  EXPECT_EQ(clean[1].note, "");
  EXPECT_EQ(clean[2].id, std::string(40, 'p'));
  EXPECT_EQ(clean[2].note, "n1a2b3c4d");

  std::vector<MapPin> many(600, MapPin{"p", 0.5, 0.5, "", ""});
  many[0].x = std::numeric_limits<double>::infinity();  // dropped, but still one of the 500
  // The cut to 500 comes before bad pins are dropped, so the 501st doesn't move up.
  EXPECT_EQ(clean_map_pins(many).size(), 499u);
}

TEST(NoteMaps, SetAndRemove) {
  TempBook book;
  auto s = create_note_file(book.open(), "place", "Town");
  ASSERT_TRUE(s);
  const std::string rel = "notes/" + s->id + ".json";
  const std::string before = book.read(rel);
  // The first name is well formed but has no file under assets yet.
  for (const char* image : {"img-0123456789abcdef.png", "img-0123456789abcdef.gif", "x.png"}) {
    auto r = set_note_map(book.open(), s->id, NoteMap{image, {}});
    ASSERT_FALSE(r) << image;
    EXPECT_EQ(user_message(r.error()), "That picture isn't kept with this book.");
  }
  // A folder with a fitting name doesn't count as a picture.
  std::filesystem::create_directories(book.path() / "assets" / "img-0123456789abcdef.gif");
  EXPECT_FALSE(set_note_map(book.open(), s->id, NoteMap{"img-0123456789abcdef.gif", {}}));
  EXPECT_EQ(book.read(rel), before);

  // Three letters are enough content here, so the setting turns on the name and the file being
  // present.
  book.write(std::string("assets/") + kPicture, "png");
  ASSERT_TRUE(set_note_map(book.open(), s->id, NoteMap{kPicture, {{"p1", 0.5, 1, "Mill", ""}}}));
  const std::string with_map = book.read(rel);
  EXPECT_NE(
      with_map.find("\"map\":{\"image\":\"img-0123456789abcdef.png\",\"pins\":[{\"id\":\"p1\","
                    "\"x\":0.5,\"y\":1.0,\"label\":\"Mill\",\"note\":\"\"}]}"),
      std::string::npos)
      << with_map;
  // Without a map the key is removed, not written as null.
  ASSERT_TRUE(set_note_map(book.open(), s->id, std::nullopt));
  EXPECT_EQ(book.read(rel).find("\"map\""), std::string::npos);
}

TEST(NoteMaps, StoredMapRules) {
  TempBook book;
  // Ends in a comma, so every case has to add at least one key. The id inside stays n1 in all four
  // files; the notes are looked up by file name.
  const std::string head =
      "{\"formatVersion\":1,\"id\":\"n1\",\"createdAt\":\"t\",\"title\":\"T\",\"content\":{},";
  book.write(
      "notes/n1.json",
      head +
          "\"map\":{\"image\":\"i.png\",\"pins\":[{\"id\":\"a\",\"x\":0,\"y\":1,\"extra\":1}]}}");
  auto n = read_note(book.open(), "n1");
  ASSERT_TRUE(n);
  ASSERT_TRUE(n->map);
  EXPECT_EQ(n->map->pins.at(0).y, 1.0);
  book.write("notes/n2.json", head + "\"id2\":0,\"map\":{\"image\":\"i.png\"}}");
  EXPECT_TRUE(read_note(book.open(), "n2")->map->pins.empty());
  // Pins may be missing, but a map without an image makes the note corrupt.
  book.write("notes/n3.json", head + "\"map\":{\"pins\":[]}}");
  EXPECT_EQ(read_note(book.open(), "n3").error().kind, StoreErrorKind::Corrupt);
  book.write("notes/n4.json", head + "\"map\":null}");
  EXPECT_FALSE(read_note(book.open(), "n4")->map);
}

}  // namespace
}  // namespace lw::store

/*
 * Checks the cover design kept in cover.json, from parsing through cleaning and saving to loading
 * it again. Parsing fills in missing keys but refuses wrong types. A save followed by a load
 * yields values forced into range, usable layer ids and pictures that exist. Loading tells apart a
 * missing file, one from a newer format and a damaged one, and only the damaged one falls back to
 * a backup.
 */
#include "lw-store/cover_design.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using nlohmann::json;
using TempBook = testing::TestFolder;

// Position and size are filled in because a layer that lacks one of them, such as x, makes the
// whole design unreadable.
json layer(const std::string& id, const std::string& type = "text") {
  return {{"id", id}, {"type", type}, {"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}};
}

TEST(CoverDesign, ReadingRulesAndDefaults) {
  auto empty = parse_cover_design("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->format_version, 0u);
  EXPECT_EQ(empty->background, "#ffffff");
  // The exact text pins the order of the keys and shows that unset paper and spineIn are written
  // as null, not left out.
  EXPECT_EQ(
      cover_design_to_json(*empty).dump(),
      "{\"formatVersion\":0,\"settings\":{\"profile\":\"\",\"trimW\":0.0,\"trimH\":0.0,"
      "\"pages\":0,\"paper\":null,\"spineIn\":null},\"background\":\"#ffffff\",\"layers\":[]}");
  // One value of the wrong type refuses the whole design; it is not replaced by a default.
  for (const char* bad :
       {"[]", "{\"layers\":[{\"id\":\"a\",\"type\":\"text\",\"y\":1,\"w\":1,\"h\":1}]}",
        "{\"settings\":{\"pages\":-1}}", "{\"settings\":{\"paper\":3}}", "{\"layers\":{}}",
        "{\"background\":null}"}) {
    EXPECT_FALSE(parse_cover_design(bad)) << bad;
  }
}

TEST(CoverDesign, SaveCleans) {
  TempBook book;
  // The bytes are no real picture: for a layer to keep its image, a file of that name in assets is
  // enough.
  book.write("assets/img-0123456789abcdef.png", "png");
  // Out-of-range settings are moved to the nearest limit: 9000 pages become 5000, a spine of 7
  // becomes 4 and a trim width of 40 becomes 30.
  json d = {{"settings", {{"pages", 9000}, {"spineIn", 7}, {"trimW", 40}, {"zz", 1}}},
            {"background", "#ABCDEF"},
            {"top", {{"b", 1}, {"a", 2}}},
            {"layers",
             {layer("l2"),
              layer("!!"),
              layer("a"),
              layer("a"),
              layer("x", "video"),
              {{"id", "p"},
               {"type", "picture"},
               {"x", -99},
               {"y", 200},
               {"w", 0},
               {"h", 1},
               {"image", "img-0123456789abcdef.png"},
               {"sizePt", 0},
               {"opacity", 3},
               {"rotation", -720},
               {"color", "red"},
               {"fill", "#12345"},
               {"stroke", ""},
               {"align", "justify"},
               {"fit", "stretch"},
               {"shape", "star"},
               {"keep", true}},
              {{"id", "q"},
               {"type", "picture"},
               {"x", 0},
               {"y", 0},
               {"w", 1},
               {"h", 1},
               {"image", "img-ffffffffffffffff.png"}},
              {{"id", "t"},
               {"type", "text"},
               {"x", 0},
               {"y", 0},
               {"w", 1},
               {"h", 1},
               {"image", "img-0123456789abcdef.png"},
               {"color", "#ABCDEF"}}}}};
  auto design = cover_design_from_json(d);
  ASSERT_TRUE(design);
  ASSERT_TRUE(save_cover_design(book.open(), *design));
  auto loaded = load_cover_design(book.open());
  ASSERT_TRUE(loaded && *loaded);
  const CoverDesign& c = **loaded;
  EXPECT_EQ(c.format_version, 1u);
  EXPECT_EQ(c.background, "#abcdef");
  EXPECT_EQ(c.settings.pages, 5000u);
  EXPECT_EQ(c.settings.spine_in, 4.0);
  EXPECT_EQ(c.settings.trim_w, 30.0);
  // Eight layers went in; the one of type video is dropped.
  ASSERT_EQ(c.layers.size(), 7u);
  std::vector<std::string> ids;
  for (const auto& l : c.layers) ids.push_back(l.id);
  // An unusable or repeated id is replaced by l and the layer's place. The second layer would be
  // l2, which is taken, so it becomes l2x; the repeated a in fourth place becomes l4.
  EXPECT_EQ(ids, (std::vector<std::string>{"l2", "l2x", "a", "l4", "p", "q", "t"}));
  const Layer& p = c.layers[4];
  EXPECT_EQ(p.image, "img-0123456789abcdef.png");
  // Numbers are clamped, so -99 ends at -50, while unknown colours and words below fall back to a
  // default.
  EXPECT_EQ(p.x, -50.0);
  EXPECT_EQ(p.y, 100.0);
  EXPECT_EQ(p.w, 0.01);
  EXPECT_EQ(p.size_pt, 1.0);
  EXPECT_EQ(p.opacity, 1.0);
  EXPECT_EQ(p.rotation, -360.0);
  EXPECT_EQ(p.color, "#000000");
  EXPECT_EQ(p.fill, "");
  EXPECT_EQ(p.align, "left");
  EXPECT_EQ(p.fit, "cover");
  EXPECT_EQ(p.shape, "rect");
  EXPECT_EQ(p.extra.at("keep"), true);
  EXPECT_EQ(c.layers[5].image, "");  // missing from assets
  EXPECT_EQ(c.layers[6].image, "");  // a text layer has no picture
  EXPECT_EQ(c.layers[6].color, "#abcdef");
  const std::string text = book.read("cover.json");
  // Unknown keys at the top level survive and are written last, with their own keys sorted. An
  // unknown key inside settings, zz, is lost.
  EXPECT_TRUE(text.ends_with("],\"top\":{\"a\":2,\"b\":1}}")) << text;
  EXPECT_EQ(text.find("\"zz\""), std::string::npos);

  json many = {{"layers", json::array()}};
  // The first of the 301 layers is a video, which cleaning would drop. The save is still refused,
  // so the limit applies to the count before cleaning.
  for (int i = 0; i < 301; ++i) many["layers"].push_back(layer("x", i == 0 ? "video" : "text"));
  auto too_many = save_cover_design(book.open(), cover_design_from_json(many).value());
  ASSERT_FALSE(too_many);
  EXPECT_EQ(user_message(too_many.error()), "A cover can have at most 300 pieces.");
  many["layers"].erase(0);
  EXPECT_TRUE(save_cover_design(book.open(), cover_design_from_json(many).value()));
}

TEST(CoverDesign, LoadingFallsBackAndRefusesNewer) {
  TempBook book;
  auto none = load_cover_design(book.open());
  ASSERT_TRUE(none);
  // No cover yet is a success with an empty value, not an error.
  EXPECT_FALSE(*none);
  book.write("cover.json", "{\"formatVersion\":2,\"background\":\"#000000\"}");
  // This copy gives the damaged file below something to fall back to. It does not help the newer
  // file, which is refused although a backup exists.
  ASSERT_TRUE(backup_file(book.path(), "cover.json", BackupPolicy{30, {}}));
  auto newer = load_cover_design(book.open());
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().kind, StoreErrorKind::FormatTooNew);
  book.write("cover.json", "{\"layers\":[{\"id\":\"a\"}]}");
  // Looks like the remains of an interrupted write; loading clears it away.
  book.write(".cover.json.x.lwtmp-00000000", "x");
  auto fallback = load_cover_design(book.open());
  ASSERT_TRUE(fallback && *fallback);
  EXPECT_EQ((*fallback)->format_version, 2u);  // the backup as it reads
  EXPECT_FALSE(book.exists(".cover.json.x.lwtmp-00000000"));
  // A fresh folder has no backup, so here the damage itself is reported.
  TempBook other;
  other.write("cover.json", "nope");
  auto corrupt = load_cover_design(other.open());
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().subject, "cover.json");
  EXPECT_EQ(clean_cover_color("#AbC123", false, "#000000"), "#abc123");
  EXPECT_EQ(clean_cover_color("", false, "#ffffff"), "#ffffff");
  // Right length, but g is no hex digit, so the third argument is returned.
  EXPECT_EQ(clean_cover_color("#12345g", true, ""), "");
}

}  // namespace
}  // namespace lw::store

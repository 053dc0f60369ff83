/*
 * Checks the store of built-in fonts and the rules that turn a font's own tables and names into
 * the family, style, weight and width it is found by. One index identifies a face in the built-in
 * table, in the book of descriptions and in the list of loaded faces, so the order of the table is
 * part of what is tested. The store is built once and shared between callers and threads. The
 * derivation rules are then tried on a private copy of a real face with single fields overwritten.
 */
#include "lw-layout/font_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "orvel-library/text/font_tables.h"

namespace lw::layout {
namespace {

using orvel::library::FontInfo;
using orvel::library::FontStyle;
using orvel::library::font_tag;

TEST(FontStore, HoldsTheThirteenFacesInTableOrderUnderFourFamilies) {
  const FontStore& store = build_font_store();
  ASSERT_EQ(store.book->infos().size(), 13u);
  ASSERT_EQ(store.faces.size(), 13u);
  struct Row {
    const char* family;
    FontStyle style;
    uint16_t weight;
    uint32_t flags;
  };
  const uint32_t serif = orvel::library::kFontSerif, mono = orvel::library::kFontMonospace;
  // The position in this list is the face's index. Other tests rely on it: 4 is Liberation Serif
  // Regular and 5 its italic.
  const Row rows[13] = {
      {"EB Garamond", FontStyle::Normal, 400, 0},       {"EB Garamond", FontStyle::Italic, 400, 0},
      {"EB Garamond", FontStyle::Normal, 700, 0},       {"EB Garamond", FontStyle::Italic, 700, 0},
      {"Liberation Serif", FontStyle::Normal, 400, serif}, {"Liberation Serif", FontStyle::Italic, 400, serif},
      {"Liberation Serif", FontStyle::Normal, 700, serif}, {"Liberation Serif", FontStyle::Italic, 700, serif},
      {"Courier Prime", FontStyle::Normal, 400, mono},  {"Courier Prime", FontStyle::Italic, 400, mono},
      {"Courier Prime", FontStyle::Normal, 700, mono},  {"Courier Prime", FontStyle::Italic, 700, mono},
      {"Bricolage Grotesque 96pt", FontStyle::Normal, 800, 0},
  };
  for (size_t i = 0; i < 13; ++i) {
    const FontInfo& info = store.book->info(i);
    SCOPED_TRACE(builtin_fonts()[i].name);
    EXPECT_EQ(info.family, rows[i].family);
    EXPECT_EQ(info.variant.style, rows[i].style);
    EXPECT_EQ(info.variant.weight, rows[i].weight);
    // Stretch is counted in thousandths of the normal width.
    EXPECT_EQ(info.variant.stretch, 1000);
    EXPECT_EQ(info.flags, rows[i].flags);
    EXPECT_TRUE(info.axes.empty());
    // Every face must cover printable ASCII, from the space up to "~".
    for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(store.book->covers(i, c)) << uint32_t(c);
    EXPECT_EQ(store.faces[i].info().family, info.family);
  }
  // The lookups below use lower-case names. An unknown family gives an empty list, so the
  // comparison fails instead of a null pointer being followed.
  const auto family = [&](const char* name) {
    const auto* f = store.book->family(name);
    return f ? f->faces : std::vector<uint32_t>{};
  };
  EXPECT_EQ(family("eb garamond"), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(family("liberation serif"), (std::vector<uint32_t>{4, 5, 6, 7}));
  EXPECT_EQ(family("courier prime"), (std::vector<uint32_t>{8, 9, 10, 11}));
  EXPECT_EQ(family("bricolage grotesque 96pt"), (std::vector<uint32_t>{12}));
  EXPECT_EQ(store.book->families().size(), 4u);
}

// The second call must return the same object, and a face's data must start at the same address as
// the built-in table's. Index 13 is one past the last face and gives no value.
TEST(FontStore, HandsOutTheFacesWithoutCopyingTheirBytes) {
  const FontStore& store = build_font_store();
  EXPECT_EQ(&build_font_store(), &store);
  const std::optional<orvel::library::Font> face = store.font(4);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->bytes()->bytes().data(), builtin_fonts()[4].bytes.data());
  EXPECT_EQ(*face, store.faces[4]);
  EXPECT_FALSE(store.font(13));
}

TEST(FontStore, EightThreadsAskingFirstShareOneStore) {
  // The vector has its full size before the threads start and each thread writes only its own
  // slot, so no lock is needed. The slots are read after all threads have joined.
  std::vector<const FontStore*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      seen[i] = &build_font_store();
      (void)seen[i]->font(i);
    });
  for (std::thread& t : threads) t.join();
  for (const FontStore* s : seen) EXPECT_EQ(s, seen[0]);
}

// A style word goes only if a separator stands somewhere before it: "Helvetica-BoldOblique" loses
// both joined words back to the hyphen, while "SomethingBold" stays whole. Separators inside the
// remaining name are kept, and leading dots and outer spaces are removed.
TEST(TrimFamilyName, RemovesTrailingStyleWordsOnlyAfterASeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bricolage Grotesque 96pt ExtraBold", "Bricolage Grotesque 96pt"},
      {"Open Sans Semi Bold", "Open Sans"},
      {"Helvetica-BoldOblique", "Helvetica"},
      {".SF NS Display", "SF NS Display"},
      {"Something SemiBold", "Something"},
      {"SomethingBold", "SomethingBold"},
      {"Robotoblack", "Robotoblack"},
      {"Foo Bold Italic", "Foo"},
      {"  Liberation Serif  ", "Liberation Serif"},
      {"Noto_Sans_Cond", "Noto_Sans"},
      {"Bold Italic", "Bold"},  // made only of style words: the first one stays
      {"", ""},
      {" . ", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(trim_family_name(name), expected) << name;
}

// A copy of a built-in face with its OS/2 weight, fsSelection and full name
// patched in place, to reach the derivation's edge cases on a real face.
class PatchedFace {
 public:
  // The bytes are copied because the built-in ones are shared with the font store and must not
  // change.
  explicit PatchedFace(size_t font) {
    const auto bytes = builtin_fonts()[font].bytes;
    data_.assign(bytes.begin(), bytes.end());
  }
  uint8_t* table(const char (&tag)[5]) {
    auto tables = orvel::library::FaceTables::open(data_, 0);
    const orvel::library::TableData t = tables->table(font_tag(tag));
    // The table is a read-only view into data_, so its distance from the start gives the same
    // place as a writable pointer. That pointer holds only while data_ is not resized.
    return data_.data() + (t.data() - data_.data());
  }
  // Font tables are big-endian, so the high byte goes first. The offset counts from the start of
  // the table.
  void set_u16(const char (&tag)[5], size_t offset, uint16_t v) {
    uint8_t* t = table(tag);
    t[offset] = static_cast<uint8_t>(v >> 8);
    t[offset + 1] = static_cast<uint8_t>(v);
  }
  // The tables are opened afresh on each call, so the result reflects the patches made so far.
  FontInfo info() {
    auto tables = orvel::library::FaceTables::open(data_, 0);
    return font_info_from_face(*tables).value();
  }

 private:
  std::vector<uint8_t> data_;
};

// In OS/2 the weight is at offset 4 and the width class at offset 6. Weights are held to 100..900.
// Width classes run from 1 to 9, and the values 0 and 10 outside them count as normal width, 1000.
TEST(FontInfoFromFace, ClampsTheWeightAndMapsTheWidthClass) {
  PatchedFace face(4);
  face.set_u16("OS/2", 4, 950);
  EXPECT_EQ(face.info().variant.weight, 900);
  face.set_u16("OS/2", 4, 50);
  EXPECT_EQ(face.info().variant.weight, 100);
  const std::pair<uint16_t, uint16_t> widths[] = {{1, 500}, {3, 750}, {5, 1000}, {9, 2000}, {0, 1000}, {10, 1000}};
  for (auto [width_class, stretch] : widths) {
    face.set_u16("OS/2", 6, width_class);
    EXPECT_EQ(face.info().variant.stretch, stretch) << width_class;
  }
}

// Offset 62 holds the selection flags, where bit 0 is italic and bit 9 oblique, and offset 0 holds
// the table version. With both bits set the style is italic.
TEST(FontInfoFromFace, ItalicWinsOverObliqueAndTheFullNameCounts) {
  PatchedFace face(4);  // Liberation Serif Regular: OS/2 version 3
  face.set_u16("OS/2", 62, 1u << 9);  // OBLIQUE is read only from version 4
  EXPECT_EQ(face.info().variant.style, FontStyle::Normal);
  face.set_u16("OS/2", 0, 4);
  EXPECT_EQ(face.info().variant.style, FontStyle::Oblique);
  face.set_u16("OS/2", 62, (1u << 9) | 1u);
  EXPECT_EQ(face.info().variant.style, FontStyle::Italic);

  PatchedFace italic(5);  // Liberation Serif Italic: "Liberation Serif Italic" as full name
  // With the flags cleared, the style still comes out as italic because the full name says so.
  italic.set_u16("OS/2", 62, 0);
  EXPECT_EQ(italic.info().variant.style, FontStyle::Italic);
}

}  // namespace
}  // namespace lw::layout

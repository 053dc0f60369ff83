/*
 * Checks the reading of font files at two levels: the readers for single tables such as OS/2, fvar
 * and cmap, and the Font object built over a whole face. Real values come from the Liberation
 * fixtures, while damaged or unusual tables are written by hand through Be, whose calls chain. The
 * cmap cases share one header and go through ranges_of, which lists the subtables and then reads
 * the ranges of the single one. CountingSink takes the outline callbacks, so contours can be
 * counted without drawing them.
 */
#include <gtest/gtest.h>

#include "orvel-library/text/font.h"
#include "font_fixtures.h"

using namespace orvel::library;

namespace {

// Big-endian bytes for hand-made tables.
struct Be {
  std::vector<uint8_t> b;
  Be& u16(uint16_t v) {
    b.push_back(v >> 8);
    b.push_back(v & 0xFF);
    return *this;
  }
  // The high half goes first, so 0x00010000 becomes the bytes 0, 1, 0, 0.
  Be& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
};

// A wrong subtable count is reported but does not stop the test, so the empty list is handled
// before subs[0] is used.
std::vector<CodePointRange> ranges_of(const Be& table) {
  auto subs = read_cmap_subtables(table.b);
  EXPECT_EQ(subs.size(), 1u);
  return subs.empty() ? std::vector<CodePointRange>{} : read_cmap_ranges(table.b, subs[0]);
}

// A cmap table with one subtable (platform 3, encoding 10) at offset 12.
Be cmap_header() { return std::move(Be().u16(0).u16(1).u16(3).u16(10).u32(12)); }

}  // namespace

TEST(FontTables, LiberationSerifReadsItsHeadOs2AndPost) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  EXPECT_EQ(serif.units_per_em(), 2048);
  const HeadTable head = read_head(serif.tables().table(font_tag("head")));
  EXPECT_EQ(head.units_per_em, 2048);
  EXPECT_LT(head.y_min, 0);
  EXPECT_GT(head.y_max, 0);

  const Os2Table os2 = read_os2(serif.tables().table(font_tag("OS/2")));
  EXPECT_EQ(os2.panose_family_kind, 2);
  EXPECT_GE(os2.panose_serif_style, 2);
  EXPECT_LE(os2.panose_serif_style, 10);
  EXPECT_EQ(os2.weight_class, 400);
  EXPECT_EQ(os2.width_class, 5);
  EXPECT_EQ(os2.fs_selection & 1, 0);  // not italic
  EXPECT_GT(os2.x_height, 0);
  EXPECT_GT(os2.cap_height, os2.x_height);

  const HheaTable hhea = read_hhea(serif.tables().table(font_tag("hhea")));
  EXPECT_GT(hhea.ascender, 0);
  EXPECT_LT(hhea.descender, 0);

  EXPECT_FALSE(read_post(serif.tables().table(font_tag("post"))).fixed_pitch);
  const Font mono = load_fixture_font("LiberationMono-Regular.ttf");
  EXPECT_TRUE(read_post(mono.tables().table(font_tag("post"))).fixed_pitch);

  EXPECT_FALSE(serif.tables().has_table(font_tag("MATH")));
  // A static face has no variation axes, and the reader answers with an empty list.
  EXPECT_TRUE(read_fvar_axes(serif.tables().table(font_tag("fvar"))).empty());
}

TEST(FontTables, LiberationSerifCmapCoversLatinAndCyrillic) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const TableData cmap = serif.tables().table(font_tag("cmap"));
  // A face may carry several cmap subtables. Their ranges are appended as they come, so the pool
  // can hold the same code points more than once.
  std::vector<CodePointRange> all;
  for (const CmapSubtable& s : read_cmap_subtables(cmap)) {
    auto r = read_cmap_ranges(cmap, s);
    all.insert(all.end(), r.begin(), r.end());
  }
  const Coverage cov = Coverage::from_ranges(all);
  for (char32_t c : {U'A', U'z', U' ', U'\u00E9', U'\u0436', U'\u20AC'}) {
    EXPECT_TRUE(coverage_contains(cov, c)) << uint32_t(c);
    EXPECT_TRUE(serif.glyph(c).has_value()) << uint32_t(c);
  }
  // Coverage and glyph lookup have to agree on what is absent as well.
  for (char32_t c : {U'\u4E00', U'\U0001F600', U'\u0001'}) {
    EXPECT_FALSE(coverage_contains(cov, c)) << uint32_t(c);
    EXPECT_FALSE(serif.glyph(c).has_value()) << uint32_t(c);
  }
}

TEST(FontTables, FieldsBeyondAShortTableReadZero) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const TableData full = serif.tables().table(font_tag("OS/2"));
  const Os2Table whole = read_os2(full);
  // Cut inside PANOSE: the weight survives, the serif style and everything
  // after read 0.
  const Os2Table cut = read_os2(full.first(33));
  EXPECT_EQ(cut.length, 33u);
  EXPECT_EQ(cut.weight_class, whole.weight_class);
  EXPECT_EQ(cut.panose_family_kind, 2);
  EXPECT_EQ(cut.panose_serif_style, 0);
  EXPECT_EQ(cut.fs_selection, 0);
  EXPECT_EQ(cut.cap_height, 0);
  // A field that straddles the end reads 0, not half a value.
  EXPECT_EQ(TableReader(full.first(5)).u16(4), 0);
  EXPECT_EQ(read_os2({}).weight_class, 0);
  // The units per em occupy bytes 18 and 19, so a cut at 19 leaves half of the field.
  EXPECT_EQ(read_head(serif.tables().table(font_tag("head")).first(19)).units_per_em, 0);
  EXPECT_FALSE(read_post({}).fixed_pitch);
}

TEST(FontTables, FvarAxesAreFixedPointAndStopAtTheTableEnd) {
  Be fvar;
  // The axis records start at byte 16, three are promised, and each takes 20 bytes.
  fvar.u16(1).u16(0).u16(16).u16(2).u16(3).u16(20).u16(0).u16(0);
  // The table stores minimum, default and maximum in this order; VariationAxis below takes the
  // maximum before the default.
  fvar.u32(font_tag("wght")).u32(100 << 16).u32(400 << 16).u32(900 << 16).u16(0).u16(256);
  // In 16.16 fixed point 0x8000 is 32768 / 65536 = 0.5, and -12 is stored as a two's complement
  // word.
  fvar.u32(font_tag("slnt")).u32(uint32_t(-12 * 65536)).u32(0).u32(0x8000).u16(0).u16(257);
  // The third axis the header promises is missing.
  const auto axes = read_fvar_axes(fvar.b);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0], (VariationAxis{font_tag("wght"), 100, 900, 400}));
  EXPECT_EQ(axes[1], (VariationAxis{font_tag("slnt"), -12, 0.5, 0}));
  // Byte 11 is the low byte of the record size, now one short of the 20 bytes an axis needs.
  fvar.b[11] = 19;  // records too small to hold an axis
  EXPECT_TRUE(read_fvar_axes(fvar.b).empty());
}

TEST(FontTables, CmapFormatsGiveTheMappedRanges) {
  struct Case {
    const char* what;
    Be table;
    std::vector<CodePointRange> want;
  };
  std::vector<Case> cases;
  {
    Be t = cmap_header();
    // Format 0 is 6 bytes of header plus 256 one-byte glyph ids. C stays at 0, which means
    // unmapped and splits the range in two.
    t.u16(0).u16(262).u16(0);
    std::vector<uint8_t> glyphs(256, 0);
    glyphs['A'] = 1, glyphs['B'] = 2, glyphs['D'] = 3;
    t.b.insert(t.b.end(), glyphs.begin(), glyphs.end());
    cases.push_back({"format 0", t, {{'A', 'B'}, {'D', 'D'}}});
  }
  {
    // Two segments plus the end marker: 0x41..0x43 by delta (0x42 lands on
    // glyph 0), 0x61..0x62 through the glyph array (0x62 maps to 0).
    Be t = cmap_header();
    // The fourth value is twice the segment count, 6 for three segments. The length is left at 0,
    // and the ranges are expected all the same.
    t.u16(4).u16(0).u16(0).u16(6).u16(0).u16(0).u16(0);
    t.u16(0x43).u16(0x62).u16(0xFFFF).u16(0);     // ends, pad
    t.u16(0x41).u16(0x61).u16(0xFFFF);            // starts
    // Glyph ids wrap modulo 65536: 0x41 gives 0xFFFF, 0x42 gives 0 and 0x43 gives 1. For the end
    // marker 0xFFFF + 1 is 0 too, so it adds no range.
    t.u16(uint16_t(-0x42)).u16(0).u16(1);         // deltas
    // An offset counts from its own position: 4 bytes on from the second entry skips that entry
    // and the third, and lands on the 7.
    t.u16(0).u16(4).u16(0);                       // range offsets
    t.u16(7).u16(0);                              // glyphs for 0x61, 0x62
    cases.push_back({"format 4", t, {{0x41, 0x41}, {0x43, 0x43}, {0x61, 0x61}}});
  }
  {
    Be t = cmap_header();
    // Four glyph ids from 0x30 on; the 0 for 0x32 makes the gap.
    t.u16(6).u16(0).u16(0).u16(0x30).u16(4).u16(1).u16(2).u16(0).u16(3);
    cases.push_back({"format 6", t, {{0x30, 0x31}, {0x33, 0x33}}});
  }
  {
    Be t = cmap_header();
    // The start and the count have 32 bits here, so the range can lie beyond 0xFFFF. The third
    // glyph is 0, so 0x10002 drops out.
    t.u16(10).u16(0).u32(0).u32(0).u32(0x10000).u32(3).u16(5).u16(6).u16(0);
    cases.push_back({"format 10", t, {{0x10000, 0x10001}}});
  }
  {
    Be t = cmap_header();
    t.u16(12).u16(0).u32(0).u32(0).u32(3);
    t.u32(0x20).u32(0x22).u32(0);        // starts at glyph 0: 0x20 unmapped
    // Joined to 0x21..0x22 because the code points follow on, although the glyph ids jump from 2
    // to 10.
    t.u32(0x23).u32(0x30).u32(10);
    t.u32(0x10FFF0).u32(0x7FFFFFFF).u32(1);  // clipped at U+10FFFF
    cases.push_back({"format 12", t, {{0x21, 0x30}, {0x10FFF0, 0x10FFFF}}});
  }
  {
    Be t = cmap_header();
    t.u16(13).u16(0).u32(0).u32(0).u32(2);
    t.u32(0x100).u32(0x1FF).u32(0);  // all to glyph 0
    // In format 13 a whole group shares one glyph, so 9 serves all 256 code points.
    t.u32(0x300).u32(0x3FF).u32(9);
    cases.push_back({"format 13", t, {{0x300, 0x3FF}}});
  }
  {
    Be t = cmap_header();
    t.u16(12).u16(0).u32(0).u32(0).u32(0xFFFFFFFF);  // promises groups it lacks
    t.u32(0x41).u32(0x42).u32(1);
    // A second group takes 12 bytes, and just its first 4 are present.
    t.u32(0x50);
    cases.push_back({"groups stop at the table end", t, {{0x41, 0x42}}});
  }
  {
    Be t = cmap_header();
    t.u16(14).u32(0);
    cases.push_back({"an unknown format maps nothing", t, {}});
  }
  for (const Case& c : cases) EXPECT_EQ(ranges_of(c.table), c.want) << c.what;

  // A subtable offset past the end is not listed.
  Be outside = cmap_header();
  // Byte 11 is the low byte of the offset, now 240 in a table of 12 bytes.
  outside.b[11] = 0xF0;
  EXPECT_TRUE(read_cmap_subtables(outside.b).empty());
}

TEST(Font, LoadsOnlyRealFaces) {
  const auto bytes = read_fixture_bytes("LiberationSerif-Regular.ttf");
  EXPECT_EQ(FaceTables::face_count({bytes->bytes().data(), bytes->size()}), 1u);
  // The file holds one face, so index 1 is out of range.
  EXPECT_FALSE(Font::load(bytes, 1, {}));
  Rc<ByteSource> junk = byte_vector(std::vector<uint8_t>(100, 0xAB));
  EXPECT_FALSE(Font::load(junk, 0, {}));
  EXPECT_FALSE(Font::load(byte_vector({}), 0, {}));
  EXPECT_FALSE(Font::load(nullptr, 0, {}));
}

TEST(Font, IdentityIsTheBytesContentThenTheIndex) {
  const auto a = read_fixture_bytes("LiberationSerif-Regular.ttf");
  const auto b = read_fixture_bytes("LiberationSerif-Regular.ttf");  // a separate copy
  const Font fa = *Font::load(a, 0, {});
  const Font fb = *Font::load(b, 0, {});
  EXPECT_EQ(fa.hash(), fb.hash());
  EXPECT_TRUE(fa == fb);
  EXPECT_EQ(fa.bytes().get(), a.get());  // held, not copied
  EXPECT_FALSE(fa == load_fixture_font("LiberationMono-Regular.ttf"));
}

namespace {

struct CountingSink final : OutlineSink {
  int moves = 0, lines = 0, curves = 0, closes = 0;
  // The extremes start inverted, so that the first point replaces both.
  float min_y = 1e9f, max_y = -1e9f;
  void point(float y) {
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  void move_to(float, float y) override { ++moves, point(y); }
  void line_to(float, float y) override { ++lines, point(y); }
  // The control point counts too, so for quadratic outlines max_y bounds the control points and
  // not just the curve.
  void quad_to(float, float cy, float, float y) override { ++curves, point(cy), point(y); }
  void cubic_to(float, float, float, float, float, float y) override { ++curves, point(y); }
  void close() override { ++closes; }
};

}  // namespace

TEST(Font, GlyphsHaveAdvancesBoxesAndOutlines) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const GlyphId o = *serif.glyph('o');
  const GlyphId space = *serif.glyph(' ');
  EXPECT_GT(serif.advance(o), 0);
  EXPECT_GT(serif.advance(space), 0);

  const auto box = serif.glyph_box(o);
  ASSERT_TRUE(box);
  EXPECT_LT(box->y_min, 0);  // the bowl dips below the baseline
  EXPECT_GT(box->y_max, 800);
  EXPECT_FALSE(serif.glyph_box(space));

  CountingSink sink;
  EXPECT_TRUE(serif.glyph_outline(o, sink));
  EXPECT_EQ(sink.moves, 2);  // outer and inner contour
  EXPECT_EQ(sink.closes, 2);
  EXPECT_GT(sink.curves, 0);
  // The box and the outline's highest point have to agree within one font unit.
  EXPECT_NEAR(sink.max_y, box->y_max, 1);

  CountingSink none;
  // A glyph without contours is still a success, unlike the id 60000 below, which the face does
  // not have.
  EXPECT_TRUE(serif.glyph_outline(space, none));
  EXPECT_EQ(none.moves, 0);
  EXPECT_FALSE(serif.glyph_outline(60000, none));
  EXPECT_FALSE(serif.glyph_box(60000));
  EXPECT_EQ(serif.advance(60000), 0);
}

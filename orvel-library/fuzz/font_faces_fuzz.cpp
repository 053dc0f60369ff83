// Arbitrary bytes through the face parser, every table reader and the
// queries of a one-face book. The bytes are tried both as a font file and as
// the body of each table, so the readers see hostile tables even when the
// file around them does not parse.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/font_name.h"
#include "orvel-library/text/text_edge.h"
#include "support/expect.h"

using namespace orvel::library;

namespace {

// Feeds each table to its reader and gathers the results in info. Flags are only added, so bits
// already set there survive, while axes and coverage are replaced.
void read_every_table(TableData head, TableData hhea, TableData os2, TableData post, TableData fvar,
                      TableData cmap, FontInfo& info) {
  (void)read_head(head);
  (void)read_hhea(hhea);
  const Os2Table o = read_os2(os2);
  if (o.panose_family_kind == 2 && o.panose_serif_style >= 2 && o.panose_serif_style <= 10)
    info.flags |= kFontSerif;
  if (read_post(post).fixed_pitch) info.flags |= kFontMonospace;
  info.axes = read_fvar_axes(fvar);
  if (!info.axes.empty()) info.flags |= kFontVariable;
  std::vector<CodePointRange> ranges;
  for (const CmapSubtable& s : read_cmap_subtables(cmap)) {
    auto r = read_cmap_ranges(cmap, s);
    // Ranges are inclusive, so a single code point has first equal to last. The check runs before
    // the ranges are merged into the coverage that the queries use.
    for (const CodePointRange& range : r) support::expect(range.first <= range.last && range.last <= 0x10FFFF, "ranges in order");
    ranges.insert(ranges.end(), r.begin(), r.end());
  }
  info.coverage = Coverage::from_ranges(std::move(ranges));
}

// Builds a one-face book from info, so 0 is its only index. A null font means there are only table
// readings, and the glyph queries are skipped.
void query_book(const FontInfo& info, const Font* font) {
  auto book = FontBook::build({info});
  for (char32_t c : {U'\0', U' ', U'A', U'x', U'\u0436', U'\U0001F600', U'\U0010FFFF'})
    support::expect(book->covers(0, c) == coverage_contains(info.coverage, c), "coverage agrees");
  (void)font_book_select(*book, "fuzz", {});
  (void)font_book_select(*book, "fuzz", {FontStyle::Italic, 900, 2000});
  (void)font_book_select_fallback(*book, &book->info(0), {FontStyle::Oblique, 100, 500}, " \u200Bx");
  (void)font_book_select_fallback(*book, nullptr, {}, "\xF0\x9F\x98");  // cut UTF-8
  if (!font) return;
  for (char32_t c : {U'x', U' ', U'\u0436'}) {
    // A character the font does not map falls back to glyph 0, so the measuring below runs for it
    // too.
    const GlyphId g = font->glyph(c).value_or(0);
    (void)font->advance(g);
    const TextEdges e = resolve_text_edge(*font, {font->units_per_em(), 0.8, 0.7, 0.5, -0.2},
                                          TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, 1270,
                                          TextEdgeBounds::of_glyph(g));
    support::expect(std::isfinite(e.top) && std::isfinite(e.bottom), "finite text edges");
  }
}

// Discards the outline: asking for one still makes the font walk the glyph's data, which is all
// that is wanted here.
struct NullSink final : OutlineSink {
  void move_to(float, float) override {}
  void line_to(float, float) override {}
  void quad_to(float, float, float, float) override {}
  void cubic_to(float, float, float, float, float, float) override {}
  void close() override {}
};

}  // namespace

// The first pass needs no loadable font: the whole input stands in for every table. The second
// goes through the face parser, and only faces that load reach the glyph queries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TableData raw(data, size);
  FontInfo as_tables;
  as_tables.family = "Fuzz";
  read_every_table(raw, raw, raw, raw, raw, raw, as_tables);
  for (uint16_t id : {1, 4, 6}) (void)find_font_name(raw, id);
  query_book(as_tables, nullptr);

  Rc<ByteSource> bytes = byte_vector(std::vector<uint8_t>(data, data + size));
  const uint32_t faces = FaceTables::face_count(raw);
  // The count is read from the input and may be huge, so at most two faces are tried: a count of
  // 500 gives indexes 0 and 1, a count of 0 none.
  for (uint32_t index = 0; index < std::min<uint32_t>(faces, 2); ++index) {
    FontInfo info;
    info.family = "Fuzz Sans";
    std::optional<Font> font = Font::load(bytes, index, info);
    if (!font) continue;
    const FaceTables& t = font->tables();
    read_every_table(t.table(font_tag("head")), t.table(font_tag("hhea")), t.table(font_tag("OS/2")),
                     t.table(font_tag("post")), t.table(font_tag("fvar")), t.table(font_tag("cmap")), info);
    if (t.has_table(font_tag("MATH"))) info.flags |= kFontMath;
    for (uint16_t id : {1, 4, 6}) (void)find_font_name(t, id);
    NullSink sink;
    // These ids are not checked against the font's glyph count, so a font of two glyphs is also
    // asked for 2 and 3, past its end.
    for (GlyphId g : {0, 1, 2, 3}) {
      (void)font->glyph_box(g);
      (void)font->glyph_outline(g, sink);
    }
    query_book(info, &*font);
  }
  return 0;
}

// The colour-bitmap tables read directly: sbix strikes, and CBLC strikes
// indexing CBDT images of formats 17, 18 and 19. Every offset is checked
// against its table before it is read.
#include "color_glyph_parts.h"

namespace orvel::library::color_glyph {
namespace {

// An empty span means out of range. Testing the offset first keeps the subtraction from wrapping:
// with 100 bytes, offset 90 and length 20, 20 exceeds the 10 left and the result is empty.
std::span<const uint8_t> slice(TableData t, size_t offset, size_t len) {
  if (offset > t.size() || len > t.size() - offset) return {};
  return std::span<const uint8_t>(t.data() + offset, len);
}

uint32_t glyph_count(const Font& font) { return TableReader(font.tables().table(font_tag("maxp"))).u16(4); }

}  // namespace

// Picks the strike with the most pixels per em, then looks the glyph up in that strike alone. A
// glyph missing there gives nothing, even if a smaller strike has it.
std::optional<Bitmap> sbix_bitmap(const Font& font, GlyphId glyph) {
  const TableData table = font.tables().table(font_tag("sbix"));
  TableReader sbix(table);
  if (!sbix.has(0, 8)) return std::nullopt;
  const uint32_t glyphs = glyph_count(font);
  if (glyph >= glyphs) return std::nullopt;
  const uint32_t strikes = sbix.u32(4);
  // Offset of the chosen strike from the start of the table. The strict comparison below keeps the
  // first of equal strikes.
  size_t best = 0;
  uint16_t best_ppem = 0;
  for (uint32_t i = 0; i < strikes && sbix.has(8 + size_t{i} * 4, 4); ++i) {
    const size_t strike = sbix.u32(8 + size_t{i} * 4);
    // A strike of no pixels per em would give images of endless size.
    if (!sbix.has(strike, 4) || sbix.u16(strike) <= best_ppem) continue;
    best_ppem = sbix.u16(strike);
    best = strike;
  }
  if (best_ppem == 0) return std::nullopt;
  // Glyph offsets follow the strike's 4-byte head, 4 bytes each. Glyph 3 reads the entry at `best
  // + 16` for its start and the one at `best + 20` for its end.
  const size_t at = best + 4 + size_t{glyph} * 4;
  if (!sbix.has(at, 8)) return std::nullopt;
  const size_t start = sbix.u32(at), end = sbix.u32(at + 4);
  // Equal offsets mean the strike has no image for the glyph. The first 8 bytes are the glyph's
  // own header, so 8 or fewer hold no picture.
  if (end <= start || end - start <= 8) return std::nullopt;
  std::span<const uint8_t> data = slice(table, best + start + 8, end - start - 8);
  if (data.empty()) return std::nullopt;
  Bitmap b;
  // The header lies just before `data`, which was found to be inside the table, so these reads are
  // in range.
  b.x = sbix.i16(best + start);
  b.y = sbix.i16(best + start + 2);
  b.png = sbix.u32(best + start + 4) == font_tag("png ");
  b.data = data;
  b.pixels_per_em = best_ppem;
  return b;
}

// Chooses the largest strike by vertical size, finds the index subtable whose range holds the
// glyph, takes the image's place from it, and then reads metrics and data from CBDT. The first
// range that holds the glyph decides; later ones aren't tried.
std::optional<Bitmap> cbdt_bitmap(const Font& font, GlyphId glyph) {
  TableReader cblc(font.tables().table(font_tag("CBLC")));
  const TableData cbdt_table = font.tables().table(font_tag("CBDT"));
  TableReader cbdt(cbdt_table);
  if (!cblc.has(0, 8) || cbdt.size() == 0) return std::nullopt;
  const uint32_t sizes = cblc.u32(4);
  constexpr size_t kSizeRecord = 48;
  size_t best = 0;
  uint8_t best_ppem = 0;
  for (uint32_t i = 0; i < sizes; ++i) {
    const size_t rec = 8 + size_t{i} * kSizeRecord;
    if (!cblc.has(rec, kSizeRecord)) break;
    const uint8_t ppem = cblc.u8(rec + 45);  // ppemY
    if (ppem <= best_ppem) continue;
    best_ppem = ppem;
    best = rec;
  }
  if (best_ppem == 0) return std::nullopt;
  // Subtable offsets count from this array, not from the start of the table.
  const size_t array = cblc.u32(best);
  const uint32_t subtables = cblc.u32(best + 8);
  for (uint32_t i = 0; i < subtables; ++i) {
    const size_t entry = array + size_t{i} * 8;
    if (!cblc.has(entry, 8)) return std::nullopt;
    const GlyphId first = cblc.u16(entry), last = cblc.u16(entry + 2);
    if (glyph < first || glyph > last) continue;
    const size_t sub = array + cblc.u32(entry + 4);
    if (!cblc.has(sub, 8)) return std::nullopt;
    const uint16_t index_format = cblc.u16(sub), image_format = cblc.u16(sub + 2);
    const size_t image_data = cblc.u32(sub + 4);
    // Position of the glyph inside its range, which formats 1, 2 and 3 use as an index.
    const size_t k = glyph - first;
    size_t offset = 0, length = 0;
    bool found = true;
    size_t metrics = 0;  // big metrics kept in the index (formats 2 and 5)
    switch (index_format) {
      case 1: {
        // The end of an image is the start of the next one, so both entries must be present.
        const size_t at = sub + 8 + k * 4;
        if (!cblc.has(at, 8)) return std::nullopt;
        offset = cblc.u32(at);
        length = size_t{cblc.u32(at + 4)} - offset;
        if (cblc.u32(at + 4) < offset) return std::nullopt;
        break;
      }
      case 3: {
        const size_t at = sub + 8 + k * 2;
        if (!cblc.has(at, 4)) return std::nullopt;
        offset = cblc.u16(at);
        if (cblc.u16(at + 2) < offset) return std::nullopt;
        length = cblc.u16(at + 2) - offset;
        break;
      }
      case 2: {
        length = cblc.u32(sub + 8);
        metrics = sub + 12;
        // Images here share one size, so with 100 bytes each the glyph at position 3 starts at
        // 300.
        offset = length * k;
        break;
      }
      case 4: {
        const uint32_t n = cblc.u32(sub + 8);
        found = false;
        // Entries are pairs of glyph and offset. The condition tests pair `j + 1`, because its
        // offset ends the image of pair `j`.
        for (uint32_t j = 0; j < n && cblc.has(sub + 12 + (size_t{j} + 1) * 4, 4); ++j) {
          const size_t at = sub + 12 + size_t{j} * 4;
          if (cblc.u16(at) != glyph) continue;
          offset = cblc.u16(at + 2);
          if (cblc.u16(at + 6) < offset) return std::nullopt;
          length = cblc.u16(at + 6) - offset;
          found = true;
          break;
        }
        break;
      }
      case 5: {
        length = cblc.u32(sub + 8);
        metrics = sub + 12;
        const uint32_t n = cblc.u32(sub + 20);
        found = false;
        for (uint32_t j = 0; j < n && cblc.has(sub + 24 + size_t{j} * 2, 2); ++j) {
          if (cblc.u16(sub + 24 + size_t{j} * 2) != glyph) continue;
          // Sizes are equal as in format 2, but the position comes from the glyph list and not
          // from the range.
          offset = length * j;
          found = true;
          break;
        }
        break;
      }
      default: return std::nullopt;
    }
    if (!found || length == 0) return std::nullopt;
    const size_t at = image_data + offset;
    if (!cbdt.has(at, length)) return std::nullopt;
    Bitmap b;
    b.pixels_per_em = best_ppem;
    b.png = true;
    size_t header = 0;
    int height = 0;
    switch (image_format) {
      case 17:  // small metrics: height, width, bearing x, bearing y, advance
        header = 5;
        height = cbdt.u8(at);
        b.x = static_cast<int8_t>(cbdt.u8(at + 2));
        // The bearing gives the top edge and `Bitmap` wants the bottom one: a bearing of 101 with
        // height 128 gives -27.
        b.y = static_cast<int8_t>(cbdt.u8(at + 3)) - height;
        break;
      case 18:  // big metrics, horizontal part first
        header = 8;
        height = cbdt.u8(at);
        b.x = static_cast<int8_t>(cbdt.u8(at + 2));
        b.y = static_cast<int8_t>(cbdt.u8(at + 3)) - height;
        break;
      case 19:
        // Format 19 stores no metrics beside the image, so the index must have supplied them; 0
        // means it didn't.
        if (metrics == 0 || !cblc.has(metrics, 8)) return std::nullopt;
        height = cblc.u8(metrics);
        b.x = static_cast<int8_t>(cblc.u8(metrics + 2));
        b.y = static_cast<int8_t>(cblc.u8(metrics + 3)) - height;
        break;
      // Other formats are handed back as raw bytes with `png` unset, which `bitmap_glyph` turns
      // into no drawing.
      default: b.png = false; break;
    }
    if (!b.png) {
      b.data = slice(cbdt_table, at, length);
      return b;
    }
    // Room for the metrics and the 4-byte data length, without which the next subtraction would
    // wrap. In format 17, an image of 109 bytes leaves at most 100 for the PNG.
    if (length < header + 4) return std::nullopt;
    const size_t data_len = cbdt.u32(at + header);
    if (data_len > length - header - 4) return std::nullopt;
    b.data = slice(cbdt_table, at + header + 4, data_len);
    if (b.data.empty()) return std::nullopt;
    return b;
  }
  return std::nullopt;
}

}  // namespace orvel::library::color_glyph

/*
 * Reads big-endian OpenType tables into plain structs, and uses HarfBuzz to open a font file and
 * find its tables. A TableReader read outside the table gives 0, so short or missing tables
 * produce zeros; `has` is checked where the difference matters. Character maps take two steps:
 * read_cmap_subtables lists the subtables, and read_cmap_ranges turns a chosen one into ranges of
 * mapped code points. Spans from FaceTables::table are valid only while the face and the file
 * bytes are.
 */
#include "orvel-library/text/font_tables.h"

#include <algorithm>

#include "face_tables_impl.h"

namespace orvel::library {

uint16_t TableReader::u16(size_t offset) const {
  if (!has(offset, 2)) return 0;
  return static_cast<uint16_t>(data_[offset] << 8 | data_[offset + 1]);
}

uint32_t TableReader::u32(size_t offset) const {
  if (!has(offset, 4)) return 0;
  // Each byte is widened first, because shifting a promoted byte of 0x80 or more by 24 would
  // overflow a signed int.
  return uint32_t(data_[offset]) << 24 | uint32_t(data_[offset + 1]) << 16 |
         uint32_t(data_[offset + 2]) << 8 | uint32_t(data_[offset + 3]);
}

HeadTable read_head(TableData head) {
  TableReader r(head);
  // Values are given by position, so their order here must follow the fields of HeadTable; the
  // same holds for the other readers that return a braced list.
  return {r.u16(18), r.i16(36), r.i16(38), r.i16(40), r.i16(42)};
}

HheaTable read_hhea(TableData hhea) {
  TableReader r(hhea);
  return {r.i16(4), r.i16(6), r.i16(8), r.u16(34)};
}

Os2Table read_os2(TableData os2) {
  TableReader r(os2);
  Os2Table t;
  // The length lets a caller tell a field that is really zero from one that a short table lacks.
  t.length = r.size();
  t.version = r.u16(0);
  t.x_avg_char_width = r.i16(2);
  t.weight_class = r.u16(4);
  t.width_class = r.u16(6);
  t.subscript_x_size = r.i16(10);
  t.subscript_y_size = r.i16(12);
  t.subscript_x_offset = r.i16(14);
  t.subscript_y_offset = r.i16(16);
  t.superscript_x_size = r.i16(18);
  t.superscript_y_size = r.i16(20);
  t.superscript_x_offset = r.i16(22);
  t.superscript_y_offset = r.i16(24);
  t.strikeout_size = r.i16(26);
  t.strikeout_position = r.i16(28);
  t.panose_family_kind = r.u8(32);
  t.panose_serif_style = r.u8(33);
  t.fs_selection = r.u16(62);
  t.typo_ascender = r.i16(68);
  t.typo_descender = r.i16(70);
  t.typo_line_gap = r.i16(72);
  t.win_ascent = r.u16(74);
  t.win_descent = r.u16(76);
  // Versions 0 and 1 end before these; a longer version-1 table holds
  // nothing meaningful there.
  if (t.version >= 2) {
    t.x_height = r.i16(86);
    t.cap_height = r.i16(88);
  }
  return t;
}

PostTable read_post(TableData post) {
  TableReader r(post);
  return {r.fixed(4), r.i16(8), r.i16(10), r.u32(12) != 0};
}

std::vector<VariationAxis> read_fvar_axes(TableData fvar) {
  TableReader r(fvar);
  const size_t offset = r.u16(4);
  const size_t count = r.u16(8);
  const size_t stride = r.u16(10);
  std::vector<VariationAxis> axes;
  if (stride < 20) return axes;  // records too small to hold an axis
  for (size_t i = 0; i < count; ++i) {
    const size_t at = offset + i * stride;
    // A cut-off table keeps the axes read so far. The stride may exceed 20, in which case the
    // extra bytes are skipped.
    if (!r.has(at, 20)) break;
    // The file stores minimum, default, maximum, but the struct is filled as minimum, maximum,
    // default, hence +12 before +8.
    axes.push_back({r.u32(at), r.fixed(at + 4), r.fixed(at + 12), r.fixed(at + 8)});
  }
  return axes;
}

std::vector<CmapSubtable> read_cmap_subtables(TableData cmap) {
  TableReader r(cmap);
  const size_t count = r.u16(2);
  std::vector<CmapSubtable> out;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + i * 8;
    if (!r.has(at, 8)) break;
    CmapSubtable s{r.u16(at), r.u16(at + 2), 0, r.u32(at + 4)};
    // Offsets count from the start of the cmap table. One that points outside drops just this
    // subtable, while a record that does not fit ends the list.
    if (!r.has(s.offset, 2)) continue;
    s.format = r.u16(s.offset);
    out.push_back(s);
  }
  return out;
}

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Collects ranges, merging a range that starts right after the last one.
class RangeSink {
 public:
  // After 65..90, adding 91..95 extends the last range to 65..95. Overlapping or out-of-order
  // ranges are not merged here; Coverage::from_ranges sorts and joins them.
  void add(uint64_t first, uint64_t last) {
    if (first > kMaxCodePoint || first > last) return;
    last = std::min<uint64_t>(last, kMaxCodePoint);
    if (!out.empty() && out.back().last + uint64_t{1} == first)
      out.back().last = static_cast<char32_t>(last);
    else
      out.push_back({static_cast<char32_t>(first), static_cast<char32_t>(last)});
  }
  void add_if(uint64_t c, bool mapped) {
    if (mapped) add(c, c);
  }
  std::vector<CodePointRange> out;
};

void read_format0(const TableReader& r, size_t at, RangeSink& sink) {
  // Glyph ids are single bytes after a 6-byte header, and glyph 0 means unmapped.
  for (size_t c = 0; c < 256 && r.has(at + 6 + c, 1); ++c) sink.add_if(c, r.u8(at + 6 + c) != 0);
}

void read_format4(const TableReader& r, size_t at, RangeSink& sink) {
  const size_t segments = r.u16(at + 6) / 2;
  const size_t ends = at + 14;
  // Four parallel arrays of 16-bit values follow the header, with one padding word after the
  // first. For two segments they begin at 14, 20, 24 and 28 from the subtable start.
  const size_t starts = ends + 2 * segments + 2;
  const size_t deltas = starts + 2 * segments;
  const size_t range_offsets = deltas + 2 * segments;
  // The range offsets come last, so this one check covers all four arrays.
  if (!r.has(range_offsets, 2 * segments)) return;
  // Segments must ascend without overlap; skipping the others bounds the
  // walk by the 65,536 code points the format can hold.
  int64_t previous_end = -1;
  for (size_t s = 0; s < segments; ++s) {
    const uint32_t end = r.u16(ends + 2 * s);
    const uint32_t start = r.u16(starts + 2 * s);
    const uint16_t delta = r.u16(deltas + 2 * s);
    const size_t ro_at = range_offsets + 2 * s;
    const uint16_t ro = r.u16(ro_at);
    if (start > end || int64_t{start} <= previous_end) continue;
    previous_end = end;
    if (ro == 0) {
      // Glyph (c + delta) mod 65536: only the one code point that lands on 0
      // is unmapped.
      const uint32_t zero_at = (0x10000u - delta) & 0xFFFF;
      // With delta 65436, zero_at is 100, so a segment 90..110 adds 90..99 and 101..110.
      if (zero_at < start || zero_at > end) {
        sink.add(start, end);
      } else {
        if (zero_at > start) sink.add(start, zero_at - 1);
        if (zero_at < end) sink.add(zero_at + 1, end);
      }
      continue;
    }
    // The counter is wider than 16 bits, so a segment that ends at 0xFFFF still finishes.
    for (uint32_t c = start; c <= end; ++c) {
      // The range offset counts in bytes from its own slot in the array. A stored glyph of 0 is
      // unmapped before delta is applied, and a slot outside the table reads as 0 too.
      const size_t g_at = ro_at + ro + 2 * size_t(c - start);
      const uint16_t g = r.u16(g_at);
      sink.add_if(c, g != 0 && static_cast<uint16_t>(g + delta) != 0);
    }
  }
}

void read_format6(const TableReader& r, size_t at, RangeSink& sink) {
  const uint32_t first = r.u16(at + 6);
  const size_t count = r.u16(at + 8);
  for (size_t i = 0; i < count && r.has(at + 10 + 2 * i, 2); ++i)
    sink.add_if(first + i, r.u16(at + 10 + 2 * i) != 0);
}

void read_format10(const TableReader& r, size_t at, RangeSink& sink) {
  // 64-bit arithmetic keeps first + i from wrapping, and the loop also stops at the last valid
  // code point or the end of the table.
  const uint64_t first = r.u32(at + 12);
  const uint64_t count = r.u32(at + 16);
  for (uint64_t i = 0; i < count && first + i <= kMaxCodePoint && r.has(at + 20 + 2 * i, 2); ++i)
    sink.add_if(first + i, r.u16(at + 20 + 2 * i) != 0);
}

// Serves formats 12 and 13. In 13 a whole group shares one glyph, so glyph 0 leaves the whole
// group unmapped.
void read_groups(const TableReader& r, size_t at, bool constant_glyph, RangeSink& sink) {
  const uint64_t count = r.u32(at + 12);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t g = at + 16 + 12 * i;
    // Stopping at the first group that does not fit bounds the loop by the table size, however
    // large the stated count is.
    if (!r.has(g, 12)) break;
    const uint64_t first = r.u32(g);
    const uint64_t last = r.u32(g + 4);
    const uint32_t glyph = r.u32(g + 8);
    if (glyph != 0) {
      sink.add(first, last);
    } else if (!constant_glyph) {
      // The run starts at glyph 0, so only its first code point is unmapped.
      sink.add(first + 1, last);
    }
  }
}

}  // namespace

std::vector<CodePointRange> read_cmap_ranges(TableData cmap, const CmapSubtable& subtable) {
  TableReader r(cmap);
  RangeSink sink;
  const size_t at = subtable.offset;
  // The format is read from the table again, so only the offset of `subtable` is used. An unknown
  // format gives no ranges.
  switch (r.u16(at)) {
    case 0: read_format0(r, at, sink); break;
    case 4: read_format4(r, at, sink); break;
    case 6: read_format6(r, at, sink); break;
    case 10: read_format10(r, at, sink); break;
    case 12: read_groups(r, at, false, sink); break;
    case 13: read_groups(r, at, true, sink); break;
    default: break;
  }
  return std::move(sink.out);
}

uint32_t FaceTables::face_count(TableData file) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()),
                                   static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  const uint32_t n = hb_face_count(blob);
  hb_blob_destroy(blob);
  return n;
}

std::optional<FaceTables> FaceTables::open(TableData file, uint32_t index) {
  // HarfBuzz takes the length as an unsigned int, so a larger file would be cut short by the cast.
  if (file.size() > UINT32_MAX) return std::nullopt;
  // Read-only mode does not copy the bytes, so the caller must keep them alive as long as the
  // face.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()),
                                   static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  // Asked explicitly because hb_face_create returns a face object even for an index that does not
  // exist.
  const bool present = index < hb_face_count(blob);
  auto face = std::make_unique<Face>();
  face->face = hb_face_create(blob, index);
  face->index = index;
  hb_blob_destroy(blob);  // the face keeps its own reference
  // Comes after the blob is released, so both outcomes drop that reference.
  if (!present) return std::nullopt;
  hb_face_make_immutable(face->face);
  return FaceTables(std::move(face));
}

// Defined here because deleting the Face held by the unique_ptr needs its full type.
FaceTables::FaceTables(std::unique_ptr<Face> face) : face_(std::move(face)) {}
FaceTables::FaceTables(FaceTables&&) noexcept = default;
FaceTables& FaceTables::operator=(FaceTables&&) noexcept = default;
FaceTables::~FaceTables() = default;

TableData FaceTables::table(uint32_t tag) const {
  // The table's blob is a view into the face's blob, which lives as long as
  // the face, so the span outlives the reference we drop here.
  hb_blob_t* blob = hb_face_reference_table(face_->face, tag);
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  // A table the face lacks gives an empty span, which the readers above turn into zeros or empty
  // lists.
  TableData out(reinterpret_cast<const uint8_t*>(data), data ? len : 0);
  hb_blob_destroy(blob);
  return out;
}

uint32_t FaceTables::index() const { return face_->index; }

}  // namespace orvel::library

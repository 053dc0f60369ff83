// Readers for the OpenType table fields the engine uses, over the bytes of
// one table.
//
// Every read is bounds-checked: a field that lies beyond the end of a short
// table reads 0, so a truncated or hostile table never reads out of bounds
// and never fails. Values are big-endian as stored; 16.16 fixed-point
// numbers come back as floats. Lists (fvar axes, cmap groups) stop at the
// first record that does not fit instead of inventing zero records.
//
// `FaceTables` opens one face of a font file over the caller's bytes without
// copying them; the spans it hands out stay valid while it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/text/font_info.h"

namespace orvel::library {

using TableData = std::span<const uint8_t>;

// Big-endian fields at byte offsets of a table; 0 past its end.
class TableReader {
 public:
  explicit TableReader(TableData data) : data_(data) {}
  size_t size() const { return data_.size(); }
  bool has(size_t offset, size_t len) const {
    return offset <= data_.size() && len <= data_.size() - offset;
  }
  uint8_t u8(size_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
  uint16_t u16(size_t offset) const;
  int16_t i16(size_t offset) const { return static_cast<int16_t>(u16(offset)); }
  uint32_t u32(size_t offset) const;
  float fixed(size_t offset) const { return static_cast<float>(static_cast<int32_t>(u32(offset)) / 65536.0); }

 private:
  TableData data_;
};

struct HeadTable {
  uint16_t units_per_em = 0;
  int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
HeadTable read_head(TableData head);

struct HheaTable {
  int16_t ascender = 0, descender = 0, line_gap = 0;
  uint16_t number_of_h_metrics = 0;
};
HheaTable read_hhea(TableData hhea);

struct Os2Table {
  size_t length = 0;  // the table's length in bytes; fields past it read 0
  uint16_t version = 0;
  int16_t x_avg_char_width = 0;
  uint16_t weight_class = 0, width_class = 0;
  int16_t subscript_x_size = 0, subscript_y_size = 0, subscript_x_offset = 0, subscript_y_offset = 0;
  int16_t superscript_x_size = 0, superscript_y_size = 0, superscript_x_offset = 0,
          superscript_y_offset = 0;
  int16_t strikeout_size = 0, strikeout_position = 0;
  uint8_t panose_family_kind = 0;  // PANOSE byte 0 (table offset 32)
  uint8_t panose_serif_style = 0;  // PANOSE byte 1 (table offset 33)
  uint16_t fs_selection = 0;
  int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
  uint16_t win_ascent = 0, win_descent = 0;
  int16_t x_height = 0, cap_height = 0;  // version 2 and later
};
Os2Table read_os2(TableData os2);

struct PostTable {
  float italic_angle = 0;
  int16_t underline_position = 0, underline_thickness = 0;
  bool fixed_pitch = false;
};
PostTable read_post(TableData post);

// The fvar axes in table order, values as stored.
std::vector<VariationAxis> read_fvar_axes(TableData fvar);

struct CmapSubtable {
  uint16_t platform = 0, encoding = 0, format = 0;
  uint32_t offset = 0;  // from the start of the cmap table
};
std::vector<CmapSubtable> read_cmap_subtables(TableData cmap);

// The code points a subtable of format 0, 4, 6, 10, 12 or 13 maps to a glyph
// other than 0, as ranges in the subtable's own order (adjacent code points
// merged); nothing for other formats. Code points past U+10FFFF are dropped.
std::vector<CodePointRange> read_cmap_ranges(TableData cmap, const CmapSubtable& subtable);

class FaceTables {
 public:
  // The number of faces in a font file (1 for a plain font, the count of a
  // collection, 0 for bytes that are neither).
  static uint32_t face_count(TableData file);
  // Nothing when the file has no face at `index`. The bytes must outlive
  // the result.
  static std::optional<FaceTables> open(TableData file, uint32_t index);

  FaceTables(FaceTables&&) noexcept;
  FaceTables& operator=(FaceTables&&) noexcept;
  ~FaceTables();

  // The table's bytes, empty when the face lacks it.
  TableData table(uint32_t tag) const;
  bool has_table(uint32_t tag) const { return !table(tag).empty(); }
  uint32_t index() const;

  struct Face;  // the parsed face (private implementation)
  const Face& face() const { return *face_; }

 private:
  explicit FaceTables(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

}  // namespace orvel::library

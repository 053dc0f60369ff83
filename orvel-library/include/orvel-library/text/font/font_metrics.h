// The metrics of a face at variation coordinates, in em: what decorations,
// scripts and text edges are drawn with.
//
// Raw values come from the OS/2, hhea and post tables (a field beyond the
// end of a short table reads 0), varied through the face's MVAR table at
// the coordinates; a missing table falls back as documented per field.
// Every value is finite: a quotient by a units-per-em of 0 is stored as 0.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/text/font/variation_coords.h"
#include "orvel-library/text/font_tables.h"

namespace orvel::library {

struct ScriptMetrics {
  double width = 0, height = 0, horizontal_offset = 0, vertical_offset = 0;  // offset upward
  friend bool operator==(const ScriptMetrics&, const ScriptMetrics&) = default;
};

struct LineMetrics {
  double position = 0;  // upward from the baseline
  double thickness = 0;
  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

struct FontMetrics {
  std::optional<ScriptMetrics> subscript;    // absent without an OS/2 table
  std::optional<ScriptMetrics> superscript;  // likewise
  double units_per_em = 0;
  double ascender = 0;
  double cap_height = 0;
  double x_height = 0;
  double descender = 0;  // negative below the baseline
  LineMetrics strikethrough, underline, overline;
};

// The metrics of face `index` of a font file at `coords`; all zero when the
// bytes hold no such face. The bytes are only read.
FontMetrics measure_face(TableData file, uint32_t index, const VariationCoords& coords);

}  // namespace orvel::library

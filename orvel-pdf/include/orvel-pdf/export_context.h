// The state of one export, made before the first page and handed to every
// step; nothing in it outlives the export.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/export_input.h"
#include "orvel-pdf/export_options.h"

namespace orvel::pdf {

// Document page index -> index among the exported pages; none when left out.
using PageIndexMap = std::vector<std::optional<std::uint32_t>>;

struct NamedDestination {
  std::string name;
  XyzDestination dest;
};
using NamedDestinationMap = std::map<utils::Hash128, NamedDestination>;

struct TagState;

struct ExportContext {
  const ExportDocument* document = nullptr;
  const PdfExportOptions* options = nullptr;
  PageIndexMap page_index_map;
  std::size_t skipped_pages = 0;
  NamedDestinationMap named_destinations;
  // The writer, for the fonts drawing adds to it.
  PdfDocument* writer = nullptr;
  // Engine font (content hash and face index) -> writer font, and back to
  // the family name of the engine font it was made from.
  std::map<utils::Hash128, std::uint32_t> font_table;
  std::map<std::uint32_t, std::string> font_origins;
  // Drawn glyphs: (engine font, glyph) -> drawn-glyph font and code, and
  // per engine font the drawn-glyph font still giving out codes. A face's
  // uncoloured drawn glyphs go under a key of their own, beside its
  // colour glyphs.
  std::map<std::pair<utils::Hash128, std::uint16_t>, std::pair<std::uint32_t, std::uint8_t>> color_glyphs;
  std::map<utils::Hash128, std::uint32_t> type3_fonts;
  // Engine font -> whether its face has colour tables at all.
  std::map<utils::Hash128, bool> colour_faces;
  // Engine fonts whose outlines no font file of PDF carries (CFF2): every
  // glyph is drawn, uncoloured, painted with the text's fill.
  std::set<utils::Hash128> drawn_outline_faces;
  // Spans of every image item drawn, and the first span per writer image.
  std::set<std::uint64_t> image_spans;
  std::map<std::uint32_t, std::uint64_t> image_first_span;
  // The tag tree being replayed and filled; none when untagged.
  TagState* tags = nullptr;
  // Set while a tiling's cell is drawn in a tagged export: the cell is one
  // artifact, so tags, spans and link annotations inside it are skipped.
  bool inside_tiling = false;
};

}  // namespace orvel::pdf

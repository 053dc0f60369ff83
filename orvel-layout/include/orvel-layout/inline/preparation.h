// The configuration of one paragraph and the prepared paragraph that every
// step after collection reads: its text, its bidirectional levels when it
// needs reordering, its items with their byte ranges and the table that
// finds the item of a byte.
//
//   const ParItem& item = prep.item_at(offset).second;
//   std::optional<Lang> hy = hyphenation_lang_at(prep, offset);
//
// Contract: built once per paragraph layout (`prepare_paragraph_text`) and
// only read afterwards; lines borrow its items and glyphs. The ranges of the
// items cover the text without gaps, in text order; items with an empty
// textual form (tags) have empty ranges and occupy no table entry. Offsets
// lie on character boundaries of the text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvel-layout/inline/par_item.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/text/feature_values.h"

namespace orvel::layout {

class OpportunityMemo;

// The line numbers of a paragraph's lines, as the paragraph-line settings
// gave them; placed on every line when the lines are committed.
struct ParLineMarker final : library::RcObject {
  library::Numbering numbering;
  library::SmartHAlignment number_align;
  library::OuterHAlignment number_margin = library::OuterHAlignment::Start;
  library::SmartLength number_clearance;  // the em part kept unresolved
};

struct ParagraphConfig {
  library::JustificationLimits justification_limits;
  library::Costs costs;
  double first_line_indent = 0;
  double hanging_indent = 0;
  library::Rc<ParLineMarker> line_number_marker;  // none when null
  double font_size = 0;
  bool justify = false;
  uint8_t linebreaks = 0;  // 0 simple, 1 optimized
  std::optional<library::Lang> lang;
  bool fallback = true;
  bool cjk_latin_spacing = true;
  uint8_t align = 0;      // 0 left, 1 center, 2 right
  uint8_t hyphenate = 0;  // 0 off, 1 on, 2 varies by child
  library::Dir dir = library::Dir::Ltr;
};

// Embedding levels per byte of the paragraph text, kept only when some
// byte's level has another parity than the paragraph's.
struct BidiInfo {
  std::vector<uint8_t> levels;  // one per byte
  uint8_t paragraph_level = 0;
  // The bidi paragraphs as byte ranges (split after paragraph separators).
  std::vector<std::pair<size_t, size_t>> paragraphs;
};

struct PreparedItem {
  size_t start = 0, end = 0;
  ParItem item;
};

// A hyphen shaped for one style chain (its families, size and variant)
// and direction; reused by every candidate line of the paragraph.
struct CachedHyphen {
  const library::Style* styles_begin = nullptr;
  size_t styles_size = 0;
  const library::StyleChain* styles_outer = nullptr;
  library::Dir dir = library::Dir::Ltr;
  bool soft = false;
  std::optional<ShapedText> hyphen;
  // The hyphen last handed out at another offset, on a glyph vector of its
  // own: rewritten in place while no line holds it any more.
  std::optional<ShapedText> placed;
};

struct Preparation {
  const ParagraphConfig* config = nullptr;
  // On the heap so that the text items' views stay put when the
  // preparation moves or is copied (copies share it).
  std::shared_ptr<const std::string> text;
  std::optional<BidiInfo> bidi;
  std::vector<PreparedItem> items;
  std::vector<uint32_t> item_of_byte;  // one per byte of the text
  SpanMap spans;
  library::Rc<FontTable> fonts;
  // Filled by the breakers through `shape_hyphen`, on the paragraph's
  // thread.
  mutable std::vector<CachedHyphen> hyphens;
  // The break opportunities, kept by the first breaking for the later ones
  // (copies share it); none, and each breaking walks them afresh, where
  // the preparation was not made by `prepare_paragraph_text`.
  std::shared_ptr<OpportunityMemo> opportunities;

  // The index of the item covering `offset`; item 0 past the table.
  size_t item_index_at(size_t offset) const {
    return offset < item_of_byte.size() ? item_of_byte[offset] : 0;
  }
  std::string_view view() const { return text ? std::string_view(*text) : std::string_view(); }
};

// The hyphenation dictionary language of the text at `offset`, or none.
std::optional<library::Lang> hyphenation_lang_at(const Preparation& prep, size_t offset);
// Whether a two-letter code has a hyphenation dictionary.
bool has_hyphenation_dictionary(std::string_view code);

}  // namespace orvel::layout

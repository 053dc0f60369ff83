// Line slices: the items of a paragraph that fall into one line's byte
// range, text items cut at the line's ends without reshaping where the
// shaper marked the cut safe, and the hyphen that ends a hyphenated line.
//
//   std::vector<LineItem> items;
//   std::optional<ShapedText> fallback;
//   reshape_slice(engine, prep, start, end, {trim_start, end}, items, fallback, false);
//
// Contract: an entry borrows the paragraph's item (read-only) until
// `make_line_item_owned` gives it a copy of its own; a borrowed or sliced
// text shares the paragraph's glyph vector. Positions handed in lie on
// character boundaries inside the paragraph text.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvel-layout/inline/preparation.h"
#include "orvel-library/foundations/func.h"

namespace orvel::layout {

struct LineItem {
  size_t index = 0;  // the item's position in the paragraph's items
  const ParItem* borrowed = nullptr;
  std::unique_ptr<ParItem> owned;

  const ParItem& item() const { return owned ? *owned : *borrowed; }
  bool is_owned() const { return owned != nullptr; }
};

// Where a slice that starts or ends at text position `i` may cut the
// glyph window without reshaping; `paragraph` is the full paragraph text.
// `hint`, when given, is a glyph index near the answer (the last search's,
// say): the search gallops out from it, and it is set to this search's
// place. The answer never depends on the hint.
std::optional<size_t> find_safe_to_break(const ShapedText& text, size_t i,
                                         std::string_view paragraph, size_t* hint = nullptr);

// What a line's width reads of one entry `reshape_slice` would make.
struct SliceWidth {
  double width = 0;
  ParItem::Kind kind = ParItem::Kind::Text;
  bool weak = false;                 // weak spacing
  const ShapedText* like = nullptr;  // a text entry: the text whose styles it has
};

// What a breaker keeps between the candidate lines of one paragraph, per
// item. Candidates grow from one start towards ever later ends, so the
// next window cut from an item usually starts where the last started and
// ends a little further on:
// - the glyph places where the last slice started and ended, from which
//   the next searches for its cuts begin;
// - the width summed over the last glyph window a line borrowed from the
//   item, from which the sum over a longer window goes on, adding the same
//   glyphs in the same order (the same bits as summing from the window's
//   start). Only windows inside the preparation's own glyphs are kept,
//   since those stay put and unchanged while the preparation is borrowed;
// - likewise the stretch, shrink and justifiable glyphs summed over the
//   last window that began a line's totals.
struct LineMemory {
  struct Item {
    size_t start_hint = 0, end_hint = 0;
    const ShapedGlyph* from = nullptr;
    size_t count = 0;
    double sum = 0;
    const ShapedGlyph* totals_from = nullptr;
    size_t totals_count = 0;
    double stretch = 0, shrink = 0;
    size_t justifiables = 0;
  };
  std::vector<Item> items;  // by item index, grown on first use
  // Room for the entries of the line being measured, kept between lines.
  std::vector<SliceWidth> entries;

  Item& at(size_t index, size_t item_count) {
    if (items.size() < item_count) items.resize(item_count);
    return items[index];
  }
};

struct Trim {
  size_t start = 0, end = 0;
};

// `memory`, when given, lives no longer than the preparation stays
// unchanged.
void reshape_slice(library::EngineContext& engine, const Preparation& prep, size_t start,
                   size_t end, Trim trim, std::vector<LineItem>& items,
                   std::optional<ShapedText>& fallback, bool reverse, LineMemory* memory = nullptr);

// The entries `reshape_slice` would add to `out`, as widths only: no entry
// is built and nothing is copied, though a text cut where the shaper
// marked it unsafe is still shaped anew to be measured. `fallback` is set
// where `reshape_slice` would set its own.
void slice_widths(library::EngineContext& engine, const Preparation& prep, size_t start,
                  size_t end, Trim trim, std::vector<SliceWidth>& out,
                  const ShapedText*& fallback, bool reverse, LineMemory* memory = nullptr);

// The natural width of glyphs [from, end) added to `sum`, absolute; an
// advance that is not finite counts nothing.
double glyphs_width(std::span<const ShapedGlyph> glyphs, size_t from = 0, double sum = 0);

// The memory's record for an entry of item `index` that shows `glyphs`,
// when they are a window of the item's own glyphs (a copy made for a line
// is not: its memory may be reused by a later line's copy).
LineMemory::Item* kept_window(const Preparation& prep, size_t index,
                              std::span<const ShapedGlyph> glyphs, LineMemory& memory);

// The width of an entry of item `index` that shows `glyphs`, going on from
// the sum `memory` kept when the window extends the last one.
double text_entry_width(const Preparation& prep, size_t index, std::span<const ShapedGlyph> glyphs,
                        LineMemory* memory);

// The entry's text for writing (a borrowed entry first becomes a copy of its
// own), or null when it is no text item.
ShapedText* make_line_item_owned(LineItem& entry);

// The width of the hyphen `shape_hyphen` gives, without placing a copy;
// none where it gives none.
std::optional<double> hyphen_width(library::EngineContext& engine, const Preparation& prep,
                                   bool fallback, const ShapedText& like, bool soft);

// One hyphen glyph styled like `like`, at paragraph offset `base`: text
// U+00AD when `soft`, else "-". Cached per paragraph.
std::optional<ShapedText> shape_hyphen(library::EngineContext& engine, const Preparation& prep,
                                       bool fallback, const ShapedText& like, bool soft,
                                       size_t base);

}  // namespace orvel::layout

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
std::optional<size_t> find_safe_to_break(const ShapedText& text, size_t i,
                                         std::string_view paragraph);

struct Trim {
  size_t start = 0, end = 0;
};

void reshape_slice(library::EngineContext& engine, const Preparation& prep, size_t start,
                   size_t end, Trim trim, std::vector<LineItem>& items,
                   std::optional<ShapedText>& fallback, bool reverse);

// The entry's text for writing (a borrowed entry first becomes a copy of its
// own), or null when it is no text item.
ShapedText* make_line_item_owned(LineItem& entry);

// One hyphen glyph styled like `like`, at paragraph offset `base`: text
// U+00AD when `soft`, else "-". Cached per paragraph.
std::optional<ShapedText> shape_hyphen(library::EngineContext& engine, const Preparation& prep,
                                       bool fallback, const ShapedText& like, bool soft,
                                       size_t base);

}  // namespace orvel::layout

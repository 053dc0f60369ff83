// A built line of a paragraph: the items one line shows, in visual order,
// with its natural width, whether it is to be justified and how it ends.
// The line breakers build one for every candidate they consider; the
// chosen ones are committed into frames.
//
//   InlineLine line = build_line(engine, prep, start, end, bp, prev);
//   if (line.dash == Dash::Soft) ...   // ends with an added hyphen
//
// Contract: a line borrows the preparation's items (and their glyphs) and
// lives no longer than it; an entry is owned only where this line changed
// it (a text cut at the line's ends, an edge glyph compressed, a hyphen).
// The hyphen repeated at the line start has index 0 and the one added at
// the end the largest index, so that sorting the committed frames by index
// keeps them first and last. Building never fails on a range that lies on
// character boundaries inside the text.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "orvel-layout/inline/linebreak/breakers.h"
#include "orvel-layout/inline/preparation.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/func.h"

namespace orvel::layout {

// The index of the hyphen added at a line's end.
inline constexpr size_t kEndHyphenIndex = std::numeric_limits<size_t>::max();

struct InlineLine {
  std::vector<LineItem> items;  // in visual order
  double width = 0;             // natural, absolute
  bool justify = false;
  std::optional<Dash> dash;
};

// The line of prep's text [start, end), which ends at opportunity `bp`;
// `prev` is the line before it, if any. `memory`, when given, lives no
// longer than the preparation stays unchanged.
InlineLine build_line(library::EngineContext& engine, const Preparation& prep, size_t start,
                      size_t end, Breakpoint bp, const InlineLine* prev,
                      LineMemory* memory = nullptr);

// The width of the line `build_line` would build, to the bit, without
// building it: the first-fit breaker measures every candidate and builds
// only the lines it keeps.
double line_width(library::EngineContext& engine, const Preparation& prep, size_t start,
                  size_t end, Breakpoint bp, const InlineLine* prev, LineMemory* memory = nullptr);

// The lines this thread has built, and measured without building, since it
// started (for the benchmarks).
size_t build_line_calls();
size_t line_width_calls();

// The glyphs of the line's text items that receive extra space when it is
// justified: one fewer when the line ends with a CJK character or a CJK
// mark that takes no space after it.
size_t count_justifiables(const std::vector<LineItem>& items);

// The line's summed glyph stretchability and shrinkability, absolute.
struct LineAdjustability {
  double stretch = 0, shrink = 0;
};
LineAdjustability line_adjustability(const std::vector<LineItem>& items);

// Both of the above in one walk over the glyphs.
struct LineTotals {
  double stretch = 0, shrink = 0;
  size_t justifiables = 0;
};
LineTotals line_totals(const std::vector<LineItem>& items);
// The same, going on from the totals `memory` kept for the line's first
// text entry (the same bits).
LineTotals line_totals(const std::vector<LineItem>& items, const Preparation& prep,
                       LineMemory& memory);

// The lines of the whole paragraph at `available` width, in order, by the
// configured breaker.
std::vector<InlineLine> break_into_lines(library::EngineContext& engine, const Preparation& prep,
                                         double available);

}  // namespace orvel::layout

// Line commit: one built line of a paragraph placed into its frame. It
// settles everything horizontal (hanging indent, punctuation hanging into
// the margin, how the difference to the paragraph width is absorbed:
// glyph shrinking and stretching, extra space per justifiable glyph,
// fractional spacing and boxes, or the alignment) and the line's height
// from the frames of its items.
//
//   SplitLocator split(locator);
//   LW_TRY(Frame f, commit_line(engine, prep, line, width, region.y, split));
//
// Contract: the frame is `width` wide and as tall as the highest ascent
// plus the deepest descent of its items, with its baseline at that ascent.
// Item frames are pushed in logical order (by the entry's paragraph item
// index) at their visual x positions; the line-number tags, when line
// numbering is on, come before them. Only a box of fractional width can
// fail; its errors end the commit and no frame is returned. A sum that
// comes out NaN counts 0; a NaN item metric or a non-finite line size is a
// broken invariant.
#pragma once

#include "orvel-layout/inline/line.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"

namespace orvel::layout {

library::SourceResult<library::Frame> commit_line(library::EngineContext& engine,
                                                  const Preparation& prep,
                                                  const InlineLine& line, double width,
                                                  double region_height,
                                                  library::SplitLocator& locator);

// The fraction of a glyph's advance that may hang into the margin when the
// character ends (or, right to left, starts) a line.
double overhang_fraction(char32_t c);

}  // namespace orvel::layout

// Text in math: numbers as math-font glyphs, and text runs (words, `text`
// calls) laid out as one paragraph line, however long.
//
//   LW_TRY_VOID(layout_text(component.kind.text(), ctx, component.styles, component));
//
// Contract: each appends exactly one fragment. A number never fails; a
// text returns the error of its paragraph layout, and a paragraph that is
// not exactly one frame is a broken invariant.
#pragma once

#include "orvel-layout/math/context.h"
#include "orvel-library/math/header.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::layout::math {

// The digits (and decimal point) as one text-like fragment of math-font
// glyphs.
void layout_number(const library::math::NumberItem& payload, MathContext& ctx,
                   const library::StyleChain& styles, const library::math::MathHeader& header);

// The text through paragraph layout in an unbounded region.
library::SourceResult<void> layout_text(const library::math::TextItem& payload, MathContext& ctx,
                                        const library::StyleChain& styles,
                                        const library::math::MathHeader& header);

}  // namespace orvel::layout::math

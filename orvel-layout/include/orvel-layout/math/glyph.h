// Glyph items: one glyph of a math list shaped with the features it asks
// for (flattened accents, dotless forms, script-size forms), grown as its
// stretch requests ask, centred when it is a large operator, and pushed to
// the context's fragments.
//
//   lay_out_glyph_item(ctx, item, styles, span, MathSize::Display, MathClass::Large);
//
// Contract: never fails; a text no font can draw pushes nothing. Shaping
// and the stretch decision are one memoized step keyed on the style
// chain's cached hashes, the text, the glyph's class, the size and both
// requests, so every repetition of a symbol costs one probe; the spans, the
// stretching itself and its warnings come after it, per occurrence. When
// no construction can meet a request, shaping is retried with fewer
// script-style and flattened-accent forms, never with more.
#pragma once

#include <optional>

#include "orvel-layout/math/context.h"
#include "orvel-library/math/ir/glyph_item.h"

namespace orvel::layout::math {

// `span`, `size` and `cls` are the item's own; none counts as normal.
void lay_out_glyph_item(MathContext& ctx, const library::math::GlyphItem& glyph,
                        const library::StyleChain& styles, library::SpanBits span,
                        MathSize size, std::optional<MathClass> cls);

// How many times the memoized step has run its body (for tests).
size_t glyph_item_steps_run();

}  // namespace orvel::layout::math

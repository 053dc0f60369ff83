// Glyph emission: one shaped text item of a committed line turned into a
// frame of text items (one per run of one font, vertical offset and size),
// with the line's justification applied to every glyph, the text's
// decorations drawn around each run and its link and hide modifiers.
//
//   Frame f = emit_shaped_glyphs(engine, text, prep.spans, ratio, extra);
//   push_child_frame(line, {x, top - *f.baseline}, std::move(f));
//
// Contract: never fails. The frame is as wide as the window's glyphs plus
// their justification, as tall as the highest top and deepest bottom edge
// of its glyphs, with its baseline at that top. Glyphs that a line trimmed
// (outside the window, inside the text) stay in the text item with zero
// advance. Text and glyph ranges are byte offsets relative to each run's
// text, saturated at 65535, as are span offsets.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-layout/inline/par_item.h"
#include "orvel-layout/inline/shaped_text.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/text/text_decoration.h"

namespace orvel::layout {

library::Frame emit_shaped_glyphs(library::EngineContext& engine, const ShapedText& text,
                                  const SpanMap& spans, double justification_ratio,
                                  double extra_justification);

// The glyph's offset into its span plus the text's span-offset property,
// added without wrapping and cut once at the 16-bit limit.
uint16_t saturated_span_offset(uint64_t offset_in_span, uint64_t property);

// One decoration drawn for the run `item` placed at `pos` in `frame`: lines
// appended (or put behind everything when in the background), highlights
// behind everything. `shift` is the text's baseline shift.
void draw_decoration(library::Frame& frame, const library::Decoration& deco,
                     const library::TextItem& item, double width, double shift,
                     library::Point pos, const library::StyleChain& styles,
                     const library::FontInstance& font);

// The text `stroke` property resolved and fixed, or none when unset.
std::optional<library::FixedStroke> text_fixed_stroke(const library::StyleChain& styles);
// A gradient or tiling fill that is relative to its own box made relative
// to the parent; other paints unchanged.
library::Paint decoration_paint(const library::Paint& fill);

}  // namespace orvel::layout

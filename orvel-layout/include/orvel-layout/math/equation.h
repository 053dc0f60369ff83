// Equation layout: where an equation meets the page. An inline equation
// becomes frames and weak spaces a paragraph may break between (after
// binary operators and relations); a block equation stacks its rows,
// breaks them over the regions and carries its number. Both choose the
// math font, turn the body into math items and lay those out through one
// `MathContext`.
//
//   LW_TRY(InlineItems items, layout_equation_inline(eq, span, engine, locator, styles, region));
//   LW_TRY(std::vector<Frame> frames, layout_equation_block(eq, span, engine, locator, styles, regions));
//
// Contract: the inline entry point requires an inline equation, the block
// one a block equation (the show rule guarantees it; a mismatch is a
// broken invariant). The font check warns at most once per equation; a
// font switch inside it never warns. The first error of resolution or of
// any item ends the equation with that error. Every frame is finite.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/text/font/font_instance.h"

namespace orvel::library {
struct InlineItems;
}  // namespace orvel::library

namespace orvel::library::math {
class EquationElem;
}  // namespace orvel::library::math

namespace orvel::layout::math {

library::SourceResult<library::InlineItems> layout_equation_inline(
    const library::math::EquationElem& equation, library::SpanBits span,
    library::EngineContext& engine,
    const library::Locator& locator, const library::StyleChain& styles, library::Size region);

// One frame per region used. `span` is the equation's.
library::SourceResult<std::vector<library::Frame>> layout_equation_block(
    const library::math::EquationElem& equation, library::SpanBits span,
    library::EngineContext& engine,
    const library::Locator& locator, const library::StyleChain& styles,
    const library::Regions& regions);

// The first of the chain's font families (then the fallback families) that
// gives a face for the chain's variant at its scaled size; families
// restricted to a coverage never count. "no font could be found" at the
// span otherwise. A face without a MATH table is chosen all the same.
library::SourceResult<library::Rc<const library::FontInstance>> find_math_font(
    library::EngineContext& engine, const library::StyleChain& styles, library::SpanBits span);

// "current font is not designed for math" (hint "rendering may be poor")
// at the span unless the face info's flags mark a MATH table.
void check_math_font(uint32_t info_flags, library::EngineContext& engine, library::SpanBits span);

// The equation's script-scale property set to the font's two script
// percentages, so script sizes follow the font in force.
library::Style script_scale_style(const library::FontInstance& font);

}  // namespace orvel::layout::math

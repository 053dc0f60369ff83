/*
 * Pairs the MATH constants of a font with a font size, so that reading a constant gives a length
 * at that size. The font and size come from a laid-out fragment where it has them, otherwise from
 * the context and the style chain.
 */
#include "orvel-layout/math/scaled_constants.h"

#include "orvel-layout/math/context.h"
#include "orvel-layout/math/finite.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::layout::math {

using namespace library;

// A constant of 0.25 at scale 12 reads as 3.
double ScaledConstants::operator()(double MathConstants::*member) const {
  return finite_product(c_->*member, scale_);
}

ScaledConstants scaled_constants(const FontInstance* font, double scale, bool display) {
  // Static, since the returned object points at its constants and outlives this call.
  static const MathConstants kNone{};
  return ScaledConstants(font ? font_math_constants(font->font()) : kNone, scale, display);
}

ScaledConstants constants_of_chain(const MathContext& ctx, const StyleChain& styles,
                                   bool display) {
  return scaled_constants(ctx.current_font().get(), resolve_font_size(styles), display);
}

ScaledConstants constants_of_fragment(const MathContext& ctx, const MathFragment& fragment,
                                      const StyleChain& styles, bool display) {
  if (const GlyphFragment* g = fragment.as_glyph())
    return scaled_constants(g->font.get(), g->font_size, display);
  // A frame has a size but no font of its own, so the context's current font stands in.
  if (const FrameFragment* f = fragment.as_frame())
    return scaled_constants(ctx.current_font().get(), f->font_size, display);
  return constants_of_chain(ctx, styles, display);
}

}  // namespace orvel::layout::math

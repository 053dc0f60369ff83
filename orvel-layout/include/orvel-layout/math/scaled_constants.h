// The MATH constants of a construct's font at the size the construct is
// set at: each constant (in em) times a scale factor, with the display
// member of a text/display pair chosen in display size.
//
//   ScaledConstants m = constants_of_fragment(ctx, base, styles, display);
//   double up = m(&MathConstants::superscript_shift_up);
//   double gap = m.pick(&MathConstants::radical_vertical_gap,
//                       &MathConstants::radical_display_style_vertical_gap);
//
// Contract: never fails and allocates nothing; every product is finite
// (a NaN or infinite one reads 0). The font and the factor come from the
// fragment the construct measures: a glyph's own font and size, a frame's
// font size with the current math font, anything else the current font
// with the chain's scaled font size.
#pragma once

#include "orvel-layout/math/fragment.h"
#include "orvel-library/text/math_constants.h"

namespace orvel::layout::math {

struct MathContext;

class ScaledConstants {
 public:
  ScaledConstants(const library::MathConstants& constants, double scale, bool display)
      : c_(&constants), scale_(scale), display_(display) {}

  // The constant times the scale factor.
  double operator()(double library::MathConstants::*member) const;
  // The display member in display size, the text member otherwise.
  double pick(double library::MathConstants::*text,
              double library::MathConstants::*display) const {
    return (*this)(display_ ? display : text);
  }
  // A ratio constant, unscaled.
  double ratio(double library::MathConstants::*member) const { return c_->*member; }

  double scale() const { return scale_; }
  bool display() const { return display_; }

 private:
  const library::MathConstants* c_;
  double scale_;
  bool display_;
};

// The constants of `font` times `scale`; a null font reads every constant 0.
ScaledConstants scaled_constants(const library::FontInstance* font, double scale, bool display);
// The current math font at the chain's scaled font size.
ScaledConstants constants_of_chain(const MathContext& ctx, const library::StyleChain& styles,
                                   bool display);
// The font and size of the laid-out fragment, as the contract says.
ScaledConstants constants_of_fragment(const MathContext& ctx, const MathFragment& fragment,
                                      const library::StyleChain& styles, bool display);

}  // namespace orvel::layout::math

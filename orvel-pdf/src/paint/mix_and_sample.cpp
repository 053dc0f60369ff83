/*
 * Mixes two colours by weight in the colour space that the gradient record selects, and reports an
 * error when the weights have no positive sum.
 */
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-pdf/paint_conversion.h"

namespace orvel::pdf {

support::Result<library::Color, std::string> mix_two_colors(const library::Color& a, double wa,
                                                            const library::Color& b, double wb,
                                                            const library::GradientRecord& g) {
  auto fa = static_cast<float>(wa), fb = static_cast<float>(wb);
  // Written as a negation so that a NaN sum is refused too.
  if (!(fa + fb > 0)) return support::err(std::string("sum of weights must be positive"));
  return library::mix_pair_in_space(a, fa, b, fb, library::gradient_color_space(g));
}

}  // namespace orvel::pdf

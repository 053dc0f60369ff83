/*
 * Turns lengths with em parts into absolute numbers at the font size of a style chain. The math
 * size factor feeds resolve_font_size, on which the em resolvers build. A NaN or infinite em
 * product becomes 0, so that it cannot spread through a sum.
 */
#include "orvel-library/layout/length_resolve.h"

#include <cmath>

#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

namespace {

double zero_if_nan(double x) { return x != x ? 0.0 : x; }

double factor_of(std::optional<MathSize> size, const StyleChain& chain) {
  if (!size || *size == MathSize::Text || *size == MathSize::Display) return 1.0;
  ScriptScale s = math_script_scale_in(chain);
  int16_t percent = *size == MathSize::Script ? s.script : s.script_script;
  return static_cast<double>(percent) / 100.0;
}

}  // namespace

double math_size_factor(const StyleChain& chain) {
  static const ElementRecord* const equation = &element_record<EquationElem>();
  return chain.memoized(
      ChainMemo::MathSizeFactor,
      [](const Property& p) {
        return (p.field == kEquationMathSize || p.field == kEquationScriptScale) &&
               p.element == equation;
      },
      [](const StyleChain& from) { return factor_of(math_size_in(from), from); });
}

double resolve_font_size(const StyleChain& chain) {
  return zero_if_nan(math_size_factor(chain) * text_size_in(chain));
}

double resolve_em(double em, const StyleChain& chain) {
  if (em == 0) return 0;
  double product = em * resolve_font_size(chain);
  return std::isfinite(product) ? product : 0.0;
}

double resolve_length(Length l, const StyleChain& chain) {
  // The factor scales the font size and then the sum again; it is read once.
  const double factor = math_size_factor(chain);
  // With factor 0.5, text size 10, `abs` 10 and 2em: 2 * 5 = 10, then 10 + 10 = 20, then 20 * 0.5
  // = 10.
  double em = 0;
  if (l.em != 0) {
    double product = l.em * zero_if_nan(factor * text_size_in(chain));
    em = std::isfinite(product) ? product : 0.0;
  }
  return zero_if_nan(factor * zero_if_nan(l.abs + em));
}

// Leaves `abs` unscaled, so the same length gives 20 here.
double resolve_abs_em(Length l, const StyleChain& chain) {
  return zero_if_nan(l.abs + resolve_em(l.em, chain));
}

}  // namespace orvel::library

// The text size folded step by step over a walk of the style chain.
//
// Contract: (a, e) starts at (0, 1) and is the size so far as
// a + e · (the size outside). `text_size_step` takes in one text size
// property, innermost first, and says whether an outer one still counts;
// `text_size_total` ends the sum at the default size. Fed every size
// property `text_size_in` would read, they give its result exactly.
//
// Both are inline: the walk is mostly these sums, and the calls would cost
// as much. The rare paths (a value of another type, a NaN size) stay out of
// line.
#pragma once

#include <cmath>
#include <typeinfo>

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/font_props.h"

namespace orvel::library {

class StyleChain;

// The size a property holds; stops when it holds another type.
const TextSize& text_size_of_checked(const PropertyValue& size);
// The size walked with a NaN check on every step.
double text_size_exact(const StyleChain& chain);

inline bool text_size_step(const PropertyValue& size, double& a, double& e) {
  // The sums without the NaN checks on the chain of dependent steps: while
  // no step is NaN those checks change nothing, and a NaN step carries
  // through to the end, where the exact walk then decides.
  const TextSize& s = typeid(size) == typeid(TypedProperty<TextSize>)
                          ? static_cast<const TypedProperty<TextSize>&>(size).value
                          : text_size_of_checked(size);
  a = a + e * s.v.abs;
  e = e * s.v.em;
  return e != 0;  // an absolute size ends the dependence
}

inline double text_size_total(double a, double e, const StyleChain& chain) {
  const double size = a + e * Length::pt(11).abs;
  return std::isnan(size) ? text_size_exact(chain) : size;
}

}  // namespace orvel::library

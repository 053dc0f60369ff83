// The text size folded by a caller's own walk of the style chain, for
// readers that take it in the same walk as other properties.
//
// Contract: (a, e) starts at (0, 1) and is the size so far as
// a + e · (the size outside). `text_size_step` takes in one text size
// property, innermost first, and says whether an outer one still counts;
// `text_size_total` ends the sum at the default size. Fed every size
// property `text_size_in` would read, they give its result exactly.
#pragma once

namespace orvel::library {

class PropertyValue;
class StyleChain;

bool text_size_step(const PropertyValue& size, double& a, double& e);
double text_size_total(double a, double e, const StyleChain& chain);

}  // namespace orvel::library

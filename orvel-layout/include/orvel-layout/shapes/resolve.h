// Relative lengths of element fields made absolute against a base: the
// ratio of the base (a non-finite product counts as 0), the absolute part
// and the em part against the chain's font size.
#pragma once

#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/geometry.h"

namespace orvel::layout {

double resolve_rel_in(const library::Rel& r, const library::StyleChain& styles, double base);
library::Point resolve_point_in(const library::Axes<library::Rel>& p,
                                const library::StyleChain& styles, library::Size base);

}  // namespace orvel::layout

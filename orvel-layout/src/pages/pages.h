// What the page layout's steps share inside the library.
#pragma once

#include <span>

#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::layout {

// Absolute part, plus the em part at the chain's font size, plus the ratio
// of `base`; a product that is not finite counts as 0, as does a NaN sum.
// Where a run's page errors are reported: its first child that is not a
// tag, else nowhere.
library::SpanBits run_error_span(std::span<const library::ContentStylePair> children);

double resolve_rel_against(const library::Rel& rel, double base, const library::StyleChain& chain);

}  // namespace orvel::layout

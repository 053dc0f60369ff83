// Relative lengths of element fields made absolute against a base: the
// ratio of the base (a non-finite product counts as 0), the absolute part
// and the em part against the chain's font size.
#pragma once

#include "orvel-layout/flow/decoration.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::layout {

// Inline, as a curve resolves each of its points: the chain is read only
// for an em part.
inline double resolve_rel_in(const library::Rel& r, const library::StyleChain& styles, double base) {
  const double em = r.len.em == 0 ? 0.0 : library::resolve_em(r.len.em, styles);
  return abs_rel_of({r.ratio.v, library::nan_to_zero(r.len.abs + em)}, base);
}
inline library::Point resolve_point_in(const library::Axes<library::Rel>& p,
                                       const library::StyleChain& styles, library::Size base) {
  return {resolve_rel_in(p.x, styles, base.x), resolve_rel_in(p.y, styles, base.y)};
}

}  // namespace orvel::layout

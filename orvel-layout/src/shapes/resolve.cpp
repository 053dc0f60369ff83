/*
 * Turns lengths that mix a ratio, an absolute part and an em part into plain numbers: ems are
 * resolved against the styles first, then the ratio is applied to the base, per axis for points.
 */
#include "orvel-layout/shapes/resolve.h"

#include "orvel-layout/flow/decoration.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::layout {

double resolve_rel_in(const library::Rel& r, const library::StyleChain& styles, double base) {
  return abs_rel_of(
      {r.ratio.v, library::nan_to_zero(r.len.abs + library::resolve_em(r.len.em, styles))},
      base);
}

library::Point resolve_point_in(const library::Axes<library::Rel>& p,
                                const library::StyleChain& styles, library::Size base) {
  return {resolve_rel_in(p.x, styles, base.x), resolve_rel_in(p.y, styles, base.y)};
}

}  // namespace orvel::layout

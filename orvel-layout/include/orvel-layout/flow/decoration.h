// The geometry blocks and boxes share: the inner region left for content by
// a size and an inset, the growth of a laid-out frame by its inset, per-side
// strokes resolved to absolute lengths, the clip curve of rounded corners
// and the background of fill and strokes, enlarged by an outset.
//
// Contract: small pure functions over resolved values (every em part
// already taken against the font size). Arithmetic that gives NaN gives 0;
// a NaN read from the input stops with "float is NaN".
#pragma once

#include <cmath>
#include <optional>

#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout {

// A ratio of some base plus an absolute length.
struct AbsRel {
  double ratio = 0;
  double abs = 0;
  friend bool operator==(const AbsRel&, const AbsRel&) = default;
};
using ResolvedSides = library::Sides<AbsRel>;
using ResolvedCorners = library::Corners<AbsRel>;
using FixedSides = library::Sides<std::optional<library::FixedStroke>>;

// ratio × base when finite, else 0, plus the absolute part; NaN gives 0.
// Inline: shapes resolve every point of a curve through it.
inline double abs_rel_of(const AbsRel& r, double base) {
  double part = r.ratio * base;
  if (!std::isfinite(part)) part = 0;
  return library::nan_to_zero(part + r.abs);
}
// Unset gives zero; the em part is taken against the chain's font size.
AbsRel resolve_opt_rel(const library::OptRel& r, const library::StyleChain& styles);
ResolvedSides resolve_sides_rel(const library::SidesRel& s, const library::StyleChain& styles);
ResolvedCorners resolve_corners_rel(const library::CornersRel& c,
                                    const library::StyleChain& styles);

bool rel_sides_all_zero(const ResolvedSides& s);

// The region for the content of a box or block of `width` × `height` in
// `base`, less the inset.
library::LayoutRegion resolve_box_inner_size(const library::Smart<library::Rel>& width,
                                             const library::Sizing& height,
                                             const ResolvedSides& inset,
                                             const library::StyleChain& styles,
                                             library::Size base);
library::Size shrink_by_inset(library::Size size, const ResolvedSides& inset);
// The inverse of shrinking, moving the contents by the left and top inset.
// Ratios adding up to 100% or more on an axis give an infinite size.
void grow_by_inset(library::Frame& frame, const ResolvedSides& inset);
// Whether growing by the inset gives a finite frame on both axes.
bool inset_ratios_fit(const ResolvedSides& inset);

library::Curve rounded_clip_curve(library::Size size, const ResolvedCorners& radius,
                                  const FixedSides& strokes, const ResolvedSides& outset);
// The fill and strokes behind the frame's content, enlarged by the outset.
void add_rect_background(library::Frame& frame, const std::optional<library::Paint>& fill,
                         const FixedSides& strokes, const ResolvedSides& outset,
                         const ResolvedCorners& radius);

}  // namespace orvel::layout

/*
 * Lays out a body with padding around it: the regions are shrunk by the padding, the body is laid
 * out in them, and each resulting frame is grown back with its content moved right and down.
 * Ratios refer to the padded size, so growing has to divide where shrinking multiplies.
 */
#include "orvel-layout/pad/pad.h"

#include <cmath>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/pad.h"

namespace orvel::layout {

using namespace library;

namespace {

// A side resolved: its ratio of the padded size and its absolute length.
struct ResolvedSide {
  double ratio = 0;
  double length = 0;
};

// A side that is not set counts as zero padding.
ResolvedSide resolve_side(const std::optional<Rel>& side, const StyleChain& styles) {
  Rel r = side.value_or(Rel{});
  return {r.ratio.v, nan_to_zero(resolve_length(r.len, styles))};
}

ResolvedSide sum(ResolvedSide a, ResolvedSide b) {
  return {a.ratio + b.ratio, nan_to_zero(a.length + b.length)};
}

// A product that is not finite (a ratio of an infinite region) counts as 0.
double finite_product(double ratio, double length) {
  double p = ratio * length;
  return std::isfinite(p) ? p : 0;
}

// A length of 100 with 10% and 5 of padding leaves 85. An infinite length stays infinite, since
// its ratio part counts as 0 instead of giving infinity minus infinity.
double shrink(double length, ResolvedSide s) {
  return nan_to_zero(length - finite_product(s.ratio, length) - s.length);
}

// Inverse of shrink for finite lengths: (85 + 5) / 0.9 = 100. The ratio must be below 1, which
// lay_out_pad checks before any frame is grown.
double grow(double length, ResolvedSide s) {
  double divisor = 1 - s.ratio;
  if (std::isnan(divisor)) divisor = 1;
  return nan_to_zero((length + s.length) / divisor);
}

}  // namespace

SourceResult<FrameList> lay_out_pad(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const Regions& regions) {
  const auto& pad = static_cast<const PadElem&>(*elem.v.as_content().header);
  const ResolvedSide left = resolve_side(field_get_or_style<&PadElem::left>(pad, styles), styles);
  const ResolvedSide top = resolve_side(field_get_or_style<&PadElem::top>(pad, styles), styles);
  const ResolvedSide right =
      resolve_side(field_get_or_style<&PadElem::right>(pad, styles), styles);
  const ResolvedSide bottom =
      resolve_side(field_get_or_style<&PadElem::bottom>(pad, styles), styles);
  const ResolvedSide horizontal = sum(left, right);
  const ResolvedSide vertical = sum(top, bottom);
  // Growing divides by 1 − the ratio sum: at 100% or more the frames would
  // be infinite or negative.
  if (!(horizontal.ratio < 1) || !(vertical.ratio < 1))
    return support::err(
        error_at(elem.v.span(), Str("padding ratios must add up to less than 100%")));

  Regions shrunk;
  shrunk.size = Size{shrink(regions.size.x, horizontal), shrink(regions.size.y, vertical)};
  // Every height the body may meet later is shrunk as well, the backlog and the repeated last
  // region included, so that each grown frame fits its own region.
  shrunk.full = shrink(regions.full, vertical);
  shrunk.backlog.reserve(regions.backlog.size());
  for (double h : regions.backlog) shrunk.backlog.push_back(shrink(h, vertical));
  if (regions.last) shrunk.last = shrink(*regions.last, vertical);
  shrunk.expand = regions.expand;

  LW_TRY(FrameList frames, lay_out_into_regions_entry(engine, pad.body, locator, styles, shrunk));
  for (Frame& frame : frames) {
    const Size padded{grow(frame.size.x, horizontal), grow(frame.size.y, vertical)};
    // Only the left and top sides move the content; their ratios are taken of the padded size.
    const Point offset{nan_to_zero(finite_product(left.ratio, padded.x) + left.length),
                       nan_to_zero(finite_product(top.ratio, padded.y) + top.length)};
    frame.size = padded;
    // The size is already set, so padding on the right or bottom alone needs nothing more.
    if (offset.x == 0 && offset.y == 0) continue;
    // The baseline is measured from the frame's top and has to move with the content, even in a
    // frame without items.
    if (frame.baseline) frame.baseline = *frame.baseline + offset.y;
    if (frame.empty()) continue;
    for (FrameEntry& e : frame.items_mut()) e.pos = e.pos + offset;
  }
  return frames;
}

}  // namespace orvel::layout

/*
 * Lays out two elements whose result depends on the space around them. One fills the width of its
 * region with copies of a single laid-out piece; the other hands the available size to a function
 * and lays out what it returns.
 */
#include "orvel-layout/repeat/repeat.h"

#include <algorithm>
#include <cmath>

#include "../flow/flow.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/layout/layout_measure.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/repeat.h"

namespace orvel::layout {

using library::RepeatElem;

SourceResult<Frame> lay_out_repeat(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region) {
  const auto& repeat = static_cast<const RepeatElem&>(*elem.v.as_content().header);
  // The body is laid out once without expanding, so the piece keeps its natural width, which the
  // count below depends on.
  LW_TRY(Frame piece, lay_out_single_frame(engine, repeat.body, locator, styles,
                                           LayoutRegion{region.size, {false, false}}));
  Size size{region.size.x, piece.size.y};
  // An unbounded width could hold endless copies, so it is reported as an error at the element.
  if (!library::size_is_finite(size))
    return support::err(
        library::error_at(elem.v.span(), library::Str("repeat with no size restrictions")));

  Frame frame(size);
  frame.baseline = piece.baseline;
  const double fill = region.size.x;
  const double width = piece.size.x;
  double gap = library::resolve_abs_em(
      library::field_get_or_style<&RepeatElem::gap>(repeat, styles).value_or(library::Length{}),
      styles);
  const bool justify =
      library::field_get_or_style<&RepeatElem::justify>(repeat, styles).value_or(true);

  // n copies need n widths and n - 1 gaps, so adding one gap to the fill lets each copy count as
  // width plus gap. A fill of 100, width 20 and gap 5 give 105 / 25, so 4 copies with 5 left over.
  const double count = std::floor((fill + gap) / (width + gap));
  const double remaining = library::nan_to_zero(std::fmod(fill + gap, width + gap));
  // The rest is shared among the gaps between copies: 5 over 3 gaps makes each about 6.67, and 4
  // copies then end exactly at 100. With a single copy the divisor is 0, but that gap is only used
  // to step past the copy.
  if (justify) gap += library::nan_to_zero(remaining / (count - 1));
  // One copy is never stretched: it sits where the alignment puts it.
  double offset =
      justify && count != 1 ? 0 : align_offset(flow_alignment_in(styles).x, remaining);

  // A piece without width places no copies, though the frame keeps its size. The count is capped
  // while still a double because converting a value too large for size_t is undefined.
  if (width > 0 && count >= 1) {
    const size_t copies = std::min(static_cast<size_t>(std::min(count, 1e9)), kMaxRepeatCopies);
    for (size_t i = 0; i < copies; ++i) {
      library::push_child_frame(frame, {offset, 0}, piece);
      offset = library::nan_to_zero(offset + width + gap);
    }
  }
  return frame;
}

SourceResult<FrameList> lay_out_layout_elem(const ContentValue& elem, EngineContext& engine,
                                            const Locator& locator, StyleChain styles,
                                            const Regions& regions) {
  const auto& header = *elem.v.as_content().header;
  const auto& layout = static_cast<const library::LayoutElem&>(header);
  support::expect(header.location.has_value(), "a layout element is located");

  library::OrderedMap<Value> dims;
  dims.insert(library::Str("width"), Value::length(library::Length{regions.size.x, 0}));
  // The height is the full height of the region, not what is left of it, so content placed earlier
  // on the page does not change what the function sees.
  dims.insert(library::Str("height"), Value::length(library::Length{regions.full, 0}));
  library::CallContext context{header.location, styles};
  LW_TRY(Value result, library::call_func_with_value(layout.func.v, engine, context,
                                                     library::make_dict(std::move(dims))));
  // The function may return any value; it is turned into content and laid out into the same
  // regions, so it can continue across them.
  ContentValue content{library::value_display(std::move(result))};
  return lay_out_into_regions_entry(engine, content, locator, styles, regions);
}

}  // namespace orvel::layout

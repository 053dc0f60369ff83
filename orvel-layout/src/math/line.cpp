// Under- and overlines: a bar below or above the body, with the MATH gap,
// thickness and clearance.
#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/rule.h"
#include "orvel-layout/math/scaled_constants.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

using C = MathConstants;

}  // namespace

// The body is laid out first because its font and size supply the constants. Its metrics are all
// read before it is moved into the frame.
SourceResult<void> layout_line(LineItem& p, MathContext& ctx, const StyleChain& styles,
                               const MathHeader& header) {
  LW_TRY(MathFragment body, ctx.layout_into_fragment(p.body, styles));
  const MathComponent* body_component = p.body.as_component();
  const ScaledConstants m = constants_of_fragment(
      ctx, body, body_component ? body_component->styles : styles, false);
  const bool measured = body.kind() == MathFragment::Kind::Glyph ||
                        body.kind() == MathFragment::Kind::Frame;
  const double w = body.width(), h = body.height(), ascent = body.ascent();
  const double ic = body.italics_correction();
  const bool text_like = measured && body.is_text_like();

  const double gap = p.under ? m(&C::underbar_vertical_gap) : m(&C::overbar_vertical_gap);
  const double t = p.under ? m(&C::underbar_rule_thickness) : m(&C::overbar_rule_thickness);
  const double clearance =
      p.under ? m(&C::underbar_extra_descender) : m(&C::overbar_extra_ascender);
  const double extra = finite_sum(gap, finite_sum(t, clearance));

  double body_y = 0, bar_y = 0, baseline = ascent, length = w;
  if (p.under) {
    // With body height 10, gap 1, thickness 0.5 and clearance 0.5, the bar's centre is at 11.25
    // and the frame ends at 12. The baseline stays the body's own.
    bar_y = finite_sum(h, finite_sum(gap, t / 2));
    // The bar stops short of a slanted body's italic correction.
    length = finite_or_zero(w - ic);
  } else {
    // The body moves down to make room, and the baseline with it. With the same numbers the bar
    // covers 0.5 to 1 and the body starts at 2.
    body_y = extra;
    bar_y = finite_sum(clearance, t / 2);
    baseline = finite_sum(ascent, extra);
  }

  Frame frame = frame_new(Size{w, finite_sum(h, extra)});
  frame.baseline = baseline;
  push_fragment_frame(frame, Point{0, body_y}, std::move(body));
  push_rule(frame, Point{0, bar_y}, length, t, rule_paint_of(styles));
  FrameFragment f = make_frame_fragment(std::move(frame), header.size, header.cls, styles);
  // The new frame would otherwise hide the body's slant and text-likeness, so both are carried
  // over for whatever reads the fragment next.
  f.italics_correction = ic;
  f.text_like = text_like;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
  return {};
}

}  // namespace orvel::layout::math

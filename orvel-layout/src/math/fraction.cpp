// Fractions: numerator over denominator with a rule on the math axis (or
// stacked without one, for binomials), and skewed fractions beside a
// slash stretched to their stack.
#include <algorithm>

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

// A frame without a baseline counts as all ascent, which makes its descent zero.
double ascent_of(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }
double descent_of(const Frame& f) { return finite_or_zero(f.size.y - ascent_of(f)); }

struct Parts {
  Frame num, denom;
};

// The numerator is laid out before the denominator, and both fragments are consumed into owned
// frames, so callers can measure the two before moving them into the parent.
SourceResult<Parts> lay_out_parts(MathIrItem& num, MathIrItem& denom, MathContext& ctx,
                                  const StyleChain& styles) {
  LW_TRY(MathFragment n, ctx.layout_into_fragment(num, styles));
  Frame nf = std::move(n).into_frame();
  LW_TRY(MathFragment d, ctx.layout_into_fragment(denom, styles));
  return Parts{std::move(nf), std::move(d).into_frame()};
}

// The construct enters the context as one frame fragment with the header's size and class, not
// those of its parts.
void push_result(MathContext& ctx, Frame frame, const StyleChain& styles,
                 const MathHeader& header) {
  ctx.push_fragment(
      MathFragment::frame(make_frame_fragment(std::move(frame), header.size, header.cls, styles)));
}

}  // namespace

// Both parts are laid out and measured first. Heights then build downwards from the numerator's
// top at y 0, and the baseline is derived from them.
SourceResult<void> layout_fraction(FractionItem& p, MathContext& ctx, const StyleChain& styles,
                                   const MathHeader& header) {
  LW_TRY(Parts parts, lay_out_parts(p.num, p.denom, ctx, styles));
  Frame& n = parts.num;
  Frame& d = parts.denom;
  const ScaledConstants m = constants_of_chain(ctx, styles, header.size == MathSize::Display);
  const double pad = finite_product(p.side_space, m.scale());
  const double line_width = std::max(n.size.x, d.size.x);
  // The padding widens the frame but not the rule: parts 20 and 14 wide with a pad of 1 give a
  // frame of 22 and a rule of 20.
  const double width = finite_sum(line_width, 2 * pad);

  double height = 0, baseline = 0;
  double rule_y = 0, thickness = 0;
  if (p.rule) {
    const double axis = m(&C::axis_height);
    thickness = m(&C::fraction_rule_thickness);
    const double shift_up =
        m.pick(&C::fraction_numerator_shift_up, &C::fraction_numerator_display_style_shift_up);
    const double shift_down = m.pick(&C::fraction_denominator_shift_down,
                                     &C::fraction_denominator_display_style_shift_down);
    const double num_min =
        m.pick(&C::fraction_numerator_gap_min, &C::fraction_num_display_style_gap_min);
    const double denom_min =
        m.pick(&C::fraction_denominator_gap_min, &C::fraction_denom_display_style_gap_min);
    // The numerator's bottom lies shift_up - descent above the baseline and the rule's top lies
    // axis + thickness / 2 above it. With shift 7, axis 2.5, thickness 0.4 and descent 2 the gap
    // is 7 - 2.7 - 2 = 2.3, unless num_min is larger.
    const double num_gap =
        std::max(finite_or_zero(shift_up - (axis + thickness / 2) - descent_of(n)), num_min);
    // The rule's bottom edge is above the baseline and the denominator's baseline below it, so
    // here the two distances add up before the ascent is taken off.
    const double denom_gap =
        std::max(finite_or_zero(shift_down + (axis - thickness / 2) - ascent_of(d)), denom_min);
    height = finite_or_zero(n.size.y + num_gap + thickness + denom_gap + d.size.y);
    rule_y = finite_or_zero(n.size.y + num_gap + thickness / 2);
    // The rule's centre sits on the math axis.
    baseline = finite_sum(rule_y, axis);
  } else {
    const double shift_up =
        m.pick(&C::stack_top_shift_up, &C::stack_top_display_style_shift_up);
    const double shift_down =
        m.pick(&C::stack_bottom_shift_down, &C::stack_bottom_display_style_shift_down);
    const double gap_min = m.pick(&C::stack_gap_min, &C::stack_display_style_gap_min);
    // The space left between the parts if both shifts were used as they are, negative when they
    // overlap. Shifts 6 and 5 with descent 2 and ascent 7 leave 4 - 2 = 2; a minimum of 3 then
    // gives gap 3 and extra 0.5.
    const double clearance =
        finite_or_zero((shift_up - descent_of(n)) + (shift_down - ascent_of(d)));
    const double gap = std::max(clearance, gap_min);
    // A stack closer than its minimum moves both parts apart by half the
    // shortfall each.
    const double extra = std::max(finite_or_zero((gap_min - clearance) / 2), 0.0);
    height = finite_or_zero(n.size.y + gap + d.size.y);
    // Adding extra here raises the numerator by half the shortfall; the denominator drops by the
    // other half because the height already holds the full gap.
    baseline = finite_or_zero(ascent_of(n) + shift_up + extra);
  }

  const double num_x = finite_or_zero((width - n.size.x) / 2);
  const double denom_x = finite_or_zero((width - d.size.x) / 2);
  // The denominator sits flush with the frame's bottom, so the gaps need no second sum here.
  const double denom_y = finite_or_zero(height - d.size.y);
  Frame frame = frame_new(Size{width, height});
  frame.baseline = baseline;
  push_child_frame(frame, Point{num_x, 0}, std::move(n));
  push_child_frame(frame, Point{denom_x, denom_y}, std::move(d));
  // The rule spans the wider part and starts after the left padding; rule_y is its centre, not its
  // top.
  if (p.rule)
    push_rule(frame, Point{finite_or_zero((width - line_width) / 2), rule_y}, line_width,
              thickness, rule_paint_of(styles));
  push_result(ctx, std::move(frame), styles, header);
  return {};
}

SourceResult<void> layout_skewed_fraction(SkewedFractionItem& p, MathContext& ctx,
                                          const StyleChain& styles, const MathHeader& header) {
  const ScaledConstants m = constants_of_chain(ctx, styles, header.size == MathSize::Display);
  const double vgap = m(&C::skewed_fraction_vertical_gap);
  const double hgap = m(&C::skewed_fraction_horizontal_gap);
  const double axis = m(&C::axis_height);
  LW_TRY(Parts parts, lay_out_parts(p.num, p.denom, ctx, styles));
  Frame& n = parts.num;
  Frame& d = parts.denom;
  const double stack = finite_or_zero(n.size.y + d.size.y + vgap);

  if (MathComponent* c = p.slash.as_component(); c && c->kind.kind() == MathIrKind::Kind::Glyph) {
    // The slash takes the stack's height as its stretch target only if the request has no
    // reference size yet. This must be written into the item before the slash is laid out below.
    StretchRequest& v = c->kind.glyph().v_stretch;
    if (v.present() && !v.reference_size) v.reference_size = stack;
  }
  LW_TRY(MathFragment slash, ctx.layout_into_fragment(p.slash, styles));
  Frame s = std::move(slash).into_frame();

  // A slash taller than the stack sets the frame's height, and half the excess goes above the
  // stack: stack 20 and slash 24 move both parts down by 2.
  const double excess = std::max(finite_or_zero(s.size.y - stack), 0.0);
  const double height = std::max(s.size.y, stack);
  // The slash is centred on the middle of the horizontal gap. It goes negative for a wide slash:
  // numerator 2, gap 2 and slash 10 give 3 - 5 = -2, which becomes a shift of 2.
  const double slash_x = finite_or_zero(n.size.x + hgap / 2 - s.size.x / 2);
  const double denom_x = finite_sum(n.size.x, hgap);
  const double width0 =
      std::max(finite_sum(slash_x, s.size.x), finite_sum(denom_x, d.size.x));
  // A slash wider than the room beside the numerator pushes everything
  // right by its overhang.
  const double shift = std::max(-slash_x, 0.0);
  const double width = finite_sum(width0, shift);

  // Kept because the numerator's frame is moved away before the denominator is placed.
  const double num_h = n.size.y;
  Frame frame = frame_new(Size{width, height});
  // The math axis runs through the middle of the frame, so the baseline lies one axis height below
  // it.
  frame.baseline = finite_sum(height / 2, axis);
  push_child_frame(frame, Point{shift, excess / 2}, std::move(n));
  push_child_frame(frame, Point{finite_sum(denom_x, shift), finite_or_zero(num_h + excess / 2 + vgap)},
                   std::move(d));
  // This is zero when the slash sets the height; a shorter slash is centred on the stack.
  const double slash_y = finite_or_zero(height / 2 - s.size.y / 2);
  push_child_frame(frame, Point{finite_sum(slash_x, shift), slash_y}, std::move(s));
  push_result(ctx, std::move(frame), styles, header);
  return {};
}

}  // namespace orvel::layout::math

// Radicals: the radicand under a root sign stretched to its height, the
// bar over it and the optional index in the sign's crook.
#include "orvel-layout/inline/emit.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/rule.h"
#include "orvel-layout/math/scaled_constants.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

// A frame without a baseline is taken as all ascent.
double ascent_of_frame(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }

// The sign's own styles decide when it is a component; the surrounding chain is only the fallback.
bool sign_is_display(const MathIrItem& sign, const StyleChain& styles) {
  const MathComponent* c = sign.as_component();
  return math_size_or_text(c ? c->styles : styles) == MathSize::Display;
}

// Points into the item itself, so a size written through it is seen by the next layout of the
// sign. Null unless the sign is a glyph that asks for vertical stretch.
StretchRequest* sign_request(MathIrItem& sign) {
  MathComponent* c = sign.as_component();
  if (!c || c->kind.kind() != MathIrKind::Kind::Glyph) return nullptr;
  StretchRequest& v = c->kind.glyph().v_stretch;
  return v.present() ? &v : nullptr;
}

// A glyph sign paints the bar as it paints itself; anything else with the
// text fill alone.
RulePaint bar_paint(const MathFragment& sign, const StyleChain& styles) {
  if (const GlyphFragment* g = sign.as_glyph()) return RulePaint{decoration_paint(g->fill), g->stroke};
  return RulePaint{decoration_paint(text_fill_in(styles)), std::nullopt};
}

}  // namespace

// The radicand comes first since its height sets the sign's target. The sign follows, then the
// index, and only when all three are measured is the frame built around the radicand's baseline.
SourceResult<void> layout_radical(RadicalItem& p, MathContext& ctx, const StyleChain& styles,
                                  const MathHeader& header) {
  LW_TRY(MathFragment radicand, ctx.layout_into_fragment(p.radicand, styles));
  Frame r = std::move(radicand).into_frame();
  const bool display = sign_is_display(p.sign, styles);

  // The sign's font and size decide the gap it must leave, so it is laid
  // out once just to learn them.
  if (StretchRequest* request = sign_request(p.sign); request && !request->reference_size) {
    LW_TRY(MathFragment look, ctx.layout_into_fragment(p.sign, styles));
    const ScaledConstants m0 = constants_of_fragment(ctx, look, styles, display);
    const double thickness0 = m0(&MathConstants::radical_rule_thickness);
    const double gap0 = m0.pick(&MathConstants::radical_vertical_gap,
                                &MathConstants::radical_display_style_vertical_gap);
    // The sign has to span radicand, gap and bar: 10 + 1 + 0.5 gives 11.5. A reference size that
    // is already set skips this step.
    request->reference_size = finite_sum(r.size.y, finite_sum(thickness0, gap0));
  }

  LW_TRY(MathFragment sign, ctx.layout_into_fragment(p.sign, styles));
  // Read again from the final sign, whose values place everything below.
  const ScaledConstants m = constants_of_fragment(ctx, sign, styles, display);
  const double thickness = m(&MathConstants::radical_rule_thickness);
  const double extra = m(&MathConstants::radical_extra_ascender);
  const double kern_before = m(&MathConstants::radical_kern_before_degree);
  const double kern_after = m(&MathConstants::radical_kern_after_degree);
  const double raise = finite_or_zero(m.ratio(&MathConstants::radical_degree_bottom_raise_percent));
  double gap = m.pick(&MathConstants::radical_vertical_gap,
                      &MathConstants::radical_display_style_vertical_gap);
  // The paint must be taken before the sign is consumed into its frame.
  const RulePaint paint = bar_paint(sign, styles);
  Frame sf = std::move(sign).into_frame();

  std::optional<Frame> index;
  if (p.index) {
    LW_TRY(MathFragment i, ctx.layout_into_fragment(*p.index, styles));
    index = std::move(i).into_frame();
  }

  // A sign taller than asked for shares its excess above and below the bar.
  gap = std::max(gap, finite_or_zero((sf.size.y - thickness - r.size.y + gap) / 2));
  // With sign 13, radicand 10, thickness 0.5 and gap 1, the gap has grown to 1.75. A radicand
  // ascent of 7 then gives 9.25 here and a descent of 3.75, which is 0.75 below the radicand.
  const double sqrt_ascent = finite_sum(ascent_of_frame(r), finite_sum(gap, thickness));
  const double descent = finite_or_zero(sf.size.y - sqrt_ascent);
  const double inner_ascent = finite_sum(sqrt_ascent, extra);

  double sqrt_offset = 0, shift_up = 0, ascent = inner_ascent;
  if (index) {
    const double i_ascent = ascent_of_frame(*index);
    const double i_descent = finite_or_zero(index->size.y - i_ascent);
    sqrt_offset = finite_sum(kern_before, finite_sum(index->size.x, kern_after));
    // The raise is a share of the sign's extent and fixes the index's bottom; adding its descent
    // turns that into its baseline. Raise 0.6, inner ascent 10, descent 4 and index descent 1 give
    // 3.6 + 1 = 4.6. An index ascent of 6 then lifts the total ascent to 10.6.
    shift_up = finite_sum(finite_product(raise, inner_ascent - descent), i_descent);
    ascent = std::max(inner_ascent, finite_sum(shift_up, i_ascent));
  }

  // A negative offset would put the sign left of the frame, so it is held at 0 and the index moves
  // right instead: kerns 3 and -9 around a width of 5 give -1, which puts the index at x 4.
  const double sqrt_x = std::max(sqrt_offset, 0.0);
  const double radicand_x = finite_sum(sqrt_x, sf.size.x);
  const double radicand_y = finite_or_zero(ascent - ascent_of_frame(r));
  const double width = finite_sum(radicand_x, r.size.x);
  const double height = finite_sum(ascent, descent);
  // The sign's top and the bar's top share this height, so the two join without a step.
  const double bar_top = finite_or_zero(radicand_y - gap - thickness);
  const double radicand_w = r.size.x;

  Frame frame = frame_new(Size{width, height});
  frame.baseline = ascent;
  if (index) {
    const double x = finite_or_zero(kern_before - std::min(sqrt_offset, 0.0));
    const double y = finite_or_zero(ascent - ascent_of_frame(*index) - shift_up);
    push_child_frame(frame, Point{x, y}, std::move(*index));
  }
  push_child_frame(frame, Point{sqrt_x, bar_top}, std::move(sf));
  // The bar starts at the sign's right edge and covers just the radicand's width; its position is
  // given by its centre line.
  push_rule(frame, Point{radicand_x, finite_sum(bar_top, thickness / 2)}, radicand_w, thickness,
            paint);
  push_child_frame(frame, Point{radicand_x, radicand_y}, std::move(r));
  ctx.push_fragment(
      MathFragment::frame(make_frame_fragment(std::move(frame), header.size, header.cls, styles)));
  return {};
}

}  // namespace orvel::layout::math

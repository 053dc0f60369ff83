// Scripts and limits: attachments at the four corners of a base, placed
// with the MATH shifts, gaps and corner kerns, and limits above and below
// it; and long runs of primes.
#include <algorithm>
#include <optional>

#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/kern.h"
#include "orvel-layout/math/scaled_constants.h"
#include "orvel-layout/math/shape.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

using C = MathConstants;

// The largest count of primes laid out; more fail.
constexpr uint64_t kMaxPrimes = 65535;

// What placement reads of an attachment; a missing one measures 0.
struct Measure {
  double w = 0, ascent = 0, descent = 0;
};

Measure measure(const std::optional<MathFragment>& f) {
  if (!f) return {};
  return Measure{f->width(), f->ascent(), f->descent()};
}

SourceResult<std::optional<MathFragment>> lay_out_optional(std::optional<MathIrItem>& item,
                                                           MathContext& ctx,
                                                           const StyleChain& styles) {
  // A missing item is no error: it gives an empty optional, and only a failed layout is passed on
  // as one.
  if (!item) return std::optional<MathFragment>();
  // The fragment goes from its result into the one returned: one move.
  SourceResult<MathFragment> f = ctx.layout_into_fragment(*item, styles);
  if (!f) return support::err(std::move(f).error());
  return SourceResult<std::optional<MathFragment>>(std::move(*f));
}

double kern_or_zero(const MathFragment& base, const std::optional<MathFragment>& script,
                    double shift, Corner corner) {
  return script ? math_kern(base, *script, shift, corner) : 0;
}

void push_at(Frame& frame, std::optional<MathFragment>& f, double x, double y) {
  // Moves the fragment out, so `f` must not be read afterwards. Sums are made finite here, which
  // lets callers pass plain arithmetic.
  if (f) push_fragment_frame(frame, Point{finite_or_zero(x), finite_or_zero(y)}, std::move(*f));
}

// The superscript and subscript of one side moved apart until they are at
// least the minimum gap apart: the superscript alone first, as far as it
// may rise beside a subscript, then both by half the rest.
void separate(const Measure& sup, const Measure& sub, const ScaledConstants& m, double& shift_up,
              double& shift_down) {
  // Both edges are heights above the baseline. Shifts 4 up and 2 down with a superscript descent
  // of 1 and a subscript ascent of 4 give edges 3 and 2, so a gap of 1.
  const double sup_bottom = finite_or_zero(shift_up - sup.descent);
  const double sub_top = finite_or_zero(sub.ascent - shift_down);
  const double gap = finite_or_zero(sup_bottom - sub_top);
  const double gap_min = m(&C::sub_superscript_gap_min);
  if (!(gap < gap_min)) return;
  const double increase = finite_or_zero(gap_min - gap);
  // Going on with that case, a minimum gap of 2 and a bottom limit of 3.5 let the superscript rise
  // 0.5 alone; the other 0.5 is split, giving shifts 4.75 and 2.25 and a gap of 2. The clamp keeps
  // a superscript that is already above the limit from being pulled down.
  const double sup_only = std::clamp(
      finite_or_zero(m(&C::superscript_bottom_max_with_subscript) - sup_bottom), 0.0, increase);
  const double rest = finite_or_zero((increase - sup_only) / 2);
  shift_up = finite_sum(shift_up, finite_sum(sup_only, rest));
  shift_down = finite_sum(shift_down, rest);
}

}  // namespace

// Lays out the limits, then the base, then the corners, and pushes all of them as one frame
// fragment. The order matters, since the base may stretch to its limits and the corners are placed
// from the base's metrics. A failed part returns before the combined fragment is pushed.
SourceResult<void> layout_scripts(ScriptsItem& p, MathContext& ctx, const StyleChain& styles,
                                  const MathHeader& header) {
  const MathComponent* base_component = p.base.as_component();
  // The base's own styles choose the constants, the cramped shift and the styles of the resulting
  // fragment; the attachments are laid out with `styles`.
  const StyleChain& chain = base_component ? base_component->styles : styles;

  LW_TRY(std::optional<MathFragment> t, lay_out_optional(p.t, ctx, styles));
  LW_TRY(std::optional<MathFragment> b, lay_out_optional(p.b, ctx, styles));
  const Measure tm = measure(t), bm = measure(b);

  // A stretchy base (an arrow under a long limit) grows to its limits.
  if (MathComponent* c = p.base.as_component(); c && c->kind.kind() == MathIrKind::Kind::Glyph) {
    // Has to be set before the base is laid out below. Limits 30 and 20 wide give a reference of
    // 30; a size that was requested already is kept.
    StretchRequest& h = c->kind.glyph().h_stretch;
    if (h.present() && !h.reference_size) h.reference_size = std::max(tm.w, bm.w);
  }
  LW_TRY(MathFragment base, ctx.layout_into_fragment(p.base, styles));
  LW_TRY(std::optional<MathFragment> tl, lay_out_optional(p.tl, ctx, styles));
  LW_TRY(std::optional<MathFragment> tr, lay_out_optional(p.tr, ctx, styles));
  LW_TRY(std::optional<MathFragment> bl, lay_out_optional(p.bl, ctx, styles));
  LW_TRY(std::optional<MathFragment> br, lay_out_optional(p.br, ctx, styles));
  const Measure tlm = measure(tl), trm = measure(tr), blm = measure(bl), brm = measure(br);

  // Taken after the layout of the base, because its fragment may carry a font and size of its own.
  const ScaledConstants m = constants_of_fragment(ctx, base, chain, false);
  const bool text_like = base.is_text_like();
  const FrameFragment* base_frame = base.as_frame();
  // A frame brings separate heights for the baseline drops; the outer ascent and descent still
  // decide the limits and the size of the result.
  const double drop_ascent = base_frame ? base_frame->base_ascent : base.ascent();
  const double drop_descent = base_frame ? base_frame->base_descent : base.descent();
  const double base_w = base.width(), base_ascent = base.ascent(), base_descent = base.descent();

  double shift_up = 0, shift_down = 0;
  // Both superscripts share one shift, the largest of several lower bounds. A normal shift of 4, a
  // base ascent of 12 with a drop limit of 3, and a descent of 2 over a minimum bottom of 1 ask
  // for 4, 9 and 3, so 9 wins. A text-like base leaves out the drop, so its height does not lift
  // the script.
  if (tl || tr) {
    const double bottom_min = m(&C::superscript_bottom_min);
    const double shift = math_cramped_in(chain) ? m(&C::superscript_shift_up_cramped)
                                                : m(&C::superscript_shift_up);
    const double drop =
        text_like ? 0 : finite_or_zero(drop_ascent - m(&C::superscript_baseline_drop_max));
    shift_up = std::max({0.0, shift, drop, finite_sum(bottom_min, tlm.descent),
                         finite_sum(bottom_min, trm.descent)});
  }
  // The mirror case, with shifts counted downwards. A subscript ascent of 5 under a top limit of 4
  // needs a shift of at least 1.
  if (bl || br) {
    const double top_max = m(&C::subscript_top_max);
    const double drop =
        text_like ? 0 : finite_sum(drop_descent, m(&C::subscript_baseline_drop_min));
    shift_down = std::max({0.0, m(&C::subscript_shift_down), drop,
                           finite_or_zero(blm.ascent - top_max),
                           finite_or_zero(brm.ascent - top_max)});
  }
  // The right side starts from the shifts the left side left behind. As `separate` can only
  // enlarge them, the gap won on the left is not lost again, and both sides keep common baselines.
  if (tl && bl) separate(tlm, blm, m, shift_up, shift_down);
  if (tr && br) separate(trm, brm, m, shift_up, shift_down);

  // Distance from the base's baseline to that of the limit. With base ascent 8, minimum rise 2,
  // minimum gap 1 and a limit descent of 3 it is 8 + max(2, 4) = 12.
  const double t_shift =
      t ? finite_sum(base_ascent, std::max(m(&C::upper_limit_baseline_rise_min),
                                           finite_sum(m(&C::upper_limit_gap_min), tm.descent)))
        : 0;
  const double b_shift =
      b ? finite_sum(base_descent, std::max(m(&C::lower_limit_baseline_drop_min),
                                            finite_sum(m(&C::lower_limit_gap_min), bm.ascent)))
        : 0;
  const double ascent =
      std::max({base_ascent, finite_sum(shift_up, trm.ascent), finite_sum(shift_up, tlm.ascent),
                finite_sum(t_shift, tm.ascent)});
  const double descent =
      std::max({base_descent, finite_sum(shift_down, brm.descent),
                finite_sum(shift_down, blm.descent), finite_sum(b_shift, bm.descent)});

  // An upper limit leans right by half the italic correction, a lower one
  // left: they follow the slant of an integral.
  const double ic = base.italics_correction();
  const double delta = finite_or_zero(ic / 2);
  // How far a limit reaches past the base on either side. A limit 20 wide over a base of 10 with
  // italic correction 2 reaches 4 left and 6 right; below the base these swap. A limit narrower
  // than the base gives negative values.
  double t_left = 0, t_right = 0, b_left = 0, b_right = 0;
  if (t) {
    const double half = finite_or_zero((tm.w - base_w) / 2);
    t_left = finite_or_zero(half - delta);
    t_right = finite_sum(half, delta);
  }
  if (b) {
    const double half = finite_or_zero((bm.w - base_w) / 2);
    b_left = finite_sum(half, delta);
    b_right = finite_or_zero(half - delta);
  }

  // Kerns depend on the shifts, so they are taken once those are final and while `base` is still
  // whole.
  const double sas = m(&C::space_after_script);
  const double tl_kern = kern_or_zero(base, tl, shift_up, Corner::TopLeft);
  const double bl_kern = kern_or_zero(base, bl, shift_down, Corner::BottomLeft);
  const double tr_kern = kern_or_zero(base, tr, shift_up, Corner::TopRight);
  // The lower right script also moves left by the full italic correction, while the upper right
  // one stays out by the slant.
  const double br_kern =
      br ? finite_or_zero(math_kern(base, *br, shift_down, Corner::BottomRight) - ic) : 0;
  const double tl_w = tl ? finite_sum(sas, finite_sum(tlm.w, tl_kern)) : 0;
  const double bl_w = bl ? finite_sum(sas, finite_sum(blm.w, bl_kern)) : 0;
  const double tr_w = tr ? finite_sum(trm.w, finite_sum(sas, tr_kern)) : 0;
  const double br_w = br ? finite_sum(brm.w, finite_sum(sas, br_kern)) : 0;

  // The room beside the base goes to whatever reaches furthest. A missing corner counts as 0, so a
  // side without both its scripts cannot end up with negative room.
  const double pre = std::max({t_left, b_left, tl_w, bl_w});
  const double post = std::max({t_right, b_right, tr_w, br_w});
  const double width = finite_sum(pre, finite_sum(base_w, post));
  const double height = finite_sum(ascent, descent);

  Frame frame = frame_new(Size{width, height});
  frame.baseline = ascent;
  const double right = finite_sum(pre, base_w);
  // This moves the base away, so all its measures have to be taken above.
  push_fragment_frame(frame, Point{pre, finite_or_zero(ascent - base_ascent)}, std::move(base));
  // `tl_w` includes the outer space, the script and the kern, so the script ends a kern's width
  // before the base: with `pre` 10, width 4, kern 1 and space 1 it runs from 5 to 9. In y, which
  // grows downwards, the shared baseline lies at `ascent`.
  push_at(frame, tl, pre - tl_w + sas, ascent - shift_up - tlm.ascent);
  push_at(frame, bl, pre - bl_w + sas, ascent + shift_down - blm.ascent);
  push_at(frame, tr, right + tr_kern, ascent - shift_up - trm.ascent);
  push_at(frame, br, right + br_kern, ascent + shift_down - brm.ascent);
  // Taking the left overhang from `pre` puts a narrow limit inside the base's width, since its
  // overhang is negative.
  push_at(frame, t, pre - t_left, ascent - t_shift - tm.ascent);
  push_at(frame, b, pre - b_left, ascent + b_shift - bm.ascent);
  ctx.push_fragment(
      MathFragment::frame(make_frame_fragment(std::move(frame), header.size, header.cls, chain)));
  return {};
}

SourceResult<void> layout_primes(PrimesItem& p, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  // One frame per prime: a count written as a huge number would allocate
  // without bound. Written primes stay far below the limit.
  if (p.count > kMaxPrimes) return support::err(error_at(header.span, Str("too many primes")));
  std::optional<GlyphFragment> g = shape_math_char(ctx.engine, styles, U'\u2032', header.span);
  // When the font has no glyph for the prime, nothing is pushed and the call still succeeds.
  if (!g || g->glyphs.empty() || g->glyphs.front().id == 0) return {};
  const Frame prime = glyph_into_frame(*g);
  const double w = prime.size.x;
  // Three primes of width 6 start at 0, 3 and 6 and end at 12, which is (3 + 1) * 6 / 2.
  const auto count = static_cast<double>(p.count);
  // Each prime overlaps the previous one by half its width.
  Frame frame = frame_new(Size{finite_or_zero((count + 1) * w / 2), prime.size.y});
  // A prime frame without a baseline is taken to stand on its bottom edge.
  frame.baseline = prime.baseline ? *prime.baseline : prime.size.y;
  for (uint64_t i = 0; i < p.count; ++i)
    push_child_frame(frame, Point{finite_or_zero(static_cast<double>(i) * w / 2), 0}, prime);
  FrameFragment f = make_frame_fragment(std::move(frame), header.size, header.cls, styles);
  // `layout_scripts` asks its base for this trait: a text-like base is spared the drops that tie
  // the shifts to its height.
  f.text_like = true;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
  return {};
}

}  // namespace orvel::layout::math

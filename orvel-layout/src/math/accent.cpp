// Accents: an accent glyph above or below its base, stretched to the base
// when it asks to be, flattened over tall bases; and the brace-like marks
// above and below content, whose frame grows to hold them.
#include <algorithm>

#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/scaled_constants.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

// Lays out the base first, since its size and ascent decide how the accent glyph is shaped, then
// the accent, and places both in a new frame. The fragment pushed at the end keeps the base's
// attachment points, italics correction and inner ascent and descent, so the accented base still
// presents itself to its surroundings like the bare one.
SourceResult<void> layout_accent(AccentItem& p, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  LW_TRY(MathFragment base, ctx.layout_into_fragment(p.base, styles));
  const MathComponent* base_component = p.base.as_component();
  const ScaledConstants m = constants_of_fragment(
      ctx, base, base_component ? base_component->styles : styles, false);
  const AccentAttach attach = base.accent_attach();
  const double base_w = base.width(), base_h = base.height(), base_ascent = base.ascent();

  // These settings must be on the glyph item before it is laid out below. Flattening applies only
  // to accents on top, and a reference size already in the stretch request is kept.
  if (MathComponent* c = p.accent.as_component(); c && c->kind.kind() == MathIrKind::Kind::Glyph) {
    GlyphItem& glyph = c->kind.glyph();
    if (!p.bottom && base_ascent > m(&MathConstants::flattened_accent_base_height))
      glyph.flac = true;
    if (StretchRequest& h = glyph.h_stretch; h.present()) {
      if (!h.reference_size) h.reference_size = base_w;
      if (!h.reference_font_size) h.reference_font_size = m.scale();
    }
  }

  LW_TRY(MathFragment accent, ctx.layout_into_fragment(p.accent, styles));
  const double a = accent.accent_attach().top;
  Frame af = std::move(accent).into_frame();
  const double a_w = af.size.x, a_h = af.size.y;
  const double a_ascent = af.baseline ? *af.baseline : a_h;
  const double a_descent = finite_or_zero(a_h - a_ascent);
  const double c = p.bottom ? attach.bottom : attach.top;

  // The accent is shifted so that its attachment point falls on the base's. Without extend_frame
  // the width stays that of the base, and a wider accent sticks out at the sides.
  double width = base_w, base_x = 0, accent_x = finite_or_zero(c - a);
  // Here the frame grows to hold the overhang. With the accent's point at 5 and the base's at 3,
  // left is 2, so the base moves to x 2 and the accent stays at 0. With a negative left the accent
  // moves right instead.
  if (p.extend_frame) {
    const double left = finite_or_zero(a - c);
    const double right = finite_or_zero((a_w - a) - (base_w - c));
    width = finite_sum(std::max(left, 0.0), finite_sum(base_w, std::max(right, 0.0)));
    base_x = left > 0 ? left : 0;
    accent_x = left > 0 ? 0 : -left;
  }

  double base_y = 0, accent_y = 0, height = 0;
  if (!p.bottom) {
    // The accent keeps its designed height over bases up to the accent
    // base height and rises with taller ones.
    const double gap = finite_or_zero(
        -a_descent - std::min(base_ascent, m(&MathConstants::accent_base_height)));
    // For an accent with ascent 7 and height 3, the descent is -4. Over a base with ascent 5 and
    // an accent base height of 4.5, the gap is 4 - 4.5 = -0.5 and the base starts at 2.5. Its
    // baseline lies at 7.5, so the accent is raised by 0.5.
    base_y = finite_sum(a_h, gap);
    height = finite_sum(base_y, base_h);
  } else {
    // Below the base, the accent's own baseline is put on the base's bottom edge, and only its
    // descent adds to the height.
    accent_y = finite_or_zero(base_h - a_ascent);
    height = finite_sum(base_h, a_descent);
  }

  // Read before the base is moved into the frame. A base that is itself a frame passes on the
  // ascent and descent it kept, so stacked accents still report those of the innermost base.
  const FrameFragment* base_frame = base.as_frame();
  const double kept_ascent = base_frame ? base_frame->base_ascent : base_ascent;
  const double kept_descent = base_frame ? base_frame->base_descent : base.descent();
  const double ic = base.italics_correction();
  const bool text_like = !p.extend_frame && base.is_text_like();

  Frame frame = frame_new(Size{width, height});
  frame.baseline = finite_sum(base_y, base_ascent);
  push_fragment_frame(frame, Point{base_x, base_y}, std::move(base));
  push_child_frame(frame, Point{accent_x, accent_y}, std::move(af));
  FrameFragment f = make_frame_fragment(std::move(frame), header.size, header.cls, styles);
  f.base_ascent = kept_ascent;
  f.base_descent = kept_descent;
  f.italics_correction = ic;
  f.accent_attach = attach;
  f.text_like = text_like;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
  return {};
}

}  // namespace orvel::layout::math

/*
 * Wraps finished frames as math fragments, giving them the metrics that the layout around them
 * reads. Inline boxes and other non-math content are laid out with the general layout code, passed
 * through make_frame_fragment and pushed onto the context's list. The file also measures how far a
 * fragment reaches for the sake of delimiters.
 */
#include "orvel-layout/math/content.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/flow/region.h"
#include "orvel-layout/inline/box.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/math_constants.h"

namespace orvel::layout::math {

using namespace library;

namespace {

// The font gives the axis height in ems; the result is in the units of the size passed in.
double axis_height(const FontInstance& font, double size) {
  return finite_or_zero(font_math_constants(font.font()).axis_height * size);
}

}  // namespace

// Link and hide state is applied before the metrics are read, and the frame is moved in last
// because they are read from it. A frame 20 wide and 12 high with baseline 9 gets ascent 9,
// descent 3 and attachment points at 10. Without a baseline the ascent is the whole height.
// Callers with better values overwrite them afterwards.
FrameFragment make_frame_fragment(Frame frame, MathSize size, std::optional<MathClass> cls,
                                  const StyleChain& styles) {
  apply_link_and_hide(frame, link_and_hide_state_in(styles), std::nullopt);
  FrameFragment f;
  f.font_size = resolve_font_size(styles);
  f.math_size = size;
  f.cls = cls.value_or(MathClass::Normal);
  f.base_ascent = frame.baseline ? *frame.baseline : frame.size.y;
  f.base_descent = frame.size.y - f.base_ascent;
  f.accent_attach = AccentAttach{frame.size.x / 2, frame.size.x / 2};
  f.frame = std::move(frame);
  return f;
}

SourceResult<void> lay_out_math_box(MathContext& ctx, const Value& box, const Locator& locator,
                                    const StyleChain& styles, MathSize size,
                                    std::optional<MathClass> cls) {
  LW_TRY(Frame frame, lay_out_inline_box(box, ctx.engine, locator, styles, ctx.region));
  ctx.push_fragment(MathFragment::frame(make_frame_fragment(std::move(frame), size, cls, styles)));
  return {};
}

SourceResult<void> lay_out_math_content(MathContext& ctx, const ContentValue& content,
                                        const Locator& locator, const StyleChain& styles,
                                        MathSize size, std::optional<MathClass> cls) {
  LW_TRY(Frame frame, lay_out_single_frame(ctx.engine, content, locator, styles,
                                           LayoutRegion{ctx.region, {}}));
  // Content without a baseline is centred on the math axis. At height 20 and axis 2.5 the baseline
  // is 12.5, which puts the middle 2.5 above it. With no current font the axis counts as 0.
  if (!frame.baseline) {
    const double axis =
        ctx.current_font() ? axis_height(*ctx.current_font(), resolve_font_size(styles)) : 0;
    frame.baseline = frame.size.y / 2 + axis;
  }
  ctx.push_fragment(MathFragment::frame(make_frame_fragment(std::move(frame), size, cls, styles)));
  return {};
}

void warn_mathml_ignored(EngineContext& engine, SpanBits span) {
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = Str("MathML element was ignored during paged export");
  sink_warn_tracked(engine, std::move(d));
}

double delimiter_extent(bool around_axis, const MathContext& ctx, const StyleChain& styles,
                        const MathFragment& fragment) {
  const GlyphFragment* glyph = fragment.as_glyph();
  const FrameFragment* frame = fragment.as_frame();
  // Away from the axis only glyphs and frames have a height that counts; spacing and tags give 0.
  if (!around_axis) return glyph || frame ? fragment.height() : 0;
  // A glyph is measured against the axis of the font it was set in, which may differ from the
  // current one.
  const FontInstance* font = glyph ? glyph->font.get() : ctx.current_font().get();
  const double size = glyph ? glyph->font_size : frame ? frame->font_size : resolve_font_size(styles);
  const double axis = font ? axis_height(*font, size) : 0;
  // Spacing and tags reach nowhere: their ascent and descent are 0.
  const double ascent = fragment.ascent(), descent = fragment.descent();
  // The larger reach from the axis is doubled, so a delimiter centred on the axis covers both
  // sides. With ascent 8, descent 2 and axis 2.5 the reaches are 5.5 and 4.5, which gives 11.
  const double extent = 2 * std::max(ascent - axis, descent + axis);
  return std::isnan(extent) ? 0 : extent;
}

}  // namespace orvel::layout::math

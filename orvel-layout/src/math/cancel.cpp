// Cancel marks: one or two strokes across the laid-out body, which keeps
// its size, italic correction, attachments and text-likeness.
#include "orvel-layout/math/cancel_line.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-library/math/ir/cancel_settings.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

// The strokes are added to the body's own frame, so its size and baseline stay as they were even
// where a stroke reaches beyond the edges.
SourceResult<void> layout_cancel(CancelItem& p, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  LW_TRY(MathFragment body, ctx.layout_into_fragment(p.body, styles));
  const bool measured = body.kind() == MathFragment::Kind::Glyph ||
                        body.kind() == MathFragment::Kind::Frame;
  // Taken before the body is moved into its frame, and written back after make_frame_fragment,
  // which would otherwise leave its own values: attachment points at half the width and no italics
  // correction from the body.
  const double ic = body.italics_correction();
  const AccentAttach attach = body.accent_attach();
  // Spacing and tags don't count as text-like here, whatever they hold.
  const bool text_like = measured && body.is_text_like();
  Frame frame = std::move(body).into_frame();
  const Size size = frame.size;
  const Point centre{size.x / 2, size.y / 2};

  const CancelSettings& s = *p.settings;
  // Passes on just the absolute part and the ratio, with a zero em part, which fits
  // draw_cancel_line: it reads those two and nothing else.
  const Rel length{Length{s.length.abs, 0}, Ratio{s.length.ratio}};
  LW_TRY(Frame first, draw_cancel_line(ctx.engine, length, s.stroke, s.inverted, s.angle, size,
                                       styles, header.span));
  // The stroke is drawn around the origin of its own frame, so placing that origin at the body's
  // centre centres the stroke.
  push_child_frame(frame, centre, std::move(first));
  if (s.cross) {
    // The mirror image of the first stroke.
    LW_TRY(Frame second, draw_cancel_line(ctx.engine, length, s.stroke, true, s.angle, size,
                                          styles, header.span));
    push_child_frame(frame, centre, std::move(second));
  }

  FrameFragment f = make_frame_fragment(std::move(frame), header.size, header.cls, styles);
  f.italics_correction = ic;
  f.accent_attach = attach;
  f.text_like = text_like;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
  return {};
}

}  // namespace orvel::layout::math

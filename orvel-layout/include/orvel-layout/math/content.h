// Frames in math: a laid-out frame made a fragment with math metrics, the
// two item kinds that embed other content (a box, and content laid out as
// one frame), the warning for MathML elements in paged export, and the
// extent of a fragment around the math axis that delimiters are sized to.
//
//   FrameFragment f = make_frame_fragment(std::move(frame), size, cls, styles);
//   LW_TRY_VOID(lay_out_math_content(ctx, content, locator, styles, size, cls));
//
// Contract: a frame fragment has no italics correction and its accent
// attachments at mid-width; its frame carries the chain's link and hide
// state. Layout errors of boxes and content are returned unchanged and push
// nothing.
#pragma once

#include <optional>

#include "orvel-layout/math/context.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/locator.h"

namespace orvel::layout::math {

// The class defaults to normal.
FrameFragment make_frame_fragment(library::Frame frame, MathSize size,
                                  std::optional<MathClass> cls,
                                  const library::StyleChain& styles);

// The box laid out inline in the context's region, keeping its baseline.
library::SourceResult<void> lay_out_math_box(MathContext& ctx, const library::Value& box,
                                             const library::Locator& locator,
                                             const library::StyleChain& styles, MathSize size,
                                             std::optional<MathClass> cls);

// The content laid out as one frame in the context's region; a frame
// without a baseline is centred on the current math font's axis.
library::SourceResult<void> lay_out_math_content(MathContext& ctx,
                                                 const library::ContentValue& content,
                                                 const library::Locator& locator,
                                                 const library::StyleChain& styles,
                                                 MathSize size, std::optional<MathClass> cls);

// "MathML element was ignored during paged export" at the span.
void warn_mathml_ignored(library::EngineContext& engine, library::SpanBits span);

// With `around_axis`, twice the larger reach of the fragment above and
// below the math axis; without, a glyph's or frame's height (0 for the
// other kinds).
double delimiter_extent(bool around_axis, const MathContext& ctx,
                        const library::StyleChain& styles, const MathFragment& fragment);

}  // namespace orvel::layout::math

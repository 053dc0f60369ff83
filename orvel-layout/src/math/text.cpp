/*
 * Lays out numbers and text inside math, each as one frame pushed to the math context and marked
 * as text-like. Numbers are shaped character by character with the math shaper, while text goes
 * through paragraph layout with unlimited space. Both take their size, class and span from the
 * item's header.
 */
#include "orvel-layout/math/text.h"

#include <unicode/utf8.h>

#include <limits>

#include "flow/flow.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/run.h"
#include "orvel-layout/math/shape.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/realization.h"
#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;
using library::math::TextItem;

void layout_number(const NumberItem& payload, MathContext& ctx, const StyleChain& styles,
                   const MathHeader& header) {
  MathRun glyphs;
  const std::string_view text = payload.text.view();
  // The byte count is an upper limit for the characters, as UTF-8 uses at least one byte for each.
  glyphs.reserve(text.size());
  for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    // U8_NEXT moves i forward even on ill-formed bytes and reports them as a negative value, so
    // they are skipped and the loop still ends.
    if (c < 0) continue;
    // A digit the font cannot draw is left out.
    if (std::optional<GlyphFragment> g =
            shape_math_char(ctx.engine, styles, static_cast<char32_t>(c), header.span))
      glyphs.push_back(MathFragment::glyph(std::move(*g)));
  }
  FrameFragment f =
      make_frame_fragment(run_line_frame(std::move(glyphs)), header.size, header.cls, styles);
  f.text_like = true;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
}

SourceResult<void> layout_text(const TextItem& payload, MathContext& ctx, const StyleChain& styles,
                               const MathHeader& header) {
  Value text = text_element_content(payload.text);
  text.set_span(header.span);
  // The pair only points at the local text value, which must therefore outlive the layout call.
  const ContentStylePair pair{&text, styles};
  SplitLocator split(payload.locator);
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  LW_TRY(std::vector<Frame> lines,
         lay_out_paragraph_pairs(ctx.engine, std::span(&pair, 1), split, styles,
                                 Size{kUnbounded, kUnbounded}, false));
  // Unlimited width gives no reason to wrap, and the code below takes just the first frame.
  support::expect(lines.size() == 1, "exactly one frame");
  FrameFragment f = make_frame_fragment(std::move(lines[0]), header.size, header.cls, styles);
  f.text_like = true;
  ctx.push_fragment(MathFragment::frame(std::move(f)));
  return {};
}

}  // namespace orvel::layout::math

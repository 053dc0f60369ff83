// Placeholders for the construct layouts not written yet: each pushes one
// empty frame fragment with the component's size and class, so equations
// holding them still lay out. A construct's own file replaces its entry
// here.
#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

// Pushes exactly one fragment, so layout_into_fragment can take it straight off the list without
// wrapping a run. The styles still matter for an empty frame: they give the fragment its font size
// and its link and hide state.
SourceResult<void> empty_fragment(MathContext& ctx, const StyleChain& styles,
                                  const MathHeader& header) {
  ctx.push_fragment(MathFragment::frame(make_frame_fragment(Frame(), header.size, header.cls, styles)));
  return {};
}

}  // namespace

// The item is unnamed because nothing of it is read. What it holds is not laid out, so it adds no
// fragments and can't fail.
SourceResult<void> layout_radical(RadicalItem&, MathContext& ctx, const StyleChain& styles,
                                  const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
// The signature matches the call in the component dispatch, which passes the item, the context,
// the component's styles and its header.
SourceResult<void> layout_fenced(FencedItem&, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_fraction(FractionItem&, MathContext& ctx, const StyleChain& styles,
                                   const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_skewed_fraction(SkewedFractionItem&, MathContext& ctx,
                                          const StyleChain& styles, const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_table(TableItem&, MathContext& ctx, const StyleChain& styles,
                                const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
// Size and class come from the header, so the spacing around the component is still chosen as for
// real scripts.
SourceResult<void> layout_scripts(ScriptsItem&, MathContext& ctx, const StyleChain& styles,
                                  const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_accent(AccentItem&, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_cancel(CancelItem&, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
// Spacing before and after the component is pushed by MathContext::layout_item, not here, and so
// it appears around the empty frame too.
SourceResult<void> layout_line(LineItem&, MathContext& ctx, const StyleChain& styles,
                               const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}
SourceResult<void> layout_primes(PrimesItem&, MathContext& ctx, const StyleChain& styles,
                                 const MathHeader& header) {
  return empty_fragment(ctx, styles, header);
}

}  // namespace orvel::layout::math

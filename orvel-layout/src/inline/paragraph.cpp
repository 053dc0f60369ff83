#include "orvel-layout/inline/paragraph.h"

#include "orvel-library/foundations/diag.h"

namespace orvel::layout {

using namespace library;

SourceResult<std::vector<Frame>> lay_out_paragraph(EngineContext&, std::span<const InlineChild>,
                                                   const Locator&, const StyleChain&, Size, bool,
                                                   ParagraphPosition, const ParagraphSettings&) {
  return support::err(error_at(kDetachedSpan, Str("paragraph layout is not available yet")));
}

SourceResult<std::vector<Frame>> lay_out_paragraph_run(EngineContext& engine,
                                                       std::span<const InlineChild> children,
                                                       const Locator& locator,
                                                       const StyleChain& styles, Size region,
                                                       bool expand) {
  return lay_out_paragraph(engine, children, locator, styles, region, expand,
                           ParagraphPosition::None, ParagraphSettings{});
}

}  // namespace orvel::layout

// Page marginals: what goes into a run's header, footer, background and
// foreground (an explicit setting, the page number, or nothing), the page
// supplement, and laying each marginal out per page into a frame of the
// size the page geometry gives it.
#pragma once

#include <optional>

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/sides.h"

namespace orvel::layout {

// Decided once per run from its page-wide styles.
struct RunMarginals {
  std::optional<library::Value> header, footer, background, foreground;
  library::Value supplement;  // content
  double header_ascent = 0;   // resolved against the top margin
  double footer_descent = 0;  // resolved against the bottom margin
};

RunMarginals prepare_marginals(const library::StyleChain& styles,
                               const library::Sides<double>& margin);

// Nothing for no content; otherwise the content, aligned by `align` as its
// outermost style, laid out into one frame of exactly `width` × `height`.
// The locator is the run's next for the content's own span, so the same
// header on successive pages gets distinct locations.
library::SourceResult<std::optional<library::Frame>> lay_out_marginal(
    library::EngineContext& engine, library::SplitLocator& split,
    const library::StyleChain& styles, const std::optional<library::Value>& content,
    library::Size area, library::Alignment align);

struct PageMarginalFrames {
  std::optional<library::Frame> header, footer, background, foreground;
};

// The four marginals of one page around a body of `body` size, in the order
// header, footer, background, foreground; the first error ends it.
library::SourceResult<PageMarginalFrames> lay_out_page_marginals(
    library::EngineContext& engine, library::SplitLocator& split,
    const library::StyleChain& styles, const RunMarginals& marginals, library::Size body,
    const library::Sides<double>& margin, const library::Sides<double>& bleed);

}  // namespace orvel::layout

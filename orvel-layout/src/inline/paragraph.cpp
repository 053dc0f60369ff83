// The paragraph entry: configuration, collection, preparation, lines and
// their commit.
#include "orvel-layout/inline/paragraph.h"

#include <cmath>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/commit.h"
#include "orvel-layout/inline/line.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout {

using namespace library;

namespace {

double fr_of(const InlineLine& line) {
  double fr = 0;
  for (const LineItem& li : line.items)
    if (const FrSpacingItem* item = li.item().as_fr_spacing()) fr += item->fr;
  return fr;
}

SourceResult<std::vector<Frame>> finalize_paragraph(EngineContext& engine,
                                                    const Preparation& prep, Size region,
                                                    bool expand, SplitLocator& split) {
  const ParagraphConfig& config = *prep.config;
  double available = region.x - config.hanging_indent;
  if (std::isnan(available)) available = 0;
  std::vector<InlineLine> lines = break_into_lines(engine, prep, available);
  double width;
  bool fr = false;
  double widest = 0;
  for (const InlineLine& l : lines) {
    fr = fr || fr_of(l) != 0;
    support::expect(!std::isnan(l.width), "float is NaN");
    widest = std::max(widest, l.width);
  }
  if (std::isfinite(region.x) && (expand || fr))
    width = region.x;
  else
    width = std::min(region.x, config.hanging_indent + widest);

  std::vector<Frame> frames;
  frames.reserve(4);
  for (const InlineLine& l : lines) {
    LW_TRY(auto frame, commit_line(engine, prep, l, width, region.y, split));
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace

SourceResult<std::vector<Frame>> lay_out_paragraph(
    EngineContext& engine, std::span<const library::ContentStylePair> children,
    const Locator& locator, const StyleChain& styles, Size region, bool expand,
    ParagraphPosition position, const ParagraphSettings& settings) {
  ParagraphConfig config = configure_paragraph(children, styles, position, settings);
  SplitLocator split(locator);
  LW_TRY(auto collection, collect_inline_items(children, engine, split, config, region));
  Preparation prep = prepare_paragraph_text(engine, config, std::move(collection.text),
                                            collection.segments, std::move(collection.spans));
  return finalize_paragraph(engine, prep, region, expand, split);
}

}  // namespace orvel::layout

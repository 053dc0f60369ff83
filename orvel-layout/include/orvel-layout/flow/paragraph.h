// Paragraphs inside a flow: one paragraph element laid out into its lines
// (memoized), and the seam through which the flow reaches inline layout.
//
// Contract: the flow never lays lines out itself; it calls the installed
// paragraph layouter, which is inline layout's `lay_out_paragraph` unless a
// caller installed another (tests install stand-ins). The layouter in force
// is part of every memo key, so results of different layouters never mix.
#pragma once

#include <span>
#include <vector>

#include "orvel-layout/flow/region.h"
#include "orvel-layout/inline/paragraph.h"

namespace orvel::layout {

using ParagraphLayouter = SourceResult<std::vector<Frame>> (*)(
    EngineContext& engine, std::span<const library::ContentStylePair> children,
    const Locator& locator, const StyleChain& styles, library::Size region, bool expand,
    ParagraphPosition position, const ParagraphSettings& settings);

// Installs `layouter` (null: inline layout's own) and returns the one it
// replaces. Not for use while a layout runs.
ParagraphLayouter set_paragraph_layouter(ParagraphLayouter layouter);
ParagraphLayouter paragraph_layouter();

// The `par` element `paragraph` under `styles` into its line frames, top to
// bottom, in a region of `base` (the column width and the regions' full
// height). Memoized like region layout.
SourceResult<std::vector<Frame>> lay_out_flow_paragraph(EngineContext& engine,
                                                        const library::Value& paragraph,
                                                        const Locator& locator, StyleChain styles,
                                                        library::Size base, bool expand,
                                                        ParagraphPosition situation);

}  // namespace orvel::layout

// Layout routines the rules store in blocks before the layouts themselves
// exist: each fails with "<element> layout is not available yet" at the
// element; and the two equation layouts, which hand the equation to the math
// layout.
#pragma once

#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/frame.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-library/layout/inline.h"

namespace orvel::layout::rules {

using library::ContentValue;
using library::EngineContext;
using library::Frame;
using library::SourceResult;
using library::StyleChain;

SourceResult<Frame> unavailable_single_layout(const ContentValue& elem, EngineContext& engine,
                                              const library::Locator& locator, StyleChain styles,
                                              const library::LayoutRegion& region);
SourceResult<std::vector<Frame>> unavailable_multi_layout(const ContentValue& elem,
                                                          EngineContext& engine,
                                                          const library::Locator& locator,
                                                          StyleChain styles,
                                                          const library::Regions& regions);

SourceResult<std::vector<Frame>> lay_out_equation_block(const ContentValue& elem,
                                                        EngineContext& engine,
                                                        const library::Locator& locator,
                                                        StyleChain styles,
                                                        const library::Regions& regions);
SourceResult<library::InlineItems> lay_out_equation_inline(const library::Value& elem,
                                                           EngineContext& engine,
                                                           library::InlineLayoutContext& context);

}  // namespace orvel::layout::rules

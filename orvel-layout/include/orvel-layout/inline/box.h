// Inline boxes: a `box` element laid out as one frame that sits in a line of
// text, with its size, inset, background, border, clip, label and baseline;
// and the same frame readied for a line with the link, hide and text-shift
// settings of its styles.
//
//   SourceResult<Frame> f = lay_out_box_in_line(box, engine, locator, styles, region);
//
// Contract: the body goes through the flow's single-frame layout under the
// box's locator; its errors are returned unchanged and no frame is made.
// Inset ratios adding up to 100% or more on an axis fail with "inset ratios
// must add up to less than 100%" at the box's span before the body is laid
// out. A box in a link is laid out without the link (its content does not
// repeat it) and gets one link item over its whole frame.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"

namespace orvel::layout {

library::SourceResult<library::Frame> lay_out_inline_box(const library::Value& box,
                                                         library::EngineContext& engine,
                                                         const library::Locator& locator,
                                                         const library::StyleChain& styles,
                                                         library::Size region);

library::SourceResult<library::Frame> lay_out_box_in_line(const library::Value& box,
                                                          library::EngineContext& engine,
                                                          const library::Locator& locator,
                                                          const library::StyleChain& styles,
                                                          library::Size region);

}  // namespace orvel::layout

// One line of a cancel mark: a straight stroke through the middle of the
// cancelled body, along its rising diagonal unless an angle (clockwise from
// the vertical) or a function of the default angle says otherwise.
//
//   SourceResult<Frame> line = draw_cancel_line(engine, length, stroke, false,
//                                               angle, body_size, styles, span);
//
// Contract: the frame has the body's size and the line's midpoint at its
// origin (the caller places it at the body's centre). The length is the
// absolute part plus the ratio of the body's diagonal. An angle that is not
// finite counts as 0 (vertical). A function's errors, or a result that is
// not an angle, are returned. The body size must be finite.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/math/cancel.h"

namespace orvel::layout::math {

library::SourceResult<library::Frame> draw_cancel_line(
    library::EngineContext& engine, library::Rel length, const library::FixedStroke& stroke,
    bool invert, const library::Smart<library::math::CancelRotation>& angle,
    library::Size body, const library::StyleChain& styles, library::SpanBits span);

}  // namespace orvel::layout::math

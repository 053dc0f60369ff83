// Rules and bars of math constructs (fraction rules, radical bars, under-
// and overlines, augmentation lines) as shapes in a frame.
//
//   push_rule(frame, Point{x, centre_y}, length, thickness, rule_paint_of(styles));
//
// Contract: pure frame building, nothing fails. Without a stroke a rule is
// a line of the given thickness along its centre line, painted with the
// paint (butt caps, miter joins, limit 4, no dash); with one it is a
// rectangle over exactly the line's band, filled with the paint and
// outlined with the stroke. Non-finite lengths read 0.
#pragma once

#include <optional>

#include "orvel-library/layout/frame.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {
class StyleChain;
}

namespace orvel::layout::math {

struct RulePaint {
  library::Paint fill = library::Paint::black();
  std::optional<library::FixedStroke> stroke;
};

// The text fill as a decoration paint and the resolved text stroke, if any.
RulePaint rule_paint_of(const library::StyleChain& styles);

// A horizontal rule whose centre line starts at `start` and runs `length`
// to the right.
void push_rule(library::Frame& frame, library::Point start, double length, double thickness,
               const RulePaint& paint);

// A straight line from `from` to `to` drawn with the stroke, no fill.
void push_line(library::Frame& frame, library::Point from, library::Point to,
               const library::FixedStroke& stroke);

}  // namespace orvel::layout::math

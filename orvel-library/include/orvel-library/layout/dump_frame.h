// A frame as text, for the tool and for golden files: one item per line
// with its position, groups indented beneath their line, lengths in points
// with at most two decimals. A text item shows its text, family, size and
// width (the sum of its glyph advances).
//
//   frame 200 × 100
//     at 10, 20: group
//       frame 50 × 11
//         at 0, 0: shape rect 50 × 11
//     at 0, 40: text "Hello" Liberation Serif 11pt w=25.67
//     at 0, 100: tag end
#pragma once

#include <string>

#include "orvel-library/layout/frame.h"

namespace orvel::library {

// A length in points, rounded to two decimals, without trailing zeros.
std::string dump_pt(double units);
std::string dump_frame(const Frame& frame, int indent = 0);

}  // namespace orvel::library

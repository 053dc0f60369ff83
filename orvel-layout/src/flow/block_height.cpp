/*
 * Splits a block's height over the regions it crosses, each piece as tall as its region allows.
 * What no region could take goes onto the last piece, so the pieces add up to the height within a
 * small tolerance.
 */
#include "orvel-layout/flow/block_height.h"

#include <algorithm>

#include "orvel-library/layout/geometry.h"

namespace orvel::layout {

using library::nan_to_zero;

BlockHeights distribute_block_height(double height, double first,
                                     const std::vector<double>& backlog,
                                     std::optional<double> last) {
  BlockHeights out;
  if (height <= 0) {
    out.first = height;
    return out;
  }
  std::vector<double> pieces;
  double remaining = height;
  double r = first;
  size_t next = 0;
  while (true) {
    double piece = std::clamp(r, 0.0, remaining);
    pieces.push_back(piece);
    remaining = nan_to_zero(remaining - piece);
    if (remaining <= 1e-4) break;
    // A tall height over tiny repeating regions would make pieces without
    // end: past the limit the final region takes the rest.
    if (pieces.size() >= kMaxBlockPieces) break;
    if (next < backlog.size()) {
      r = backlog[next++];
    } else if (last) {
      // A repeating region that took nothing will take nothing again, so the loop ends here.
      if (r == *last && piece <= 1e-4) break;
      r = *last;
    } else {
      break;
    }
  }
  // A height of 100 over regions of 30 and 50 leaves 20, which makes the last piece 70.
  if (remaining > 1e-4) pieces.back() = nan_to_zero(pieces.back() + remaining);
  out.first = pieces.front();
  out.backlog.assign(pieces.begin() + 1, pieces.end());
  return out;
}

}  // namespace orvel::layout

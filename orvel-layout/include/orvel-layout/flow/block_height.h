// The heights a breakable block of fixed height takes region by region.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace orvel::layout {

// A block of height `height` spread over regions of height `first`, then
// the backlog, then `last` repeated: one piece per region, the remainder
// added to the final piece. At most kMaxBlockPieces pieces.
inline constexpr size_t kMaxBlockPieces = 10000;
struct BlockHeights {
  double first = 0;
  std::vector<double> backlog;
};
BlockHeights distribute_block_height(double height, double first,
                                     const std::vector<double>& backlog,
                                     std::optional<double> last);

}  // namespace orvel::layout

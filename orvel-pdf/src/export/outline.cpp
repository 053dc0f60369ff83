#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orvel-pdf/export_steps.h"
#include "orvel-pdf/number.h"

namespace orvel::pdf {

namespace {

bool is_visible(const ExportHeading& h, const PdfExportOptions& options) {
  if (!options.page_ranges) return true;
  std::uint64_t page = h.position ? h.position->page : 1;
  const auto& ranges = *options.page_ranges;
  return std::any_of(ranges.begin(), ranges.end(), [&](const ExportPageRange& r) { return r.contains(page); });
}

bool is_bookmarked(const ExportHeading& h) {
  if (h.bookmarked) return *h.bookmarked;
  return h.outlined.value_or(true);
}

}  // namespace

std::optional<XyzDestination> position_destination(const PagedPosition& pos, const PageIndexMap& map) {
  if (pos.page == 0 || pos.page > map.size() || !map[pos.page - 1]) return std::nullopt;
  // 10 pt above the target, clamped to the top edge.
  double y = pos.y - 10.0 * kUnitsPerPoint;
  if (std::isnan(y) || y < 0) y = 0;
  return XyzDestination{*map[pos.page - 1], narrow_to_f32(pos.x / kUnitsPerPoint),
                        narrow_to_f32(y / kUnitsPerPoint)};
}

// The nodes are made in preorder (each new node is the last child of a node
// on the tree's rightmost path), so the tree is kept as that path alone:
// a heading list that rises one level per heading nests as deep as it is
// long, and nothing here recurses.
std::vector<OutlineEntry> build_outline(const ExportContext& ctx) {
  struct Node {
    const ExportHeading* heading;
    std::size_t depth;
  };
  std::vector<Node> nodes;
  std::vector<std::uint64_t> path_levels;  // levels on the rightmost path, strictly rising
  std::uint64_t lowest_skipped = 0;  // 0: none (levels are positive)

  for (const ExportHeading& h : ctx.document->headings) {
    if (!(is_bookmarked(h) && is_visible(h, *ctx.options))) {
      if (lowest_skipped == 0 || h.level < lowest_skipped) lowest_skipped = h.level;
      continue;
    }
    std::uint64_t limit = lowest_skipped != 0 ? std::min(lowest_skipped, h.level) : h.level;
    // Descend while the last node's level is below the limit.
    auto at = std::lower_bound(path_levels.begin(), path_levels.end(), limit);
    std::size_t depth = static_cast<std::size_t>(at - path_levels.begin());
    path_levels.resize(depth);
    path_levels.push_back(h.level);
    nodes.push_back({&h, depth});
    lowest_skipped = 0;
  }

  std::vector<OutlineEntry> out;
  out.reserve(nodes.size());
  // A dropped node's subtree is skipped. A plain sentinel rather than an
  // optional: GCC's -O1 ThreadSanitizer build takes the optional's value for
  // an uninitialized read.
  constexpr std::size_t kNoneDropped = SIZE_MAX;
  std::size_t dropped_depth = kNoneDropped;
  for (const Node& n : nodes) {
    if (dropped_depth != kNoneDropped && n.depth > dropped_depth) continue;
    dropped_depth = kNoneDropped;
    const ExportHeading& h = *n.heading;
    PagedPosition pos = h.position.value_or(PagedPosition{1, 0, 0});
    std::optional<XyzDestination> dest = position_destination(pos, ctx.page_index_map);
    if (!dest) {
      dropped_depth = n.depth;
      continue;
    }
    std::string title = h.number_text ? *h.number_text + " " + h.body_text : h.body_text;
    out.push_back(OutlineEntry{std::move(title), *dest, n.depth});
  }
  return out;
}

}  // namespace orvel::pdf

// The items of a laid-out page with where they really are: every group's
// position and transform applied, so a test reads text baselines, shape
// corners and picture sizes in page points.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/layout/frame.h"

namespace lw::layout::testing {

namespace lib = orvel::library;

inline constexpr double kPt = lib::kUnitsPerPt;

struct PlacedItem {
  const lib::FrameItem* item = nullptr;
  lib::Transform to_page;  // from the item's own coordinates to the page's
  bool clipped = false;    // inside a group that clips
  lib::Point at(double x, double y) const { return lib::transform_apply(to_page, {x, y}); }
};

inline void walk_items(const lib::Frame& frame, const lib::Transform& to_page, bool clipped,
                       std::vector<PlacedItem>& out) {
  for (const lib::FrameEntry& e : frame.entries()) {
    const lib::Transform here =
        lib::transform_compose(to_page, lib::Transform::translate(e.pos.x, e.pos.y));
    if (e.item.kind() == lib::FrameItem::Kind::Group) {
      const lib::GroupItem& g = e.item.as_group();
      walk_items(g.frame, lib::transform_compose(here, g.transform), clipped || g.clip.has_value(),
                 out);
    } else {
      out.push_back({&e.item, here, clipped});
    }
  }
}

inline std::vector<PlacedItem> page_items(const lib::Frame& page) {
  std::vector<PlacedItem> out;
  walk_items(page, lib::Transform::identity(), false, out);
  return out;
}

inline std::vector<PlacedItem> items_of(const std::vector<PlacedItem>& items,
                                        lib::FrameItem::Kind kind) {
  std::vector<PlacedItem> out;
  for (const PlacedItem& p : items)
    if (p.item->kind() == kind) out.push_back(p);
  return out;
}

inline std::string text_of(const PlacedItem& p) {
  return std::string(p.item->as_text().text.view());
}

}  // namespace lw::layout::testing

/*
 * Decides where a floating child goes: into the column's or the whole region's insertion area, or
 * onto the work's queue for later. A placed float is reported through the error side as a relayout
 * of its scope, since the room left for content has changed. Success therefore means it was queued
 * or had been handled before.
 */
#include <cmath>

#include "flow/flow.h"

namespace orvel::layout {

using library::nan_to_zero;

namespace {

// What a parent-scoped float may use: the mean height of the columns from
// this one to the region's last.
double parent_remaining(const FlowComposer& composer, const Regions& regions) {
  size_t count = composer.config->columns.count;
  size_t take = count - std::min(composer.column, count);
  double sum = 0;
  size_t taken = 0;
  if (take > 0) {
    sum = regions.size.y;
    taken = 1;
  }
  for (size_t i = 0; taken < take && i < regions.backlog.size(); ++i, ++taken)
    sum = nan_to_zero(sum + regions.backlog[i]);
  for (; taken < take && regions.last; ++taken) sum = nan_to_zero(sum + *regions.last);
  // Divides by all columns, not just those summed, so columns already passed count as zero: three
  // columns, the second current with 100 left and a backlog of 200, give 300 / 3 = 100.
  double mean = sum / static_cast<double>(count);
  return std::isfinite(mean) ? mean : 0;
}

}  // namespace

FlowResult<void> place_float(FlowComposer& composer, PlacedChild& child, const Regions& regions,
                             bool clearance, bool migratable) {
  const auto& location = child.elem->as_content().header->location;
  support::expect(location.has_value(), "a floating place element has a location");
  if (composer.work->skips->count(*location) || composer.page_area.skipped(*location) ||
      composer.column_area.skipped(*location))
    return {};
  // Once one float waits, later ones queue behind it, which keeps their order.
  if (!composer.work->floats->empty()) {
    copy_on_write(composer.work->floats).push_back(&child);
    return {};
  }

  Size base = child.parent_scope ? composer.page_base : Size{regions.size.x, regions.full};
  auto frame = lay_out_placed_child(child, *composer.engine, base);
  if (!frame) return support::err(FlowStop::error(std::move(frame.error())));

  double remaining = child.parent_scope ? parent_remaining(composer, regions) : regions.size.y;
  double needed = nan_to_zero(frame->size.y + (clearance ? child.clearance : 0));
  // Without a further region to move to, an oversized float is placed here anyway.
  if (!length_fits(needed, remaining) && library::regions_may_progress(regions)) {
    copy_on_write(composer.work->floats).push_back(&child);
    return {};
  }

  auto footnotes = place_frame_footnotes(composer, regions, *frame, needed, false, migratable);
  if (!footnotes) return footnotes;

  bool top;
  if (child.y_kind == PlacedChild::YAlign::Fixed) {
    top = child.align_y == FixedAlignment::Start;
  } else {
    // With base height 400, 300 remaining and 80 needed, the float's middle is at (100 + 40) / 400
    // = 0.35, so it goes to the top.
    double used = nan_to_zero(base.y - remaining);
    double ratio = (used + nan_to_zero(needed / 2)) / base.y;
    // A zero base height gives no ratio; such a float goes to the bottom.
    top = std::isfinite(ratio) && ratio <= 0.5;
  }
  InsertionArea& area = child.parent_scope ? composer.page_area : composer.column_area;
  area.push_float(&child, std::move(*frame), top);
  // The recorded location makes the repeated layout return early above instead of placing the
  // float again.
  area.skips.push_back(*location);
  return support::err(
      FlowStop::relayout(child.parent_scope ? PlacementScope::Parent : PlacementScope::Column));
}

}  // namespace orvel::layout

/*
 * Gathers the floats, separator and footnotes set aside from a flow, then builds one frame with
 * the content between them. The push methods store frames and add up their heights.
 * `finalize_insertion_area` walks the parts from top to bottom and has to add the same clearances
 * and gaps, or the parts would not match the height summed before.
 */
#include <algorithm>

#include "flow/flow.h"

namespace orvel::layout {

using library::nan_to_zero;

void InsertionArea::set_separator(Frame frame, double clearance) {
  width = std::max(width, frame.size.x);
  bottom_size = nan_to_zero(bottom_size + clearance + frame.size.y);
  separator = std::move(frame);
}

void InsertionArea::push_footnote(Frame frame, double gap) {
  width = std::max(width, frame.size.x);
  bottom_size = nan_to_zero(bottom_size + gap + frame.size.y);
  footnotes.push_back(std::move(frame));
}

void InsertionArea::push_float(PlacedChild* child, Frame frame, bool top) {
  width = std::max(width, frame.size.x);
  // The clearance counts once per float: below a top float, above a bottom one.
  double amount = nan_to_zero(frame.size.y + child->clearance);
  double& size = top ? top_size : bottom_size;
  size = nan_to_zero(size + amount);
  (top ? top_floats : bottom_floats).push_back({child, std::move(frame)});
}

bool InsertionArea::skipped(library::Location location) const {
  return std::find(skips.begin(), skips.end(), location) != skips.end();
}

namespace {

double float_x(const PlacedChild& child, double width, double frame_width) {
  // A centred frame of 100 in a width of 400 starts at 150, before its own offset is added.
  double free = nan_to_zero(width - frame_width);
  double x = child.align_x == FixedAlignment::Start    ? 0
             : child.align_x == FixedAlignment::Center ? nan_to_zero(free / 2)
                                                       : free;
  return nan_to_zero(x + rel_of(child.dx_ratio, child.dx_abs, width));
}

}  // namespace

Frame finalize_insertion_area(InsertionArea& area, FlowWork& work, double clearance, double gap,
                              Frame content) {
  // Skips are handed over before the empty check, so they reach the work even when there is
  // nothing to draw. The copy-on-write leaves other holders of the old set unchanged.
  if (!area.skips.empty()) {
    auto& skips = copy_on_write(work.skips);
    skips.insert(area.skips.begin(), area.skips.end());
  }
  if (area.empty()) return content;

  // The width is the content's; the area's own `width` is not read here.
  Size size{content.size.x, nan_to_zero(area.top_size + area.bottom_size + content.size.y)};
  support::expect(library::size_is_finite(size), "an insertion area has a finite size");
  Frame out(size);
  double y = 0;
  for (InsertionArea::Float& f : area.top_floats) {
    double h = f.frame.size.y;
    // The vertical offset moves only the drawn frame. `y` goes on without it, so the parts that
    // follow keep their places.
    library::Point at{float_x(*f.child, size.x, f.frame.size.x),
                      nan_to_zero(y + rel_of(f.child->dy_ratio, f.child->dy_abs, size.y))};
    library::push_child_frame(out, at, std::move(f.frame));
    y = nan_to_zero(y + h + f.child->clearance);
  }
  if (content.baseline) out.baseline = nan_to_zero(*content.baseline + area.top_size);
  // Read before the content is moved away.
  double content_height = content.size.y;
  library::push_child_frame(out, {0, area.top_size}, std::move(content));
  y = nan_to_zero(area.top_size + content_height);
  for (InsertionArea::Float& f : area.bottom_floats) {
    y = nan_to_zero(y + f.child->clearance);
    double h = f.frame.size.y;
    library::Point at{float_x(*f.child, size.x, f.frame.size.x),
                      nan_to_zero(y + rel_of(f.child->dy_ratio, f.child->dy_abs, size.y))};
    library::push_child_frame(out, at, std::move(f.frame));
    y = nan_to_zero(y + h);
  }
  if (area.separator) {
    y = nan_to_zero(y + clearance);
    double h = area.separator->size.y;
    library::push_child_frame(out, {0, y}, std::move(*area.separator));
    y = nan_to_zero(y + h);
  }
  // The entries are moved out, as the floats and separator were, so an area can be finalized only
  // once.
  for (Frame& entry : area.footnotes) {
    y = nan_to_zero(y + gap);
    double h = entry.size.y;
    library::push_child_frame(out, {0, y}, std::move(entry));
    y = nan_to_zero(y + h);
  }
  return out;
}

}  // namespace orvel::layout

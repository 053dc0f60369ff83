#include <cmath>

#include "flow/flow.h"

namespace orvel::layout {

using utils::Hasher;

void FlowWork::advance() {
  support::expect(!children.empty(), "a child to advance past");
  children = children.subspan(1);
}

void FlowWork::push_tag(const Tag* tag) {
  // Backups share the list: the first change after a clone copies it.
  if (tags.use_count() > 1) tags = std::make_shared<std::vector<const Tag*>>(*tags);
  tags->push_back(tag);
}

std::vector<const Tag*> FlowWork::take_tags() {
  std::vector<const Tag*> taken = *tags;
  if (tags.use_count() > 1)
    tags = std::make_shared<std::vector<const Tag*>>();
  else
    tags->clear();
  return taken;
}

namespace {

FlowResult<Frame> compose_column(FlowComposer& composer, const Regions& regions) {
  return distribute(composer, regions);
}

FlowResult<Frame> compose_region(FlowComposer& composer, library::SplitLocator& locator,
                                 const Regions& regions) {
  const FlowColumns& columns = composer.config->columns;
  double height = regions.size.y;
  if (columns.count == 1) {
    Regions column = regions;
    column.size.y = height;
    return compose_column(composer, column);
  }

  // The heights the columns after the first take, region by region: the
  // other columns of this region, then every column of each backlog region.
  std::vector<double> column_backlog;
  column_backlog.reserve(columns.count * (regions.backlog.size() + 1));
  for (size_t i = 1; i < columns.count; ++i) column_backlog.push_back(height);
  for (double h : regions.backlog)
    for (size_t i = 0; i < columns.count; ++i) column_backlog.push_back(h);

  Frame frame = library::frame_new({regions.size.x, regions.expand.y ? height : 0});
  frame.kind = library::FrameKind::Hard;
  Regions column;
  column.size = {columns.width, height};
  column.full = regions.full;
  column.last = regions.last;
  column.expand = {true, regions.expand.y};
  double offset = 0;
  for (size_t i = 0; i < columns.count; ++i) {
    composer.column = i;
    library::locator_next_key(locator, Hasher().finish());
    if (i > 0) {
      if (i - 1 < column_backlog.size()) {
        column.size.y = column.full = column_backlog[i - 1];
      } else if (regions.last) {
        column.size.y = column.full = *regions.last;
      } else {
        column.full = regions.full;
      }
    }
    size_t rest = std::min(i, column_backlog.size());
    column.backlog.assign(column_backlog.begin() + static_cast<ptrdiff_t>(rest),
                          column_backlog.end());
    auto col = compose_column(composer, column);
    if (!col) return col;
    if (!regions.expand.y) frame.size.y = std::max(frame.size.y, col->size.y);
    double x = columns.dir == Dir::Rtl ? regions.size.x - offset - col->size.x : offset;
    double width = col->size.x;
    library::push_child_frame(frame, {x, 0}, std::move(*col));
    offset += width + columns.gutter;
  }
  return frame;
}

}  // namespace

SourceResult<FrameList> compose_flow(EngineContext& engine, std::span<FlowChild> children,
                                     const FlowConfig& config, library::SplitLocator& locator,
                                     Regions regions) {
  FlowWork work;
  work.children = children;
  FrameList finished;
  while (true) {
    Locator region_locator = library::locator_next_key(locator, Hasher().finish());
    library::SplitLocator region_split(region_locator);
    FlowComposer composer{&engine, &work, &config, 0, {regions.size.x, regions.full}};
    auto frame = compose_region(composer, region_split, regions);
    if (!frame) {
      FlowStop& stop = frame.error();
      support::expect(stop.kind == FlowStop::Kind::Error, "only errors leave a region");
      return support::err(std::move(stop.diags));
    }
    finished.push_back(std::move(*frame));
    if (work.done() && !(regions.expand.y && !regions.backlog.empty())) break;
    // Distribution consumes everything in a region that nothing follows.
    support::expect(!regions.backlog.empty() || regions.last.has_value(),
                    "a flow's last region takes all that is left");
    regions.next();
  }
  return finished;
}

}  // namespace orvel::layout

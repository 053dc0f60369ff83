#include <cmath>

#include "flow/flow.h"

namespace orvel::layout {

void FlowWork::advance() {
  support::expect(!children.empty(), "a child to advance past");
  children = children.subspan(1);
}

void FlowWork::push_tag(const Tag* tag) {
  // Backups share the list: the first change after a clone copies it.
  tags.mut().push_back(tag);
}

std::vector<const Tag*> FlowWork::take_tags() {
  // Nothing pending leaves the list as it is, shared or not.
  if (tags->empty()) return {};
  std::vector<const Tag*> taken = *tags;
  if (tags.shared())
    tags.reset();
  else
    tags.mut().clear();
  return taken;
}

namespace {

thread_local size_t t_relayouts = 0;

// Spilled entries continue at the top of the next column's footnotes, under
// a fresh separator.
FlowResult<void> continue_footnote_spill(FlowComposer& composer, const Regions& regions) {
  FootnoteSpill spill = std::move(*composer.work->footnote_spill);
  composer.work->footnote_spill.reset();
  const FlowConfig& config = *composer.config;
  const FlowFootnotes& settings = config.footnotes;
  auto separator = lay_out_single_frame(
      *composer.engine, library::ContentValue{settings.separator}, Locator{}, config.shared,
      LayoutRegion{{config.columns.width, regions.full}, {settings.expand, false}});
  if (!separator) return support::err(FlowStop::error(std::move(separator.error())));
  composer.column_area.set_separator(std::move(*separator), settings.clearance);
  support::expect(!spill.exhausted(), "a footnote spill holds a frame");
  composer.column_area.push_footnote(std::move(spill.frames[spill.next++]), settings.gap);
  if (!spill.exhausted()) composer.footnote_spill = std::move(spill);
  return {};
}

// Queued footnotes, then queued floats, before the children.
FlowResult<void> place_queued(FlowComposer& composer, Regions& regions) {
  FlowWork& work = *composer.work;
  if (!work.footnotes->empty()) {
    std::vector<Value> notes = std::move(copy_on_write(work.footnotes));
    copy_on_write(work.footnotes).clear();
    for (const Value& note : notes) {
      auto placed = place_footnote(composer, note, regions, 0, false);
      if (!placed) return placed;
    }
  }
  if (!work.floats->empty()) {
    std::vector<PlacedChild*> floats = std::move(copy_on_write(work.floats));
    copy_on_write(work.floats).clear();
    for (PlacedChild* child : floats) {
      auto placed = place_float(composer, *child, regions, false, false);
      if (!placed) return placed;
    }
  }
  return {};
}

FlowResult<Frame> compose_column(FlowComposer& composer, library::SplitLocator& locator,
                                 const Regions& regions) {
  composer.column_area = InsertionArea{};
  if (composer.work->footnote_spill) {
    auto spilled = continue_footnote_spill(composer, regions);
    if (!spilled) return support::err(std::move(spilled.error()));
  }
  FlowWork backup = composer.work->clone();
  Frame content;
  while (true) {
    Regions room = regions;
    room.size.y = library::nan_to_zero(
        room.size.y - (composer.column_area.top_size + composer.column_area.bottom_size));
    auto queued = place_queued(composer, room);
    FlowResult<Frame> distributed =
        queued ? distribute(composer, room) : FlowResult<Frame>(support::err(std::move(queued.error())));
    if (distributed) {
      content = std::move(*distributed);
      break;
    }
    FlowStop& stop = distributed.error();
    support::expect(stop.kind != FlowStop::Kind::Finish, "a finished column is distributed");
    if (stop.kind == FlowStop::Kind::Relayout && stop.scope == PlacementScope::Column) {
      ++t_relayouts;
      *composer.work = backup.clone();
      continue;
    }
    return support::err(std::move(stop));
  }
  FlowWork& work = *composer.work;
  if (!composer.footnote_queue.empty()) {
    auto& notes = copy_on_write(work.footnotes);
    notes.insert(notes.end(), composer.footnote_queue.begin(), composer.footnote_queue.end());
    composer.footnote_queue.clear();
  }
  if (composer.footnote_spill) {
    work.footnote_spill = std::move(composer.footnote_spill);
    composer.footnote_spill.reset();
  }
  const FlowFootnotes& settings = composer.config->footnotes;
  // Used up here: the next column starts with a fresh area.
  Frame column = finalize_insertion_area(composer.column_area, work, settings.clearance,
                                         settings.gap, std::move(content));
  auto numbered =
      number_column_lines(*composer.engine, *composer.config, composer.column, locator, column);
  if (!numbered) return support::err(FlowStop::error(std::move(numbered.error())));
  return column;
}

FlowResult<Frame> compose_region(FlowComposer& composer, library::SplitLocator& locator,
                                 const Regions& regions) {
  const FlowColumns& columns = composer.config->columns;
  double height = library::nan_to_zero(
      regions.size.y - (composer.page_area.top_size + composer.page_area.bottom_size));
  if (columns.count == 1) {
    Regions column = regions;
    column.size.y = height;
    return compose_column(composer, locator, column);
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
    library::SplitLocator column_locator(library::locator_next_key(locator, empty_key()));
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
    auto col = compose_column(composer, column_locator, column);
    if (!col) return col;
    if (!regions.expand.y) frame.size.y = std::max(frame.size.y, col->size.y);
    double x = columns.dir == Dir::Rtl ? regions.size.x - offset - col->size.x : offset;
    double width = col->size.x;
    library::push_child_frame(frame, {x, 0}, std::move(*col));
    offset += width + columns.gutter;
  }
  return frame;
}

// A region laid out again keeps its page area but not its columns, so the
// entries those held are gone. The notes of the floats in the page area are
// never met again (the floats are skipped from now on): they wait at the
// head of the work, to be placed first. An entry cut short goes back into
// the queue whole, ahead of the notes queued behind it; its first piece
// went with the columns, and the rest alone would repeat what is placed
// again.
void restart_region_footnotes(FlowComposer& composer) {
  if (composer.footnote_spill) {
    composer.footnote_queue.insert(composer.footnote_queue.begin(), composer.footnote_spill->note);
    composer.footnote_spill.reset();
  }
  std::vector<FoundFootnote> found;
  for (const auto* side : {&composer.page_area.top_floats, &composer.page_area.bottom_floats})
    for (const InsertionArea::Float& f : *side) find_footnotes_in_frame(f.frame, 0, found);
  if (found.empty()) return;
  auto& notes = copy_on_write(composer.work->footnotes);
  std::vector<Value> first;
  for (const FoundFootnote& f : found) first.push_back(f.note);
  notes.insert(notes.begin(), first.begin(), first.end());
}

}  // namespace

size_t flow_relayouts() { return t_relayouts; }

SourceResult<FrameList> compose_flow(EngineContext& engine, std::span<FlowChild> children,
                                     const FlowConfig& config, library::SplitLocator& locator,
                                     Regions regions) {
  FlowWork work;
  work.children = children;
  FrameList finished;
  while (true) {
    Locator region_locator = library::locator_next_key(locator, empty_key());
    FlowComposer composer{&engine, &work, &config, 0, {regions.size.x, regions.full}, {}, {}, {}, {}};
    FlowWork backup = work.clone();
    FlowResult<Frame> frame = support::err(FlowStop::finish(false));
    while (true) {
      library::SplitLocator region_split(region_locator);
      frame = compose_region(composer, region_split, regions);
      if (frame) break;
      FlowStop& stop = frame.error();
      if (stop.kind == FlowStop::Kind::Relayout && stop.scope == PlacementScope::Parent) {
        // The page area keeps the float that asked for this.
        ++t_relayouts;
        work = backup.clone();
        restart_region_footnotes(composer);
        continue;
      }
      support::expect(stop.kind == FlowStop::Kind::Error, "only errors leave a region");
      return support::err(std::move(stop.diags));
    }
    // The composer is made anew for the next region.
    finished.push_back(finalize_insertion_area(composer.page_area, work,
                                               config.footnotes.clearance, config.footnotes.gap,
                                               std::move(*frame)));
    if (work.done() && !(regions.expand.y && !regions.backlog.empty())) break;
    // Distribution consumes everything in a region that nothing follows.
    support::expect(!regions.backlog.empty() || regions.last.has_value(),
                    "a flow's last region takes all that is left");
    regions.next();
  }
  return finished;
}

}  // namespace orvel::layout

// One row per item: the marker column at the indent, the body after it.
// The rows go down the regions on a vertical stack: the gutter before
// every row but the first, a full region closed before the next row, and a
// region closed between the frames of one body.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "orvel-layout/lists/lists.h"
#include "orvel-layout/stack/stack.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout {

using namespace library;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double list_nan_zero(double v) { return std::isnan(v) ? 0 : v; }

// Where a row sits across the stack's width.
FixedAlignment row_alignment(HorizontalAlignment h, Dir dir) {
  bool rtl = dir == Dir::Rtl;
  switch (h) {
    case HorizontalAlignment::Left: return FixedAlignment::Start;
    case HorizontalAlignment::Right: return FixedAlignment::End;
    case HorizontalAlignment::Center: return FixedAlignment::Center;
    case HorizontalAlignment::Start: return rtl ? FixedAlignment::End : FixedAlignment::Start;
    case HorizontalAlignment::End: return rtl ? FixedAlignment::Start : FixedAlignment::End;
  }
  return FixedAlignment::Start;
}

bool only_tags(const Frame& f) {
  for (const FrameEntry& e : f.entries())
    if (e.item.kind() != FrameItem::Kind::Tag) return false;
  return true;
}

// The body frame that gets the marker: the second when the first holds
// nothing but tags (the body starts in the next region) and a later one has
// content.
size_t marker_frame_index(const FrameList& body) {
  if (body.size() < 2 || !only_tags(body[0])) return 0;
  for (size_t i = 1; i < body.size(); ++i)
    if (!only_tags(body[i])) return 1;
  return 0;
}

// The marker dissolved into its empty row as `push_child_frame` would,
// into a list with room for the body's items after it: a stored marker's
// list is otherwise taken over, copied when the body joins and grown again.
void list_put_marker(Frame& row, Point pos, Frame marker, size_t body_items) {
  if (marker.kind != FrameKind::Soft || marker.empty() || !row.empty()) {
    push_child_frame(row, pos, std::move(marker));
    return;
  }
  std::vector<FrameEntry>& entries = row.items_mut();
  entries.reserve(marker.item_count() + body_items);
  for (const FrameEntry& e : marker.entries()) {
    entries.push_back(e);
    if (pos != Point{}) entries.back().pos = entries.back().pos + pos;
  }
}

LocatorChild keyed_by_span(SplitLocator& split, const ContentValue& content) {
  return locator_next_child(split, utils::Hash128{content.v.span(), 0x6c6973742d6974ULL});
}

}  // namespace

SourceResult<FrameList> lay_out_list_items(ListItemsConfig& config,
                                           const std::vector<ListItemPair>& items,
                                           EngineContext& engine, const Locator& locator,
                                           StyleChain styles, const Regions& regions) {
  const double width = regions.size.x;
  const double available = list_nan_zero(width - config.indent - config.body_indent);

  SplitLocator split(locator);
  std::vector<std::pair<LocatorChild, LocatorChild>> locators;
  locators.reserve(items.size());
  for (const ListItemPair& item : items) {
    LocatorChild marker = keyed_by_span(split, item.marker);
    locators.emplace_back(marker, keyed_by_span(split, item.body));
  }
  RegionChildren children(engine, styles);

  const LayoutRegion measure{Size{available, kInf}, Axes<bool>{false, false}};
  double widest_marker = 0;
  // A bullet list's markers are all one marker: when the first one's layout
  // neither asked the document anything nor wrote to it, the others alike
  // are as wide (only the locations in their tags differ) and are not
  // measured again.
  bool first_place_free = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == 0) {
      LW_TRY(Frame f, children.lay_out_single_noting(items[0].marker, locators[0].first, measure,
                                                     first_place_free));
      widest_marker = f.size.x;
      continue;
    }
    if (first_place_free && children.same_identity(items[i].marker, items[0].marker)) continue;
    LW_TRY(Frame f, children.lay_out_single(items[i].marker, locators[i].first, measure));
    widest_marker = std::max(widest_marker, f.size.x);
  }
  config.marker_width = items.empty() ? 0 : std::min(widest_marker, available);

  // A list that does not fill its width is as wide as its widest body.
  if (!std::isfinite(width) || !regions.expand.x) {
    double widest_body = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      LW_TRY(Frame f,
             children.lay_out_single(items[i].body, locators[i].second, measure));
      widest_body = std::max(widest_body, f.size.x);
    }
    config.body_width = std::min(widest_body, list_nan_zero(available - config.marker_width));
  }

  const Dir dir = text_dir_in(styles);
  const Alignment align = style_get_alignment(styles, element_record<AlignElem>(), 0,
                                              AlignElem::default_alignment());
  const StackAlign row_align{
      row_alignment(align.x().value_or(HorizontalAlignment::Start), dir), FixedAlignment::Start};
  const double offset = list_nan_zero(config.indent + config.marker_width + config.body_indent);

  StackState stack = stack_new(regions, Dir::Ttb, config.span, locator, styles);
  // A marker and a body line per item, placed as the rows come.
  stack.room_hint = 2 * items.size();
  // One list for every item's rows: the stack moves the rows out of it.
  FrameList rows;
  // The gutter is a length, the same under the one chain for every item.
  const double gutter = list_nan_zero(resolve_length(config.gutter, styles));
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) stack_add_length(stack, gutter);
    if (stack_region_full(stack)) {
      LW_TRY_VOID(stack_finish_region(stack));
    }

    Regions body_regions = stack.regions;
    if (config.body_width) {
      body_regions.size.x = *config.body_width;
      body_regions.expand.x = true;
    } else {
      body_regions.size.x = list_nan_zero(body_regions.size.x - offset);
    }
    body_regions.expand.y = false;

    const ContentValue& marker = items[i].marker;
    const ContentValue& body = items[i].body;
    LayoutRegion marker_region{Size{config.marker_width, stack.regions.full},
                               Axes<bool>{true, false}};
    LW_TRY(Frame marker_frame,
           children.lay_out_single(marker, locators[i].first, marker_region));
    // The body's frames are only read: a stored layout's are not copied.
    LW_TRY(SharedFrames laid_body, children.lay_out_shared(body, locators[i].second, body_regions));
    const FrameList* body_frames = &laid_body.frames();
    size_t k = marker_frame_index(*body_frames);

    double marker_dy = 0, body_dy = 0;
    if (config.baseline_aligned) {
      if (k < body_frames->size() && marker_frame.baseline && (*body_frames)[k].baseline) {
        double d = *(*body_frames)[k].baseline - *marker_frame.baseline;
        if (std::isnan(d)) d = 0;
        if (d > 0) {
          marker_dy = d;
        } else if (d < 0) {
          // A marker taller than the first line: the body moves down and is
          // laid out again in what is left of the first region.
          body_dy = -d;
          Regions shorter = body_regions;
          shorter.size.y = list_nan_zero(shorter.size.y - body_dy);
          LW_TRY(laid_body, children.lay_out_shared(body, locators[i].second, shorter));
          body_frames = &laid_body.frames();
          k = marker_frame_index(*body_frames);
        }
      }
    } else {
      double h = marker_frame.size.y;
      if (k < body_frames->size()) h = std::max(h, (*body_frames)[k].size.y);
      LayoutRegion aligned{Size{config.marker_width, h}, Axes<bool>{true, true}};
      LW_TRY(marker_frame, children.lay_out_single(marker, locators[i].first, aligned));
    }

    if (body_frames->size() == 1 && stack_joins(marker_frame, body_frames->front())) {
      // A one-frame body with its marker: their items go to the region's
      // frame as the row's would, without a row of their own.
      const Frame& b = body_frames->front();
      const Size row{list_nan_zero(offset + b.size.x),
                     std::max(list_nan_zero(b.size.y + body_dy),
                              list_nan_zero(marker_frame.size.y + marker_dy))};
      const double mx =
          config.rtl ? list_nan_zero(row.x - config.indent - config.marker_width) : config.indent;
      stack_push_joined(stack, row, Point{mx, marker_dy}, marker_frame,
                        Point{config.rtl ? 0 : offset, body_dy}, b, row_align);
      continue;
    }
    rows.clear();
    rows.reserve(body_frames->size());
    for (size_t j = 0; j < body_frames->size(); ++j) {
      const Frame& b = (*body_frames)[j];
      double row_width = list_nan_zero(offset + b.size.x);
      double row_height = list_nan_zero(b.size.y + body_dy);
      if (j == k) row_height = std::max(row_height, list_nan_zero(marker_frame.size.y + marker_dy));
      Frame row = frame_new(Size{row_width, row_height});
      if (j == k) {
        double mx = config.rtl ? list_nan_zero(row_width - config.indent - config.marker_width)
                               : config.indent;
        // One row holds it.
        list_put_marker(row, Point{mx, marker_dy}, std::move(marker_frame), b.item_count());
      }
      push_child_frame(row, Point{config.rtl ? 0 : offset, body_dy}, b);
      rows.push_back(std::move(row));
    }
    LW_TRY_VOID(stack_push_frames(stack, std::span<Frame>(rows), row_align));
  }
  return stack_finish(std::move(stack));
}

}  // namespace orvel::layout

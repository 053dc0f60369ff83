/*
 * Puts line numbers beside the lines of a finished column. Markers are collected from the column's
 * frame and sorted by height, then each one that is far enough below the last number steps the
 * shared line counter and lays out its display. Placement waits for a second pass, because the
 * numbers align within the width of the widest. The numbers become children of the same frame,
 * outside its width, and counter steps follow the order in which they are pushed.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/flow.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par_line_marker.h"
#include "orvel-library/pdf/artifact.h"

namespace orvel::layout {

using library::CounterKey;
using library::CounterUpdate;
using library::OuterHAlignment;
using library::ParLineMarkerElem;
using library::nan_to_zero;

namespace {

// The least distance kept between two numbers, for those whose own frame is lower than this.
constexpr double kOnePoint = 127;

bool is_line_marker(const Value& content) {
  return content.is(library::ValueKind::Content) &&
         content.as_content().elem == &library::element_record<ParLineMarkerElem>();
}

const ParLineMarkerElem& marker_of(const Value& marker) {
  return static_cast<const ParLineMarkerElem&>(*marker.as_content().header);
}

// The reset, the step and the display have to use this same key, or they would act on different
// counters.
CounterKey line_counter() {
  return CounterKey::selector(
      library::Selector::elem(&library::element_record<ParLineMarkerElem>()));
}

// Laid out at its own size: numbers and the reset never wrap or stretch.
SourceResult<Frame> lay_out_unbounded(EngineContext& engine, Value content,
                                      library::SplitLocator& locator, const StyleChain& styles,
                                      Size size) {
  // Each call takes the next key from the shared splitter, so the order of the calls decides the
  // locators.
  Locator at = library::locator_next_key(locator, empty_key());
  return lay_out_single_frame(engine, library::ContentValue{std::move(content)}, at, styles,
                              LayoutRegion{size, {false, false}});
}

// The number of one line: a step of the line counter and its display, as
// an artifact, its baseline moved to the frame's origin.
SourceResult<Frame> lay_out_number(EngineContext& engine, const FlowConfig& config,
                                   library::SplitLocator& locator, const ParLineMarkerElem& marker) {
  library::EcoVec<Value> parts;
  // The step stands before the display, so a number counts its own line: after a reset to 0 the
  // first line shows 1.
  parts.push_back(library::counter_update_content(line_counter(), CounterUpdate::of_step(1),
                                                  library::kDetachedSpan));
  parts.push_back(library::counter_display_elem_content(line_counter(), marker.numbering, false));
  Value number = library::artifact_content(library::ArtifactKind::LineNumber,
                                           library::content_sequence(std::move(parts)));
  const double inf = std::numeric_limits<double>::infinity();
  auto frame = lay_out_unbounded(engine, std::move(number), locator, config.shared, {inf, inf});
  if (!frame) return frame;
  // A frame without a baseline is lifted by its full height, so that its bottom sits on the line.
  // With a baseline at 8, an item at 2 moves to -6.
  double lift = frame->baseline ? *frame->baseline : frame->size.y;
  if (lift != 0 && !frame->empty())
    for (library::FrameEntry& e : frame->items_mut()) e.pos.y = nan_to_zero(e.pos.y - lift);
  // The items have moved, so the old baseline would no longer fit them.
  frame->baseline.reset();
  return frame;
}

// The column index counts from zero: of three columns, index 2 uses the end margin, which is the
// right one unless the direction is right to left.
bool on_left(const ParLineMarkerElem& marker, const FlowConfig& config, size_t column) {
  OuterHAlignment side = marker.number_margin;
  // The last of several columns has only the end margin free.
  if (config.columns.count > 1 && column + 1 == config.columns.count) side = OuterHAlignment::End;
  bool rtl = config.columns.dir == Dir::Rtl;
  switch (side) {
    case OuterHAlignment::Left:
      return true;
    case OuterHAlignment::Right:
      return false;
    case OuterHAlignment::Start:
      return !rtl;
    case OuterHAlignment::End:
      return rtl;
  }
  return true;
}

double clearance_of(const ParLineMarkerElem& marker, const FlowConfig& config) {
  if (!marker.number_clearance.custom) return config.line_numbering->clearance;
  // Em lengths resolve against the flow's shared styles, not those of the line.
  return library::resolve_abs_em(*marker.number_clearance.custom, config.shared);
}

// Where a number stands inside the widest number's width: as the marker
// says, else away from the text.
FixedAlignment number_alignment(const ParLineMarkerElem& marker, const FlowConfig& config,
                                bool left) {
  if (!marker.number_align.custom) return left ? FixedAlignment::End : FixedAlignment::Start;
  return fix_halign(*marker.number_align.custom, config.columns.dir);
}

struct Numbered {
  double y = 0;
  // Points into the content held by the list of found markers, which has to outlive this.
  const ParLineMarkerElem* marker = nullptr;
  Frame frame;
};

}  // namespace

void find_line_markers(const Frame& frame, double dy, std::vector<FoundLineMarker>& out) {
  for (const library::FrameEntry& e : frame.entries()) {
    using K = library::FrameItem::Kind;
    if (e.item.kind() == K::Group) {
      find_line_markers(e.item.as_group().frame, nan_to_zero(dy + e.pos.y), out);
    } else if (e.item.kind() == K::Tag) {
      const Tag& tag = e.item.as_tag();
      if (tag.kind == Tag::Kind::Start && is_line_marker(tag.content))
        out.push_back({nan_to_zero(dy + e.pos.y), tag.content});
    }
  }
}

// Changes `frame` in place. A column without line numbering is left as it is, and a failed layout
// returns its error.
SourceResult<std::monostate> number_column_lines(EngineContext& engine, const FlowConfig& config,
                                                 size_t column, library::SplitLocator& locator,
                                                 Frame& frame) {
  if (!config.line_numbering) return std::monostate{};
  // The reset is pushed before the search for markers, so it comes ahead of the page's numbers and
  // happens even if the first column has no lines.
  if (config.line_numbering->scope == LineNumberScope::Page && column == 0) {
    Value reset = library::counter_update_content(
        line_counter(), CounterUpdate::of_set(library::CounterState{0}), library::kDetachedSpan);
    auto laid = lay_out_unbounded(engine, std::move(reset), locator, config.shared, {0, 0});
    if (!laid) return support::err(std::move(laid.error()));
    library::push_child_frame(frame, {0, 0}, std::move(*laid));
  }

  std::vector<FoundLineMarker> markers;
  find_line_markers(frame, 0, markers);
  if (markers.empty()) return std::monostate{};
  // The sort is stable, so of markers at the same height the one met first in the frame gets the
  // number.
  std::stable_sort(markers.begin(), markers.end(),
                   [](const FoundLineMarker& a, const FoundLineMarker& b) { return a.y < b.y; });

  std::vector<Numbered> numbered;
  double widest = 0;
  double threshold = 0;
  // A skipped marker does not step the counter, so the numbers shown stay consecutive. A number
  // 500 high at 1000 rules out a marker at 1400 but not one at 1500.
  for (const FoundLineMarker& found : markers) {
    // Lines closer than the last number's height would overprint it.
    if (!numbered.empty() && found.y < threshold) continue;
    const ParLineMarkerElem& marker = marker_of(found.marker);
    auto number = lay_out_number(engine, config, locator, marker);
    if (!number) return support::err(std::move(number.error()));
    widest = std::max(widest, number->size.x);
    threshold = nan_to_zero(found.y + std::max(number->size.y, kOnePoint));
    numbered.push_back({found.y, &marker, std::move(*number)});
  }

  for (Numbered& n : numbered) {
    bool left = on_left(*n.marker, config, column);
    double clearance = clearance_of(*n.marker, config);
    // With a clearance of 100 and a widest number of 60, the left slot starts at -160 and ends 100
    // before the text. A number 40 wide leaves 20 free for its alignment.
    double x = left ? -nan_to_zero(clearance + widest) : nan_to_zero(frame.size.x + clearance);
    double free = nan_to_zero(widest - n.frame.size.x);
    x = nan_to_zero(x + align_offset(number_alignment(*n.marker, config, left), free));
    library::push_child_frame(frame, {x, n.y}, std::move(n.frame));
  }
  return std::monostate{};
}

}  // namespace orvel::layout

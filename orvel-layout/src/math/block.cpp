/*
 * Turns the rows of a built block equation into finished frames, one for each region it fills. If
 * the block may break, the rows are first shared out among the regions and moved so that each part
 * starts at its own top; otherwise they stay together. Without a numbering the parts become frames
 * directly. With one, the number is laid out a single time and then placed in each part that gets
 * it, lined up with a row's baseline or centred over several rows. The rows have to be distributed
 * first, because the number's position depends on which rows share its frame.
 */
#include "orvel-layout/math/block.h"

#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "orvel-layout/flow/region.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/text/text_dir.h"
#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;
// The page's number alignment is library's too, once the page header is read.
using library::math::NumberAlignment;

namespace {

// How far a row may reach below a region's bottom and still fit: 0.0001
// units of 1/127 pt, against rounding in the summed positions.
constexpr double kFitTolerance = 1e-4;

// Another region can follow if one waits in the backlog or if last is set.
bool may_break(const Regions& regions) { return !regions.backlog.empty() || regions.last; }

// A frame without a baseline is taken to stand on its bottom edge.
double frame_baseline(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }

// Moves the content inside a frame whose size stays the same. The baseline goes along with the
// items, or text lined up with the frame would end up off by the shift.
void shift_content(Frame& frame, Point by) {
  if (by.x == 0 && by.y == 0) return;
  if (frame.baseline) frame.baseline = finite_sum(*frame.baseline, by.y);
  if (frame.empty()) return;
  for (FrameEntry& e : frame.items_mut())
    e.pos = Point{finite_sum(e.pos.x, by.x), finite_sum(e.pos.y, by.y)};
}

// Where the number goes, in fixed terms: horizontally start or end,
// vertically start, center or end.
struct NumberPlace {
  FixedAlignment x = FixedAlignment::End;
  FixedAlignment y = FixedAlignment::Center;
};

// Starts from end and horizon, so an alignment that gives just one direction keeps the default for
// the other. Left and right are fixed sides, while start and end swap under right-to-left text:
// start then becomes the fixed end, on the right.
NumberPlace number_place(NumberAlignment a, Dir dir) {
  OuterHAlignment h = OuterHAlignment::End;
  VerticalAlignment v = VerticalAlignment::Horizon;
  switch (a.kind()) {
    case NumberAlignment::Kind::H: h = a.h(); break;
    case NumberAlignment::Kind::V: v = a.v(); break;
    case NumberAlignment::Kind::Both: h = a.h(), v = a.v(); break;
  }
  const bool rtl = dir == Dir::Rtl;
  NumberPlace place;
  switch (h) {
    case OuterHAlignment::Left: place.x = FixedAlignment::Start; break;
    case OuterHAlignment::Right: place.x = FixedAlignment::End; break;
    case OuterHAlignment::Start: place.x = rtl ? FixedAlignment::End : FixedAlignment::Start; break;
    case OuterHAlignment::End: place.x = rtl ? FixedAlignment::Start : FixedAlignment::End; break;
  }
  place.y = fix_valign(v);
  return place;
}

// What the number needs to know of a row, copied out because the builder is moved into its frame
// before the number is placed.
struct RowPlace {
  Size size;
  Point pos;
  double baseline = 0;
};

struct Number {
  Frame frame;
  double full_width = 0;  // the number and its gap
  NumberPlace place;
  FixedAlignment equation_align = FixedAlignment::Center;
};

// Lays out the number once, for use in each part of the equation. The counter is displayed at the
// equation's own location, so that location must have been set. The result also holds the resolved
// places of number and equation, which spares the later steps the text direction.
SourceResult<Number> lay_out_number(const Numbering& numbering, const EquationElem& equation,
                                    SpanBits span, EngineContext& engine, const Locator& locator,
                                    const StyleChain& styles, const Regions& regions) {
  support::expect(equation.location.has_value(), "a numbered equation has a location");
  LW_TRY(Value content, counter_display_at(equation_counter(), engine, *equation.location, styles,
                                           numbering, span));
  // Content without a source position takes the equation's, so that messages about the number can
  // point somewhere.
  if (content.span() == kDetachedSpan) content.set_span(span);
  SplitLocator split(locator);
  const Locator key = locator_next_key(split, Hasher().finish());
  Number n;
  // The number may use the region's width and its full height, not just the height still left in
  // it.
  LW_TRY(n.frame, lay_out_single_frame(engine, ContentValue{std::move(content)}, key, styles,
                                       LayoutRegion{Size{regions.size.x, regions.full}, {}}));
  // Half an em separates number and equation. A number 20 wide in 10 pt text has a full width of
  // 25.
  n.full_width = finite_sum(n.frame.size.x, finite_or_zero(resolve_em(0.5, styles)));
  const Dir dir = text_dir_in(styles);
  const NumberAlignment align =
      field_get_or_style<&EquationElem::number_align>(equation, styles)
          .value_or(NumberAlignment::both(OuterHAlignment::End, VerticalAlignment::Horizon));
  n.place = number_place(align, dir);
  const Alignment eq = style_get_alignment(styles, element_record<AlignElem>(), 0,
                                           AlignElem::default_alignment());
  n.equation_align = fix_halign(eq.x().value_or(HorizontalAlignment::Start), dir);
  return n;
}

// Builds one part's frame, widens it to the region, makes room for the number and puts the number
// in. The room is found from baselines: the number's baseline meets that of the first row, or of
// the last row when it is placed at the end. Several rows with a centred number are the exception,
// where the middles of the two frames are matched.
Frame number_builder(EquationBuilder builder, const Number& n, size_t count, double region_width) {
  // A part without rows stands for a region that was skipped, so it gets no number. An equation
  // that has no rows at all comes as a single part and is still numbered.
  if (builder.rows.empty() && count > 1) return build_rows_frame(std::move(builder), true);
  RowPlace first{builder.size, {}, 0}, last = first;
  if (!builder.rows.empty()) {
    const auto& [f0, p0] = builder.rows.front();
    const auto& [f1, p1] = builder.rows.back();
    first = RowPlace{f0.size, p0, frame_baseline(f0)};
    last = RowPlace{f1.size, p1, frame_baseline(f1)};
  }
  const bool multiline = builder.rows.size() >= 2;
  Frame equation = build_rows_frame(std::move(builder), true);
  // A region of unbounded width gives nothing to align to. The frame then leaves room for the
  // number and its gap on both sides, which keeps a centred equation clear of the number.
  const double width = std::isfinite(region_width)
                           ? region_width
                           : finite_sum(equation.size.x, finite_product(2, n.full_width));
  const double number_height = n.frame.size.y;
  const double number_baseline = frame_baseline(n.frame);
  Point offset;
  if (n.place.y == FixedAlignment::Center && multiline) {
    offset = resize_frame_aligned(equation, Size{width, std::max(equation.size.y, number_height)},
                                  n.equation_align, FixedAlignment::Center);
  } else {
    // With a single row both flags hold, since the number may stick out above and below that same
    // row. With several rows only the end that carries the number can need more room.
    const bool top = !multiline || n.place.y == FixedAlignment::Start;
    const bool bottom = !multiline || n.place.y == FixedAlignment::End;
    // Take a number of height 12 with baseline 9 beside a row of height 10 with baseline 7. Above
    // is 2 and below is 0, as both reach 3 under the baseline. The frame becomes 12 high, the row
    // moves down by 2, and the number lands at y 2 + 7 - 9 = 0.
    const double above = top ? std::max(0.0, finite_sum(number_baseline, -first.baseline)) : 0;
    const double below =
        bottom ? std::max(0.0, finite_sum(finite_sum(number_height, -number_baseline),
                                          -finite_sum(last.size.y, -last.baseline)))
               : 0;
    offset = resize_frame_aligned(equation,
                                  Size{width, finite_sum(equation.size.y, finite_sum(above, below))},
                                  n.equation_align, FixedAlignment::Start);
    shift_content(equation, Point{0, above});
    // The rows were just moved down by this amount, and the number's position below is worked out
    // from offset, so it has to take the same step.
    offset.y = finite_sum(offset.y, above);
  }
  // When both sit on the same side, the equation moves inwards by the number's width and gap.
  // Without this the two would overlap.
  if (n.equation_align == FixedAlignment::Start && n.place.x == FixedAlignment::Start)
    shift_content(equation, Point{n.full_width, 0});
  else if (n.equation_align == FixedAlignment::End && n.place.x == FixedAlignment::End)
    shift_content(equation, Point{-n.full_width, 0});

  const double x = n.place.x == FixedAlignment::Start
                       ? 0
                       : finite_sum(equation.size.x, -n.frame.size.x);
  double y = 0;
  if (n.place.y == FixedAlignment::Center && multiline)
    y = finite_product(finite_sum(equation.size.y, -number_height), 0.5);
  else if (n.place.y == FixedAlignment::End)
    y = finite_sum(finite_sum(offset.y, last.pos.y), finite_sum(last.baseline, -number_baseline));
  else
    y = finite_sum(finite_sum(offset.y, first.pos.y), finite_sum(first.baseline, -number_baseline));
  push_child_frame(equation, Point{x, y}, n.frame);
  return equation;
}

}  // namespace

// Fills the regions greedily, top down. Positions in a part count from its first row: rows 15 high
// at 0, 20 and 40 in regions of 40 reach 15, 35 and 55, so the third row opens a new part at y 0.
std::vector<EquationBuilder> distribute_rows(EquationBuilder full, const Regions& input) {
  std::vector<EquationBuilder> builders;
  Regions regions = input;
  auto& rows = full.rows;
  size_t next = 0;
  while (next < rows.size()) {
    const double first = rows[next].second.y;
    EquationBuilder b;
    for (; next < rows.size(); ++next) {
      auto& [frame, pos] = rows[next];
      const double y = finite_sum(pos.y, -first);
      const double bottom = finite_sum(frame.size.y, y);
      // A row that doesn't fit moves on if later regions may offer more room, even when the part
      // is still empty; that leaves a part without rows for the skipped region. If they offer no
      // more, an empty part takes the row anyway, so a row too tall for any region can't keep the
      // loop from ending.
      if (bottom > regions.size.y + kFitTolerance &&
          (regions_may_progress(regions) || (may_break(regions) && !b.rows.empty())))
        break;
      b.size.y = std::max(b.size.y, bottom);
      b.rows.emplace_back(std::move(frame), Point{pos.x, y});
    }
    // Each part keeps the full equation's width, so its rows hold their horizontal places relative
    // to the other parts.
    b.size.x = full.size.x;
    builders.push_back(std::move(b));
    regions.next();
  }
  // An equation without rows still yields one part, so the caller gets a frame.
  if (builders.empty()) {
    builders.emplace_back();
  } else if (EquationBuilder& last = builders.back(); !last.rows.empty()) {
    double height = 0;
    for (const auto& [frame, pos] : last.rows)
      height = std::max(height, finite_sum(pos.y, frame.size.y));
    last.size.y = height;
  }
  return builders;
}

SourceResult<std::vector<Frame>> finish_block_equation(EquationBuilder full,
                                                       const EquationElem& equation,
                                                       SpanBits span, EngineContext& engine,
                                                       const Locator& locator,
                                                       const StyleChain& styles,
                                                       const Regions& regions) {
  // An element with nothing set of its own, so the lookup is answered by the styles alone. That is
  // how a rule on blocks reaches equations.
  static const BlockElem kUnsetBlock{};
  const bool breakable =
      field_get_or_style<&BlockElem::breakable>(kUnsetBlock, styles).value_or(true);
  std::vector<EquationBuilder> builders;
  if (breakable) {
    builders = distribute_rows(std::move(full), regions);
  } else {
    builders.push_back(std::move(full));
  }

  // The setting can be missing or explicitly none. Both end up as an empty optional, and neither
  // needs a counter or a location.
  const std::optional<Numbering> numbering =
      field_get_or_style<&EquationElem::numbering>(equation, styles).value_or(std::nullopt);
  std::vector<Frame> frames;
  frames.reserve(builders.size());
  if (!numbering) {
    for (EquationBuilder& b : builders) frames.push_back(build_rows_frame(std::move(b), true));
    return frames;
  }
  LW_TRY(Number number,
         lay_out_number(*numbering, equation, span, engine, locator, styles, regions));
  const size_t count = builders.size();
  // The number of parts is passed along because a part without rows means something else when it
  // is the only one.
  for (EquationBuilder& b : builders)
    frames.push_back(number_builder(std::move(b), number, count, regions.size.x));
  return frames;
}

}  // namespace orvel::layout::math

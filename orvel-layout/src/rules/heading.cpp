// Headings: a block of the number, a spacing and the body, with a hanging
// indent that by default is the measured width of the number.
#include <cmath>
#include <limits>

#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-utils/finite.h"
#include "rule_support.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

// An empty weak leaves that field unset instead of setting it to false.
Value h_spacing(lib::Rel amount, std::optional<bool> weak) {
  lib::HElem h;
  h.amount = lib::Spacing::of_rel(amount);
  h.weak = weak;
  return lib::make_content(std::move(h));
}

using utils::finite_or_zero;

// Tells whether the heading's lines begin at the start edge, as a hanging indent makes sense only
// there. Left counts as start in left-to-right text and right in right-to-left text; center and
// end do not count.
bool aligned_at_start(const StyleChain& styles, lib::Dir dir) {
  lib::Alignment a = lib::style_get_alignment(styles, lib::element_record<lib::AlignElem>(), 0,
                                              lib::AlignElem::default_alignment());
  // An alignment that names only a vertical side has no horizontal part and is treated as start.
  lib::HorizontalAlignment h = a.x().value_or(lib::HorizontalAlignment::Start);
  bool rtl = dir == lib::Dir::Rtl;
  switch (h) {
    case lib::HorizontalAlignment::Start:
      return true;
    case lib::HorizontalAlignment::Left:
      return !rtl;
    case lib::HorizontalAlignment::Right:
      return rtl;
    case lib::HorizontalAlignment::Center:
    case lib::HorizontalAlignment::End:
      return false;
  }
  return false;
}

// The width of the number laid out alone, in a space that does not limit it.
SourceResult<double> measure_number(const Value& heading, lib::Location location,
                                    const Value& number, EngineContext& engine,
                                    const StyleChain& styles) {
  support::expect(engine.routines && engine.routines->layout_frame,
                  "the engine has a single-frame layout routine");
  // Measuring under a locator of its own keeps the number's locations
  // apart from the ones the heading gets when it is laid out.
  const lib::LocatorLink link = lib::LocatorLink::measure(heading.span(), location.hash);
  // The locator keeps a pointer to link, so link has to stay alive until the layout call returns.
  const lib::Locator locator{lib::Hash128{}, &link};
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // With infinite space and no expansion on either axis, the number is not wrapped or stretched,
  // and the frame's width is its natural width.
  LW_TRY(lib::Frame frame,
         engine.routines->layout_frame(engine, lib::ContentValue{number}, locator, styles,
                                       lib::LayoutRegion{{kInf, kInf}, {false, false}}));
  return frame.size.x;
}

}  // namespace

SourceResult<Value> paged_show_rule_heading(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  const auto& heading = as<lib::HeadingElem>(elem);
  Value realized = heading.body.v;
  lib::Smart<lib::Length> hanging =
      *lib::field_get_or_style<&lib::HeadingElem::hanging_indent>(heading, styles);
  // An explicit indent applies to a heading without a number too; auto begins at 0 and changes
  // only if a number is measured below.
  double indent = hanging.custom ? lib::resolve_length(*hanging.custom, styles) : 0;
  lib::Dir dir = lib::text_dir_in(styles);

  std::optional<lib::Numbering> numbering =
      *lib::field_get_or_style<&lib::HeadingElem::numbering>(heading, styles);
  if (numbering) {
    // The counter is read at the heading's location and the measuring locator is derived from it,
    // so a numbered heading cannot go on without one.
    support::expect(heading.location.has_value(), "a numbered heading has a location");
    LW_TRY(Value number, lib::counter_display_at(lib::heading_counter(), engine,
                                                 *heading.location, styles, *numbering,
                                                 elem.span()));
    // A number that already has a source position keeps it; only a detached one takes the
    // heading's.
    if (number.span() == lib::kDetachedSpan) number.set_span(elem.span());
    if (hanging.is_auto() && aligned_at_start(styles, dir)) {
      LW_TRY(double width, measure_number(elem, *heading.location, number, engine, styles));
      // Adds the gap that follows the number, so this 0.3 must stay equal to the 0.3em spacing
      // joined below. A number 12pt wide in 10pt text gives 12 + 3 = 15pt, exactly where the body
      // starts on the first line.
      indent = width + finite_or_zero(0.3 * lib::resolve_font_size(styles));
    }
    realized = lib::join_content(lib::join_content(std::move(number), h_spacing(rel_of(0, 0.3), true)),
                                 std::move(realized));
  }

  support::expect(!std::isnan(indent), "float is NaN");
  // Without an indent, the inset and its counter spacing would do nothing, so a plain block is
  // enough.
  if (indent == 0) return block_of_content(std::move(realized));
  lib::BlockElem block;
  // The spacing of -indent pulls the first line back over the inset. With 15pt, the number starts
  // at 15 - 15 = 0 and wrapped lines start at 15pt, level with the first word of the body.
  block.body = lib::BlockBody(lib::BlockContents(lib::ContentValue{
      lib::join_content(h_spacing(rel_of(-indent), std::nullopt), std::move(realized))}));
  block.inset = start_side_only(dir, rel_of(indent));
  return lib::make_content(std::move(block));
}

}  // namespace orvel::layout

// The registration order of the paged rules. Elements the library does not
// declare yet have no row.
#include <array>

#include "orvel-layout/rules/deco.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/layout_measure.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/repeat.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/layout/transform.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/divider.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/model/title.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/polygon.h"
#include "orvel-library/visualize/shape.h"

namespace orvel::layout {

namespace lib = library;

namespace {

// Ties a rule to element type E for paged output by the address of E's record, the same address
// other rules compare against to recognise an element. E has to be spelled out because a rule
// takes an untyped Value, so nothing can be deduced from it. The compiler can't catch a wrong
// pairing either: a rule using as<E> would then read one element's memory as another's type. When
// adding a row, check the type against the cast inside the rule.
template <class E>
lib::NativeShowRule row(lib::NativeShowRuleFn rule) {
  return {&lib::element_record<E>(), lib::Target::Paged, rule};
}

}  // namespace

// The span points into a table local to the function, built on the first call and kept until the
// program ends, so callers may hold on to the span and no call copies the rows. Static
// initialization is thread-safe, so first calls from several threads still build it once. The
// table is const and must stay static: as an ordinary local it would be gone on return and leave
// the span dangling.
std::span<const lib::NativeShowRule> paged_show_rules() {
  // The array takes its length from the rows, so adding one needs no count to be updated. No
  // element is listed twice; keep it so. Rows depend on each other through what the rules return:
  // a link becomes a LinkMarker, whose rule yields the body, a divider becomes a block around a
  // LineElem, and a term list is built of PadElem, StackElem, StrongElem, artifacts and marker
  // tags. Taking out such a row therefore also touches the elements built from it. TermItem has no
  // row, as the term list's rule unpacks its items itself.
  static const auto table = std::array{
      row<lib::StrongElem>(&paged_show_rule_strong),
      row<lib::EmphElem>(&paged_show_rule_emph),
      row<lib::ListElem>(&paged_show_rule_list),
      row<lib::EnumElem>(&paged_show_rule_enum),
      row<lib::TermsElem>(&paged_show_rule_terms),
      row<lib::LinkMarker>(&paged_show_rule_link_marker),
      row<lib::LinkElem>(&paged_show_rule_link),
      row<lib::DirectLinkElem>(&paged_show_rule_direct_link),
      row<lib::DividerElem>(&paged_show_rule_divider),
      row<lib::TitleElem>(&paged_show_rule_title),
      row<lib::HeadingElem>(&paged_show_rule_heading),
      row<lib::FigureElem>(&paged_show_rule_figure),
      row<lib::FigureCaption>(&paged_show_rule_caption),
      row<lib::QuoteElem>(&paged_show_rule_quote),
      row<lib::FootnoteElem>(&paged_show_rule_footnote),
      row<lib::FootnoteEntry>(&paged_show_rule_footnote_entry),
      row<lib::OutlineElem>(&paged_show_rule_outline),
      row<lib::OutlineEntry>(&paged_show_rule_outline_entry),
      row<lib::RefElem>(&paged_show_rule_ref),
      row<lib::CiteGroup>(&paged_show_rule_cite_group),
      row<lib::BibliographyElem>(&paged_show_rule_bibliography),
      row<lib::CslLightElem>(&paged_show_rule_csl_light),
      row<lib::CslIndentElem>(&paged_show_rule_csl_indent),
      row<lib::TableElem>(&paged_show_rule_table),
      row<lib::TableCell>(&paged_show_rule_table_cell),
      row<lib::SubElem>(&paged_show_rule_sub),
      row<lib::SuperElem>(&paged_show_rule_super),
      row<lib::UnderlineElem>(&underline_rule),
      row<lib::OverlineElem>(&overline_rule),
      row<lib::StrikeElem>(&strike_rule),
      row<lib::HighlightElem>(&highlight_rule),
      row<lib::SmallcapsElem>(&paged_show_rule_smallcaps),
      row<lib::RawElem>(&paged_show_rule_raw),
      row<lib::RawLine>(&lib::native_body_rule),
      row<lib::AlignElem>(&paged_show_rule_align),
      row<lib::PadElem>(&paged_show_rule_pad),
      row<lib::ColumnsElem>(&paged_show_rule_columns),
      row<lib::StackElem>(&paged_show_rule_stack),
      row<lib::GridElem>(&paged_show_rule_grid),
      row<lib::GridCell>(&paged_show_rule_grid_cell),
      row<lib::MoveElem>(&paged_show_rule_move),
      row<lib::ScaleElem>(&paged_show_rule_scale),
      row<lib::RotateElem>(&paged_show_rule_rotate),
      row<lib::SkewElem>(&paged_show_rule_skew),
      row<lib::RepeatElem>(&paged_show_rule_repeat),
      row<lib::HideElem>(&paged_show_rule_hide),
      row<lib::LayoutElem>(&paged_show_rule_layout),
      row<lib::ImageElem>(&paged_show_rule_image),
      row<lib::LineElem>(&paged_show_rule_line),
      row<lib::RectElem>(&paged_show_rule_rect),
      row<lib::SquareElem>(&paged_show_rule_square),
      row<lib::EllipseElem>(&paged_show_rule_ellipse),
      row<lib::CircleElem>(&paged_show_rule_circle),
      row<lib::PolygonElem>(&paged_show_rule_polygon),
      row<lib::CurveElem>(&paged_show_rule_curve),
      row<lib::EquationElem>(&paged_show_rule_equation),
      row<lib::ArtifactElem>(&lib::native_body_rule),
      row<lib::PdfMarkerTag>(&lib::native_body_rule),
  };
  // Converts to a span over the static array, with the length taken from the array's type.
  return table;
}

}  // namespace orvel::layout

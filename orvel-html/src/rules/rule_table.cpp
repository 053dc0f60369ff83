// The registration order of the HTML rules. Elements whose rule is not
// built yet have no row.
#include <array>

#include "orvel-html/html_rules.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/divider.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/model/title.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/model/quote.h"

namespace orvel::html {

namespace lib = library;

namespace {

// Pairs element types with the functions that show them as HTML and hands the pairs out as one
// table. The row template turns an element type and a function into a rule for the HTML target,
// and html_show_rules keeps the list of those rows in static storage and returns a view of it. No
// rule runs here, since a row stores only a pointer to the element's record and a pointer to the
// function. A new rule needs its include, a function with the shared signature and one row in the
// list.
template <class E>
lib::NativeShowRule row(lib::NativeShowRuleFn rule) {
  // The rule functions share one signature, so the compiler cannot tell whether E and the rule
  // belong together. The table rule, for one, casts its argument to TableElem without a check, so
  // a wrong pair would compile and go wrong only when an element is shown.
  return {&lib::element_record<E>(), lib::Target::Html, rule};
}

}  // namespace

std::span<const lib::NativeShowRule> html_show_rules() {
  // The array is built once, on the first call, and its length is deduced from the rows, so a new
  // row needs no count changed. It has to stay static, because the returned span owns nothing and
  // would dangle over a local array.
  static const std::array rows = {
      row<lib::ParElem>(&html_show_rule_par),
      row<lib::StrongElem>(&html_show_rule_strong),
      row<lib::EmphElem>(&html_show_rule_emph),
      row<lib::ListElem>(&html_show_rule_list),
      row<lib::EnumElem>(&html_show_rule_enum),
      row<lib::TermsElem>(&html_show_rule_terms),
      row<lib::LinkElem>(&html_show_rule_link),
      row<lib::DirectLinkElem>(&html_show_rule_direct_link),
      row<lib::DividerElem>(&html_show_rule_divider),
      row<lib::TitleElem>(&html_show_rule_title),
      row<lib::HeadingElem>(&html_show_rule_heading),
      row<lib::FootnoteMarker>(&html_show_rule_footnote_marker),
      row<lib::RefElem>(&html_show_rule_ref),
      row<lib::CslLightElem>(&html_show_rule_csl_light),
      row<lib::CslIndentElem>(&html_show_rule_csl_indent),
      row<lib::TableCell>(&html_show_rule_cell),
      row<lib::SubElem>(&html_show_rule_sub),
      row<lib::SuperElem>(&html_show_rule_super),
      row<lib::UnderlineElem>(&html_show_rule_underline),
      row<lib::OverlineElem>(&html_show_rule_overline),
      row<lib::StrikeElem>(&html_show_rule_strike),
      row<lib::HighlightElem>(&html_show_rule_highlight),
      row<lib::SmallcapsElem>(&html_show_rule_smallcaps),
      row<lib::RawElem>(&html_show_rule_raw),
      row<lib::RawLine>(&html_show_rule_line),
      row<lib::ImageElem>(&html_show_rule_image),
      row<lib::math::EquationElem>(&html_show_rule_equation),
      row<lib::OutlineElem>(&html_show_rule_outline),
      row<lib::OutlineEntry>(&html_show_rule_outline_entry),
      row<lib::FootnoteElem>(&html_show_rule_footnote),
      row<lib::FootnoteContainer>(&html_show_rule_footnote_container),
      row<lib::FootnoteEntry>(&html_show_rule_footnote_entry),
      row<lib::BibliographyElem>(&html_show_rule_bibliography),
      row<lib::CiteGroup>(&html_show_rule_cite_group),
      row<lib::TableElem>(&html_show_rule_table),
      row<lib::FigureElem>(&html_show_rule_figure),
      row<lib::FigureCaption>(&html_show_rule_caption),
      row<lib::QuoteElem>(&html_show_rule_quote),
  };
  return rows;
}

}  // namespace orvel::html

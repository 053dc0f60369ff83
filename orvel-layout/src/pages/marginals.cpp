/*
 * Builds the headers, footers, backgrounds and foregrounds of a page run in two stages. The first
 * reads the page settings from the style chain once per run and keeps the resulting content and
 * resolved distances in a RunMarginals. The second takes that value for each finished page body
 * and lays its content out into frames sized for that page, since the body's size is known only
 * after the flow.
 */
#include "orvel-layout/pages/marginals.h"

#include <algorithm>

#include "flow/flow.h"
#include "orvel-layout/flow/region.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/text/page_word.h"
#include "orvel-library/text/translations.h"
#include "pages/pages.h"

namespace orvel::layout {

using library::Alignment;
using library::HorizontalAlignment;
using library::SourceResult;
using library::StyleChain;
using library::Value;
using library::VerticalAlignment;

// The em part is turned into an absolute length at the chain's font size first, and only the ratio
// depends on the base. A ratio of 0.3 with an absolute length of 2 against a base of 50 gives 17.
double resolve_rel_against(const library::Rel& rel, double base, const StyleChain& chain) {
  return rel_of(rel.ratio.v, rel.len.abs + library::resolve_em(rel.len.em, chain), base);
}

namespace {

// Builds by hand the style entry for the alignment field of AlignElem. The element record and the
// field index together identify the setting, so both must name the same element as the typed
// value.
library::Property alignment_property(Alignment align) {
  library::Property p;
  p.element = &library::element_record<library::AlignElem>();
  p.field = static_cast<uint8_t>(library::field_index<library::AlignElem>("alignment"));
  p.value = library::Rc<library::PropertyValue>(
      library::make_rc<library::TypedProperty<Alignment>>(align));
  return p;
}

// The page number, showing the final number beside it when the pattern
// has room for two.
Value numbering_marginal(const library::Numbering& numbering, const library::NumberAlignment& at) {
  // A numbering that is not a pattern asks for both numbers, while a pattern needs at least two
  // pieces: "1" shows the current page alone.
  bool both = !numbering.is_pattern() || numbering.as_pattern().pieces.size() >= 2;
  Value display = library::counter_display_elem_content(library::CounterKey::page(), numbering, both);
  // Only the horizontal part aligns the number; the vertical part chose
  // header or footer.
  if (auto x = at.a.x())
    display = library::content_styled(std::move(display),
                                      alignment_property(Alignment::horizontal(*x)));
  return display;
}

// The setting has three states: unset takes the automatic content, an explicit none gives nothing
// even if there is a page number, and given content replaces the number instead of joining it.
std::optional<Value> chosen(const library::Smart<library::OptionalContent>& setting,
                            const std::optional<Value>& automatic) {
  if (!setting.custom) return automatic;
  if (!*setting.custom) return std::nullopt;
  return (*setting.custom)->v;
}


}  // namespace

// The margin must already be resolved for the same styles, because the header and footer distances
// are taken as ratios of it.
RunMarginals prepare_marginals(const StyleChain& styles, const library::Sides<double>& margin) {
  RunMarginals out;
  // Unset gives the localized word for a page, while an explicit none gives empty content, so the
  // supplement is filled in on each path.
  auto supplement = library::page_supplement_in(styles);
  if (!supplement.custom)
    out.supplement = library::text_element_content(library::Str(library::localized_page_word(styles)));
  else if (!*supplement.custom)
    out.supplement = library::empty_content();
  else
    out.supplement = (*supplement.custom)->v;

  std::optional<Value> number;
  library::NumberAlignment at = library::page_number_align_in(styles);
  if (auto numbering = library::page_numbering_in(styles)) number = numbering_marginal(*numbering, at);
  // Anything but top, including an alignment with no vertical part, sends the number to the
  // footer. It is offered to one of the two only, so a custom footer hides a bottom number without
  // moving it to the header.
  bool top = at.a.y() == VerticalAlignment::Top;
  out.header = chosen(library::page_header_in(styles), top ? number : std::nullopt);
  out.footer = chosen(library::page_footer_in(styles), top ? std::nullopt : number);
  if (auto bg = library::page_background_in(styles)) out.background = bg->v;
  if (auto fg = library::page_foreground_in(styles)) out.foreground = fg->v;
  // Not part of the document's content for accessible output.
  using library::ArtifactKind;
  // Wrapping comes after the choice above, so an automatic page number is marked in the same way
  // as custom content.
  if (out.header) out.header = library::artifact_content(ArtifactKind::Header, std::move(*out.header));
  if (out.footer) out.footer = library::artifact_content(ArtifactKind::Footer, std::move(*out.footer));
  if (out.background)
    out.background = library::artifact_content(ArtifactKind::Background, std::move(*out.background));

  // With a top margin of 100, an ascent of 30% resolves to 30 and leaves the header 70 of height.
  out.header_ascent = resolve_rel_against(library::page_header_ascent_in(styles), margin.top, styles);
  out.footer_descent =
      resolve_rel_against(library::page_footer_descent_in(styles), margin.bottom, styles);
  return out;
}

SourceResult<std::optional<library::Frame>> lay_out_marginal(
    library::EngineContext& engine, library::SplitLocator& split, const StyleChain& styles,
    const std::optional<Value>& content, library::Size area, Alignment align) {
  // Absent content returns before a locator key is taken, so it uses up none of the run's
  // sequence.
  if (!content) return std::optional<library::Frame>();
  library::Locator locator = library::locator_next_key(split, span_key(content->span()));
  // Outermost, so that alignments set inside the marginal win.
  Value styled = library::content_styled(*content, alignment_property(align));
  // Expanding on both axes makes the frame fill its area, which gives the alignment room to act.
  LW_TRY(library::Frame frame,
         lay_out_single_frame(engine, library::ContentValue{std::move(styled)}, locator, styles,
                              library::LayoutRegion{area, {true, true}}));
  return std::optional<library::Frame>(std::move(frame));
}

SourceResult<PageMarginalFrames> lay_out_page_marginals(
    library::EngineContext& engine, library::SplitLocator& split, const StyleChain& styles,
    const RunMarginals& m, library::Size body, const library::Sides<double>& margin,
    const library::Sides<double>& bleed) {
  // Infinite lengths of opposite sign add up to NaN, which counts as 0 here.
  auto sum = [](double a, double b) {
    double s = a + b;
    return std::isnan(s) ? 0 : s;
  };
  // An ascent beyond the margin leaves no room rather than a negative one.
  double header_h = std::max(0.0, sum(margin.top, -m.header_ascent));
  double footer_h = std::max(0.0, sum(margin.bottom, -m.footer_descent));
  // Backgrounds and foregrounds cover the body, margins and bleed together: a body 400 wide with
  // margins of 50 and a bleed of 10 on each side gives 520.
  library::Size full{sum(sum(body.x, sum(margin.left, margin.right)), sum(bleed.left, bleed.right)),
                     sum(sum(body.y, sum(margin.top, margin.bottom)), sum(bleed.top, bleed.bottom))};
  Alignment centered = Alignment::both(HorizontalAlignment::Center, VerticalAlignment::Horizon);

  PageMarginalFrames out;
  // The header sits at the bottom of its area and the footer at the top of its own, so both stay
  // next to the body at the distance set by ascent and descent. The four calls share one split
  // locator, so their order matters to the keys they get.
  LW_TRY(out.header, lay_out_marginal(engine, split, styles, m.header, {body.x, header_h},
                                      Alignment::vertical(VerticalAlignment::Bottom)));
  LW_TRY(out.footer, lay_out_marginal(engine, split, styles, m.footer, {body.x, footer_h},
                                      Alignment::vertical(VerticalAlignment::Top)));
  LW_TRY(out.background, lay_out_marginal(engine, split, styles, m.background, full, centered));
  LW_TRY(out.foreground, lay_out_marginal(engine, split, styles, m.foreground, full, centered));
  return out;
}

}  // namespace orvel::layout

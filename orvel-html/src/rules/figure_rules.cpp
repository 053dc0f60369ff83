// Figures with their captions where the caption asks to stand, and quotes:
// a block quote as `blockquote` with its source, an inline one as its
// marked text alone.
#include <utility>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/text/space.h"
#include "rule_helpers.h"
#include "../content_as.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// The URL a content attribution links to, when it is a link to one.
std::optional<lib::Str> attribution_url(const lib::Attribution& attribution) {
  // A label attribution has no content to look into, so it yields no URL.
  if (attribution.kind != lib::Attribution::Kind::Content) return std::nullopt;
  const Value& content = attribution.content;
  // The kind is tested first because `as_content()` is only meaningful once the value is known to
  // hold content.
  if (!content.is(lib::ValueKind::Content) ||
      content.as_content().elem != &lib::element_record<lib::LinkElem>())
    return std::nullopt;
  const auto& link = as<lib::LinkElem>(content);
  // A link can also have no resolved destination, or one of another kind such as a location in the
  // document. Neither gives an address that a `cite` attribute could hold.
  if (!link.dest.dest || link.dest.dest->kind != lib::Destination::Kind::Url) return std::nullopt;
  return link.dest.dest->url;
}

}  // namespace

// The body, the caption and a closing paragraph break are joined in that order, or with the
// caption first when its position is the top.
SourceResult<Value> html_show_rule_figure(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& figure = as<lib::FigureElem>(elem);
  Value content = figure.body.v;
  lib::FigureCaptionSlot caption = *lib::field_get_or_style<&lib::FigureElem::caption>(figure, styles);
  if (caption.caption) {
    const Value& c = caption.caption->v;
    // The position is a field of the caption element, not of the figure, so it is resolved on the
    // caption with the figure's styles as fallback.
    const bool top = *lib::field_get_or_style<&lib::FigureCaption::position>(
                         as<lib::FigureCaption>(c), styles) == lib::CaptionPosition::Top;
    content = top ? lib::join_content(c, std::move(content)) : lib::join_content(std::move(content), c);
  }
  // The break comes last on either side the caption takes. It is a shared value, so it is given
  // the figure's span only when it has none of its own.
  Value parbreak = lib::shared_parbreak_content();
  if (parbreak.span() == lib::kDetachedSpan) parbreak.set_span(elem.span());
  content = lib::join_content(std::move(content), std::move(parbreak));
  return html_block_wrapper(html_elem_with(pico_constant("figure"), std::nullopt, std::move(content)),
                            elem.span());
}

// Placement is left to the figure rule; this one only realizes the caption's text, passes on an
// error from that, and wraps the result.
SourceResult<Value> html_show_rule_caption(const Value& elem, EngineContext& engine, StyleChain styles) {
  LW_TRY(Value body, lib::caption_realize_body(elem, engine, styles, elem.span()));
  return html_block_wrapper(html_elem_with(pico_constant("figcaption"), std::nullopt, std::move(body)),
                            elem.span());
}

// Marks are decided first, for both forms. An inline quote then returns early, and the rest builds
// the block form with its source.
SourceResult<Value> html_show_rule_quote(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& quote = as<lib::QuoteElem>(elem);
  const bool block = lib::field_get_or_style<&lib::QuoteElem::block>(quote, styles).value_or(false);
  const lib::SmartBool quotes = lib::field_get_or_style<&lib::QuoteElem::quotes>(quote, styles)
                                    .value_or(lib::SmartBool::auto_());
  const lib::OptionalAttribution attribution =
      *lib::field_get_or_style<&lib::QuoteElem::attribution>(quote, styles);
  Value body = quote.body.v;
  // An explicit setting wins over the form. Left on auto, an inline quote gets marks and a block
  // quote gets none; set to true, a block quote gets them as well.
  if (quotes.custom ? *quotes.custom : !block) body = lib::quote_body_with_marks(body, styles);

  if (!block) {
    // Inline, only a label attribution shows, as a citation after a space. An attribution given as
    // content is dropped and the body stands alone.
    if (!attribution.v || attribution.v->kind != lib::Attribution::Kind::Label) return body;
    lib::CiteElem cite;
    cite.key = lib::LabelKey{attribution.v->label};
    return lib::content_sequence(
        lib::EcoVec<Value>{std::move(body), lib::shared_space_content(), lib::make_content(std::move(cite))});
  }

  // Stays unset unless the source is a link to a URL, so other block quotes carry no attributes.
  std::optional<lib::HtmlAttrs> attrs;
  if (attribution.v)
    if (std::optional<lib::Str> url = attribution_url(*attribution.v))
      attrs.emplace().push(pico_constant("cite"), std::move(*url));
  Value shown = html_block_wrapper(
      html_elem_with(pico_constant("blockquote"), std::move(attrs), std::move(body)), elem.span());
  if (!attribution.v) return shown;
  // The source line follows the `blockquote` as a sibling, not inside it, so it isn't marked up as
  // quoted text. The paragraph break after it is added only in this case.
  shown = lib::join_content(std::move(shown),
                            lib::quote_attribution_line(*attribution.v, elem.span()));
  lib::append_parbreak(shown);
  return shown;
}

}  // namespace orvel::html

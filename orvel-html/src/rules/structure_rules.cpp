// The rules of a document's structure: the title as the page's one `h1`,
// headings one level down from it, and links as `a` elements.
#include <string>
#include <utility>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/link_records.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/title.h"
#include "orvel-library/text/space.h"
#include "../content_as.h"
#include "rule_helpers.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// Shows titles, headings and links as HTML. The title takes h1, so heading levels move down by
// one, and levels without a tag fall back to a div that carries the heading role. A link becomes
// an a element whose target depends on the kind of destination; a link to a located element needs
// the introspector to find its anchor and the documents of both ends. What can still be shown
// gives a warning through the engine and goes on, while a target that cannot be resolved ends the
// rule with an error.
lib::Diagnostic warning_at(lib::SpanBits span, std::string message) {
  lib::Diagnostic w;
  w.severity = lib::Severity::Warning;
  w.span = span;
  w.message = lib::Str(message);
  return w;
}

// Indexed by level minus one: level 1 gives h2 and level 5 gives h6. There is no h1 here because
// the title uses it.
constexpr utils::PicoString kHeadingTags[] = {pico_constant("h2"), pico_constant("h3"),
                                              pico_constant("h4"), pico_constant("h5"),
                                              pico_constant("h6")};

// The `div` standing in for a heading HTML has no tag for, and the warning
// that says so.
Value deep_heading(uint64_t level, Value body, lib::SpanBits span, EngineContext& engine) {
  // Uses the same shift by one as the tags, so a heading of level 6 gets aria-level 7 and the hint
  // speaks of h7.
  const std::string aria = std::to_string(level + 1);
  lib::Diagnostic w = warning_at(span, "heading of level " + std::to_string(level) +
                                           " was transformed to <div role=\"heading\" aria-level=\"" +
                                           aria +
                                           "\">, which is not supported by all assistive technology");
  w = lib::add_hints_to_diagnostic(
      std::move(w), {lib::Str("HTML only supports <h1> to <h6>, not <h" + aria + ">"),
                     lib::Str("you may want to restructure your document so that it doesn't "
                              "contain deep headings")});
  // The warning does not stop the export; the div is still built and returned.
  lib::sink_warn_tracked(engine, std::move(w));
  // The two attributes tell assistive technology what the tag would have said: that this is a
  // heading, and how deep it is.
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("role"), lib::Str("heading"));
  attrs.push(pico_constant("aria-level"), lib::Str(aria));
  return html_elem_with(pico_constant("div"), std::move(attrs), std::move(body));
}

lib::DiagList link_error(lib::SpanBits span, std::string_view message) {
  return lib::error_at(span, lib::Str(message));
}

// The attribute text of a link to a located element: its anchor, behind
// the relative path to its document when that is another one.
SourceResult<std::string> location_href(const lib::LinkElem& link, lib::Location dest,
                                        lib::SpanBits span, EngineContext& engine) {
  const lib::TrackedIntrospector introspector = lib::engine_introspector(engine);
  // The link's own location is needed to know which document it stands in, since a relative path
  // depends on both ends.
  support::expect(link.location.has_value(), "a shown link has a location");
  // Either path may be absent, which means that the element belongs to no document with a path.
  // The checks below sort out the four combinations.
  std::optional<lib::Str> own = lib::location_document_path(engine, *link.location, span);
  std::optional<lib::Str> theirs = lib::location_document_path(engine, dest, span);
  std::optional<lib::Str> anchor = lib::introspector_location_anchor_tracked(introspector, dest);
  // Recorded before any of the checks can return, so the lookup of the anchor is on record even if
  // it found nothing.
  lib::sink_push_record_tracked(
      engine, lib::RecordRef(lib::make_rc<lib::LinkAnchorIntrospection>(dest, span)));
  if (!anchor) return support::err(link_error(span, "failed to determine link anchor"));
  // After these two checks the paths are either both present or both absent, so reading theirs
  // below is valid whenever own is present.
  if (own && !theirs) return support::err(link_error(span, "link destination is not within a document"));
  if (!own && theirs) return support::err(link_error(span, "failed to resolve cross-link"));

  // Starts as a link within the same document and is replaced only when both paths exist and
  // differ. A link from a.html to b.html therefore carries both paths and the anchor, while one
  // inside a.html needs the anchor alone.
  lib::LinkDestination target = lib::SameDocumentLink{std::string(anchor->view())};
  if (own && *own != *theirs)
    target = lib::OtherDocumentLink{std::string(own->view()), std::string(theirs->view()),
                                    std::string(anchor->view())};
  auto url = lib::relative_document_url(target);
  if (!url) return support::err(lib::error_at(span, std::move(url).error()));
  return std::move(*url);
}

}  // namespace

SourceResult<Value> html_show_rule_title(const Value& elem, EngineContext&, StyleChain styles) {
  // The body comes from the element together with the styles, and may fail to resolve; the error
  // then carries its hints and points at the title.
  auto body = lib::resolve_title_body(as<lib::TitleElem>(elem).body, styles);
  if (!body) return support::err(lib::hinted_error_at(elem.span(), std::move(body).error()));
  return html_block_wrapper(html_elem_with(pico_constant("h1"), std::nullopt, std::move(*body)),
                            elem.span());
}

SourceResult<Value> html_show_rule_heading(const Value& elem, EngineContext& engine,
                                           StyleChain styles) {
  const auto& heading = as<lib::HeadingElem>(elem);
  Value body = heading.body.v;
  // The heading's own numbering wins over the one from the styles. Without any numbering the body
  // is used as it is.
  std::optional<lib::Numbering> numbering =
      *lib::field_get_or_style<&lib::HeadingElem::numbering>(heading, styles);
  if (numbering) {
    support::expect(heading.location.has_value(), "a numbered heading has a location");
    // The number is the heading counter's value at this heading's place in the document, which is
    // why a location is required here but not for a heading without a number.
    LW_TRY(Value number, lib::counter_display_at(lib::heading_counter(), engine,
                                                 *heading.location, styles, *numbering,
                                                 elem.span()));
    // A number that has no source position takes the heading's, while one that already has its own
    // keeps it.
    if (number.span() == lib::kDetachedSpan) number.set_span(elem.span());
    // The order is number, space, body, all inside the heading tag, so the number is part of the
    // heading's text.
    body = lib::join_content(lib::join_content(std::move(number), lib::shared_space_content()),
                             std::move(body));
  }
  const uint64_t level = lib::heading_resolved_level(heading, styles);
  // The level must be at least 1, or the index would wrap around. Levels 1 to 5 have a tag; 6 and
  // deeper go to deep_heading.
  Value html = level <= 5 ? html_elem_with(kHeadingTags[level - 1], std::nullopt, std::move(body))
                          : deep_heading(level, std::move(body), elem.span(), engine);
  return html_block_wrapper(std::move(html), elem.span());
}

SourceResult<Value> html_show_rule_link(const Value& elem, EngineContext& engine, StyleChain) {
  const auto& link = as<lib::LinkElem>(elem);
  const lib::SpanBits span = elem.span();
  // Resolving may fail, for example for a target that is not found, and then the rule returns that
  // error and writes no element.
  LW_TRY(lib::Destination dest, lib::resolve_link_destination(link.dest, engine, span));
  // Stays empty unless a target is found. An a element without href is valid HTML and keeps the
  // link's body visible.
  std::optional<lib::HtmlAttrs> attrs;
  switch (dest.kind) {
    case lib::Destination::Kind::Url:
      // A script URL would run in the reader's browser: such a link is
      // written without its target.
      if (!lib::link_url_is_safe(dest.url.view())) {
        lib::sink_warn_tracked(
            engine, warning_at(span, "link with an unsafe URL was ignored during HTML export"));
        break;
      }
      attrs.emplace().push(pico_constant("href"), dest.url);
      break;
    case lib::Destination::Kind::Position:
      // A position is a point in a paged layout and gets no address here, so the body is kept and
      // the target dropped with a warning.
      lib::sink_warn_tracked(engine,
                             warning_at(span, "positional link was ignored during HTML export"));
      break;
    case lib::Destination::Kind::Location: {
      // Unlike the two cases above, a failure here is an error and not a warning.
      LW_TRY(std::string href, location_href(link, dest.location, span, engine));
      attrs.emplace().push(pico_constant("href"), lib::Str(href));
      break;
    }
  }
  return html_elem_with(pico_constant("a"), std::move(attrs), link.body.v);
}

}  // namespace orvel::html

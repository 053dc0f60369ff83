// Outlines as a `nav` of nested lists, each entry a link to its element
// showing the element's number, a separator and its outline body.
#include <algorithm>
#include <utility>

#include "orvel-html/html_rules.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/text/space.h"
#include "rule_helpers.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

Value prefix_span(Value prefix) {
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("class"), lib::Str("prefix"));
  return html_elem_with(pico_constant("span"), std::move(attrs), std::move(prefix));
}

// Between a figure's number and its body stands its caption's separator.
Value entry_separator(const Value& element, const StyleChain& styles) {
  // Any element other than a figure has a plain space between number and body.
  if (element.as_content().elem != &lib::element_record<lib::FigureElem>())
    return lib::shared_space_content();
  const auto& figure = static_cast<const lib::FigureElem&>(*element.as_content().header);
  // A separator set on the figure's own caption wins. A figure without a caption, or whose caption
  // leaves the separator on auto, falls through to the one the styles give.
  if (figure.caption && figure.caption->caption) {
    const auto& caption =
        static_cast<const lib::FigureCaption&>(*figure.caption->caption->v.as_content().header);
    if (caption.separator && caption.separator->custom) return caption.separator->custom->v;
  }
  return lib::caption_separator_in(styles);
}

}  // namespace

// All entries are collected first, then nested by level into a tree, and only then turned into
// lists. An error while collecting thus returns before any markup exists.
SourceResult<Value> html_show_rule_outline(const Value& elem, EngineContext& engine,
                                           StyleChain styles) {
  std::optional<Value> title = lib::outline_resolve_title(elem, elem.span(), styles);
  lib::OutlineCollection collection = lib::outline_collect_entries(elem, engine, styles);
  std::vector<lib::OutlineStep> steps;
  steps.reserve(collection.count);
  std::optional<lib::DiagList> error;
  // The loop stops both at the end and on a failure, so `error` has to be checked before the steps
  // are used.
  while (std::optional<lib::OutlineStep> step = lib::next_outline_entry(collection, error))
    steps.push_back(std::move(*step));
  if (error) return support::err(std::move(*error));

  std::vector<OutlineListEntry> roots;
  // Zero means that nothing hidden is pending, which relies on real levels starting at 1.
  uint64_t pending = 0;  // the smallest level of hidden entries since the last shown one
  for (lib::OutlineStep& step : steps) {
    if (!step.included) {
      pending = pending == 0 ? step.level : std::min(pending, step.level);
      continue;
    }
    // Hidden entries still close the branches they would have closed if shown. Take levels 1, 2, a
    // hidden 2, then 3: the target for the last is min(2, 3) = 2, so it lands beside the shown 2
    // under the 1. Without `pending` it would wrongly nest under that shown 2.
    const uint64_t target = pending == 0 ? step.level : std::min(pending, step.level);
    // The search starts from the roots for every entry and follows the last entry of each list
    // while its level is below the target. Starting afresh matters, since a push may move the
    // entries that an older pointer led into.
    std::vector<OutlineListEntry>* list = &roots;
    while (!list->empty() && list->back().level < target) list = &list->back().children;
    // The entry keeps its real level, not the target, so later entries are compared with what it
    // truly is.
    list->push_back(OutlineListEntry{std::move(step.entry), {}, step.level});
    pending = 0;
  }
  steps.clear();
  // With no shown entries this still gives an `ol`, only an empty one.
  Value list = outline_entries_list(std::move(roots));
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("role"), lib::Str("doc-toc"));
  Value body = lib::join_content(title ? std::move(*title) : lib::empty_content(), std::move(list));
  return html_block_wrapper(html_elem_with(pico_constant("nav"), std::move(attrs), std::move(body)),
                            elem.span());
}

// The number, separator and body are put together first and then wrapped in one link, so the whole
// entry can be clicked. Each fallible step returns its error at once.
SourceResult<Value> html_show_rule_outline_entry(const Value& elem, EngineContext& engine,
                                                 StyleChain styles) {
  const auto& entry = static_cast<const lib::OutlineEntry&>(*elem.as_content().header);
  const lib::SpanBits span = elem.span();
  LW_TRY(Value body, lib::outline_entry_body(elem, span));
  LW_TRY(std::optional<Value> prefix, lib::outline_entry_prefix(elem, engine, styles, span));
  Value text = std::move(body);
  // An element without a number shows its body alone, with no separator in front.
  if (prefix)
    text = lib::content_sequence(lib::EcoVec<Value>{
        prefix_span(std::move(*prefix)), entry_separator(entry.element.v, styles), std::move(text)});
  LW_TRY(lib::Location location, lib::outline_entry_location(elem, span));
  // The target is a location in the document, not a URL, so the link leads to the outlined element
  // itself.
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = location;
  lib::LinkElem link;
  link.dest = lib::LinkTarget{std::move(dest), 0};
  link.body = lib::ContentValue{std::move(text)};
  return lib::make_content(std::move(link));
}

}  // namespace orvel::html

// Outlines: the title heading, then one entry per listed element; each entry
// a link to its element around the indented prefix and inner content.
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/pdf/marker_tag.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

SourceResult<Value> paged_show_rule_outline(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  lib::EcoVec<Value> parts;
  if (auto title = lib::outline_resolve_title(elem, elem.span(), styles))
    parts.push_back(std::move(*title));
  lib::OutlineCollection found = lib::outline_collect_entries(elem, engine, styles);
  lib::EcoVec<Value> entries;
  for (const Value& e : found.elements) {
    LW_TRY(lib::OutlineStep step, lib::outlinable_entry_of(found, e));
    if (step.included) entries.push_back(std::move(step.entry));
  }
  if (!entries.empty()) parts.push_back(lib::pdf_marker_outline_body(lib::content_sequence(std::move(entries))));
  return lib::content_sequence(std::move(parts));
}

SourceResult<Value> paged_show_rule_outline_entry(const Value& elem, EngineContext& engine,
                                                  StyleChain styles) {
  const auto& entry = as<lib::OutlineEntry>(elem);
  LW_TRY(std::optional<Value> prefix, lib::outline_entry_prefix(elem, engine, styles, elem.span()));
  LW_TRY(Value inner, lib::outline_entry_inner(elem, engine, styles, elem.span()));
  LW_TRY(Value body, lib::outline_entry_indented(elem, std::move(prefix), std::move(inner),
                                                 lib::Length{0, 0.5}, engine, styles, elem.span()));
  // A located element: the page display above has failed otherwise.
  const auto& location = entry.element.v.as_content().header->location;
  support::expect(location.has_value(), "a listed element has a location");
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = *location;
  lib::LinkElem link;
  link.dest = lib::LinkTarget{std::move(dest), 0};
  link.body = lib::ContentValue{std::move(body)};
  return lib::make_content(std::move(link));
}

}  // namespace orvel::layout

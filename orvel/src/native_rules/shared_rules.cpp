/*
 * Holds show rules that share one signature, so the registry can store their addresses. Two
 * produce a value, by calling a function or by forwarding to the counter display. The other three
 * return an error for any element they are given.
 */
#include "shared_rules.h"

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/counter_display.h"
#include "internal_error.h"
#include "orvel-utils/source_position.h"

namespace orvel {

SourceResult<Value> context_show_rule(const Value& elem, EngineContext& engine,
                                      StyleChain styles) {
  const library::ContentRef c = elem.as_content();
  // The cast is unchecked, so this rule may be registered for ContextElem and no other element.
  const auto& context = static_cast<const library::ContextElem&>(*c.header);
  library::CallContext call{c.header->location, styles};
  // The empty arguments stand where the function was written, whatever span
  // the element has been given since.
  LW_TRY(Value shown, library::call_func(context.func, engine, call,
                                         library::Args(context.func.span(), {})));
  // The function may return a value that is not content, such as a number, so the result is
  // converted for display.
  return library::value_display(std::move(shown));
}

SourceResult<Value> counter_display_rule(const Value& elem, EngineContext& engine,
                                         StyleChain styles) {
  return library::counter_display_show(elem, engine, styles);
}

SourceResult<Value> asset_rule(const Value& elem, EngineContext&, StyleChain) {
  library::HintedMessage m;
  m.push_back(library::Str("assets are only supported in the bundle target"));
  m.push_back(library::Str("try enabling the bundle target"));
  // The error carries the element's span, so it points at the asset in the document.
  return support::err(library::hinted_error_at(elem.span(), std::move(m)));
}

SourceResult<Value> document_rule(const Value& elem, EngineContext&, StyleChain) {
  library::HintedMessage m;
  m.push_back(library::Str("constructing a document is only supported in the bundle target"));
  m.push_back(library::Str("try enabling the bundle target"));
  m.push_back(library::Str("or use a `set document(..)` rule to configure metadata"));
  return support::err(library::hinted_error_at(elem.span(), std::move(m)));
}

// For an element named "pad" the message reads "the native show rule of `pad` is not available
// yet", with the position of this call added by internal_error.
SourceResult<Value> pending_rule(const Value& elem, EngineContext&, StyleChain) {
  return support::err(internal_error(
      "the native show rule of `" + std::string(elem.as_content().elem->name) +
      "` is not available yet",
      utils::source_position("orvel/")));
}

}  // namespace orvel

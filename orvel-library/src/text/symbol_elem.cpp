// The symbol element's own glue: its constructor takes a symbol's text as
// readily as a string.
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

SourceResult<Value> SymbolElem::construct(EngineContext&, Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("text"));
  auto text = cast_value_to_str(std::move(taken->value));
  if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
  SymbolElem e;
  e.text = std::move(*text);
  return make_content(std::move(e));
}

}  // namespace orvel::library

// The symbol element's own glue: its constructor takes a symbol's text as
// readily as a string.
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

SourceResult<Value> SymbolElem::construct(EngineContext&, Args& args) {
  SymbolElem e;
  LW_TRY(e.text, args_expect_text(args));
  return make_content(std::move(e));
}

}  // namespace orvel::library

#include "orvel-library/model/counter_display.h"

#include "orvel-library/foundations/func.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/text/raw.h"

namespace orvel::library {

SourceResult<Value> counter_display_at(const Counter& counter, EngineContext& engine,
                                       Location location, const StyleChain& styles,
                                       const Numbering& numbering, SpanBits span) {
  LW_TRY(CounterState state, counter_state_at(counter.key(), engine, location, span));
  std::vector<uint64_t> numbers = state.to_vector();
  Value shown;
  if (numbering.is_pattern()) {
    // With an engine at hand applying a pattern cannot fail.
    auto text = numbering_pattern_apply(numbering.as_pattern(), numbers, &engine, span);
    shown = Value::str(std::move(*text));
  } else {
    CallContext context{location, styles};
    LW_TRY(shown, call_with_numbers(numbering.as_func(), engine, context, numbers));
  }
  return value_display(std::move(shown));
}

}  // namespace orvel::library

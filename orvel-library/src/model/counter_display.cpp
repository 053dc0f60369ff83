/*
 * Displays a counter as it stands at a given location: its state there is fetched, run through the
 * numbering with that location and styles as context, and turned into displayable content; an
 * error at either step is returned.
 */
#include "orvel-library/model/counter_display.h"

#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/text/raw.h"

namespace orvel::library {

SourceResult<Value> counter_display_at(const Counter& counter, EngineContext& engine,
                                       Location location, const StyleChain& styles,
                                       const Numbering& numbering, SpanBits span) {
  LW_TRY(CounterState state, counter_state_at(counter.key(), engine, location, span));
  CallContext context{location, styles};
  LW_TRY(Value shown, numbering_apply(numbering, engine, context, span, state.to_vector()));
  return value_display(std::move(shown));
}

}  // namespace orvel::library

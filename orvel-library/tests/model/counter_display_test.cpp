/*
 * Displays a counter at a location and checks the text, for numbering patterns and for a numbering
 * function that fails. Updates are placed in a layout, a probe marks where to read, and the
 * finished document is wrapped in a Reader, which supplies the engine for the call and the sink in
 * which warnings and records are checked afterwards.
 */
#include "orvel-library/model/counter_display.h"

#include <gtest/gtest.h>

#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/plain_text.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const CounterKey kCounterDisplayKey = CounterKey::str(Str("display"));

// The parse result is dereferenced unchecked, so only well-formed patterns may be passed.
Numbering counter_display_pattern(std::string_view text) { return Numbering::pattern(*parse_numbering_pattern(text)); }

std::string counter_display_shown(const SourceResult<Value>& r) {
  if (!r) return "error: " + r.error()[0].message.str();
  std::string out;
  content_plain_text(*r, out);
  return out;
}

}  // namespace

TEST(CounterDisplay, ShowsTheStateAtTheLocationThroughTheNumbering) {
  Layout l;
  // The first step gives 1, and two steps on the second level give 1.1 and then 1.2. The probe
  // follows all three, so it reads 1.2: `1.a)` shows `1.b)` and `I.1` shows `I.2`.
  l.place(step_update(kCounterDisplayKey), 1);
  l.place(step_update(kCounterDisplayKey, 2), 1);
  l.place(step_update(kCounterDisplayKey, 2), 1);
  Location at = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  StyleChain styles;
  Counter counter(kCounterDisplayKey);
  EXPECT_EQ(counter_display_shown(counter_display_at(counter, r.engine, at, styles, counter_display_pattern("1.a)"), 9)), "1.b)");
  EXPECT_EQ(counter_display_shown(counter_display_at(counter, r.engine, at, styles, counter_display_pattern("I.1"), 9)), "I.2");
  // A number the kind cannot write warns at the span and shows digits.
  Layout zero;
  // Letters start at one, so zero has none. Display must still succeed, with a warning that
  // carries the span passed in, 9.
  zero.place(set_update(kCounterDisplayKey, CounterState{0}), 1);
  Location z = zero.probe(1);
  auto zero_doc = zero.finish();
  Reader zr(*zero_doc);
  EXPECT_EQ(counter_display_shown(counter_display_at(counter, zr.engine, z, styles, counter_display_pattern("a"), 9)), "0");
  ASSERT_EQ(zr.sink.warnings().size(), 1u);
  EXPECT_EQ(zr.sink.warnings()[0].span, 9u);
  // The read is recorded for the convergence check.
  EXPECT_FALSE(zr.sink.records().empty());
}

TEST(CounterDisplay, AFailingNumberingFunctionIsTheError) {
  Reader r(empty_introspector());
  // This function fails with its own message, which must come through as the result's error.
  Numbering failing = Numbering::func(Value::func_native(&placeholder_function<"nope">()));
  auto out = counter_display_at(Counter(kCounterDisplayKey), r.engine, loc(1), StyleChain(), failing, 9);
  EXPECT_EQ(counter_display_shown(out), "error: `nope` is not available yet");
}

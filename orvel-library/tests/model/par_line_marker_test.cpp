// The line marker that inline layout leaves on every numbered line: made by
// layout alone, located but not selectable, and never a step of its own
// counter.
#include "orvel-library/model/par_line_marker.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/model/numbering_pattern.h"

using namespace orvel::library;
using orvel::library::testing::Layout;
using orvel::library::testing::make_args;
using orvel::library::testing::MemoOff;
using orvel::library::testing::numbers;
using orvel::library::testing::Reader;

namespace {

Value marker() {
  ParLineMarkerElem elem;
  elem.numbering = Numbering::pattern(*parse_numbering_pattern("1"));
  return make_content(std::move(elem));
}

TEST(ParLineMarker, OnlyLayoutMakesOne) {
  const ElementRecord& rec = element_record<ParLineMarkerElem>();
  EngineContext engine;
  Args none = make_args({});
  auto made = rec.construct(engine, none);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "cannot be constructed manually");
  Args empty = make_args({});
  auto set = rec.set(engine, empty);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
  EXPECT_TRUE(rec.capabilities.has(Capability::Locatable));
  EXPECT_TRUE(rec.capabilities.has(Capability::NotSelectable));
  EXPECT_EQ(rec.name, "par-line-marker");
  EXPECT_EQ(debug_string(marker()),
            "ParLineMarker { numbering: Pattern(1), number_align: Auto, number_margin: Start, "
            "number_clearance: Auto }");
}

TEST(ParLineMarker, MarkersNeverStepTheirCounter) {
  MemoOff memo;
  Layout layout;
  for (int i = 0; i < 5; ++i) layout.place(marker(), 1);
  Location after = layout.probe(1);
  auto doc = layout.finish();
  Reader r(*doc);
  CounterKey lines = CounterKey::selector(Selector::elem(&element_record<ParLineMarkerElem>()));
  EXPECT_EQ(numbers(counter_state_at(lines, r.engine, after, kDetachedSpan)), "0");
}

}  // namespace

// The line marker that inline layout leaves on every numbered line: made by
// layout alone, located but not selectable, and never a step of its own
// counter.
#include "orvel-library/model/par_line_marker.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/model/numbering_pattern.h"

using namespace orvel::library;
using orvel::library::testing::Layout;
using orvel::library::testing::make_args;
using orvel::library::testing::MemoOff;
using orvel::library::testing::numbers;
using orvel::library::testing::Reader;

namespace {

ParLineMarkerElem marker_elem() {
  ParLineMarkerElem elem;
  // Only the numbering is set; the other settings keep their defaults, which the debug text below
  // spells out as Auto, Start and Auto.
  elem.numbering = Numbering::pattern(*parse_numbering_pattern("1"));
  return elem;
}

// Builds new content on each call, so comparing two results tests equality by value and not by
// shared storage.
Value par_line_marker_marker() { return make_content(marker_elem()); }

TEST(ParLineMarker, OnlyLayoutMakesOne) {
  const ElementRecord& rec = element_record<ParLineMarkerElem>();
  EngineContext engine;
  Args none = make_args({});
  auto made = rec.construct(engine, none);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "cannot be constructed manually");
  Args empty = make_args({});
  // Setting with no arguments succeeds and yields no styles, in contrast to construction, which is
  // refused even then.
  auto set = rec.set(engine, empty);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
  EXPECT_TRUE(rec.capabilities.has(Capability::Locatable));
  EXPECT_TRUE(rec.capabilities.has(Capability::NotSelectable));
  EXPECT_TRUE(rec.capabilities.has(Capability::Counted));
  EXPECT_EQ(rec.name, "par-line-marker");
  // Bound nowhere (the global names are checked against their list
  // elsewhere), and its settings are internal: no field to read, set or pass.
  EXPECT_EQ(rec.scope, nullptr);
  EXPECT_TRUE(rec.fields.empty());
  EXPECT_FALSE(rec.field_id("numbering").has_value());
  EXPECT_FALSE(rec.field_id("number-margin").has_value());
  // The debug text lists all four settings although the field table is empty, so it does not
  // depend on that table.
  EXPECT_EQ(debug_string(par_line_marker_marker()),
            "ParLineMarker { numbering: Pattern(1), number_align: Auto, number_margin: Start, "
            "number_clearance: Auto }");
}

// The flow tells lines apart by their markers' hashes, so every setting
// must count, although none is a field.
TEST(ParLineMarker, EverySettingCountsForHashAndEquality) {
  // Two markers built separately with the same settings must match first; otherwise the
  // differences found below would prove nothing.
  const Value base = par_line_marker_marker();
  EXPECT_TRUE(value_equal(base, par_line_marker_marker()));
  EXPECT_EQ(content_data_hash(base.as_content()), content_data_hash(par_line_marker_marker().as_content()));
  struct Case {
    const char* what;
    void (*change)(ParLineMarkerElem&);
  };
  for (const Case& c : {
           Case{"numbering",
                [](ParLineMarkerElem& m) {
                  m.numbering = Numbering::pattern(*parse_numbering_pattern("a"));
                }},
           Case{"number_align",
                [](ParLineMarkerElem& m) {
                  m.number_align = SmartHAlignment::of(HorizontalAlignment::Right);
                }},
           Case{"number_margin", [](ParLineMarkerElem& m) { m.number_margin = OuterHAlignment::End; }},
           Case{"number_clearance",
                [](ParLineMarkerElem& m) {
                  m.number_clearance = SmartLength::of(Length::pt(3));
                }},
       }) {
    // Starts again from the base marker for each case, so exactly one setting differs and a
    // failure names the setting that equality or the hash overlooks.
    ParLineMarkerElem elem = marker_elem();
    c.change(elem);
    const Value other = make_content(std::move(elem));
    EXPECT_FALSE(value_equal(base, other)) << c.what;
    EXPECT_NE(content_data_hash(base.as_content()), content_data_hash(other.as_content())) << c.what;
  }
}

TEST(ParLineMarker, MarkersNeverStepTheirCounter) {
  MemoOff memo;
  Layout layout;
  // Five markers are placed before the probe, so a marker that stepped its counter would make the
  // reading 5. The probe has to be taken before the layout is finished, and the reader works on
  // the finished document.
  for (int i = 0; i < 5; ++i) layout.place(par_line_marker_marker(), 1);
  Location after = layout.probe(1);
  auto doc = layout.finish();
  Reader r(*doc);
  // The key selects the marker element itself, the one counter these markers could be expected to
  // step. Its state after all five is still the initial 0.
  CounterKey lines = CounterKey::selector(Selector::elem(&element_record<ParLineMarkerElem>()));
  EXPECT_EQ(numbers(counter_state_at(lines, r.engine, after, kDetachedSpan)), "0");
}

}  // namespace

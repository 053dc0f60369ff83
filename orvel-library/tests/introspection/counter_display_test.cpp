/*
 * Lays out small documents by hand and compares what a counter displays with the expected text. A
 * layout is filled in document order and then finished into an introspector, which a reader wraps
 * in an engine context whose sink collects the records of each query. The numbering shown is the
 * one given by the caller, else that of the counted element at the location, else the one from the
 * styles, else a plain fallback.
 */
#include <gtest/gtest.h>

#include "counter_fixture.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/introspection/counter_records.h"
#include "orvel-library/introspection/location_records.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/model/numbering_pattern.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace orvel::library::testing {

// A heading with a numbering of its own, named as the counted heading is.
class NumberedHeading : public ContentHeader {
 public:
  // The outer optional tells whether the heading sets a numbering at all, and the inner one
  // whether that setting is a numbering or none. Left unset, the styles decide.
  std::optional<std::optional<Numbering>> numbering;
  int64_t level = 1;
  static constexpr ElementInfo info{"heading", "Heading", "A numbered heading.", "NumberedHeading"};
  static auto fields() {
    return FieldList{Settable<&NumberedHeading::numbering>{
        "numbering", "How to number the heading.",
        [] { return std::optional<Numbering>(); }}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  // A heading without a numbering leaves its counter as it was.
  static std::optional<CounterUpdate> counter_update(const ContentRef& c) {
    const auto& h = static_cast<const NumberedHeading&>(*c.header);
    // Only an explicit none skips the step; an unset field still counts.
    if (h.numbering && !*h.numbering) return std::nullopt;
    return CounterUpdate::of_step(static_cast<uint64_t>(h.level));
  }
};

}  // namespace orvel::library::testing

// The record has to be instantiated here because the element class exists only in this test, and
// at a scope that encloses the library's namespace, as the language demands.
template const ElementRecord& orvel::library::element_record<NumberedHeading>();

namespace {

CounterKey kNamedKey() { return CounterKey::str(Str("d")); }

// The parse result is unwrapped without a check, so the text must be a valid pattern.
Numbering pattern_of(std::string_view text) {
  return Numbering::pattern(parse_numbering_pattern(text).value());
}

Value counter_display_numbered(int64_t level, std::optional<std::optional<Numbering>> numbering = std::nullopt) {
  NumberedHeading h;
  h.level = level;
  h.numbering = std::move(numbering);
  return make_content(std::move(h));
}

CounterKey numbered_key() {
  return CounterKey::selector(Selector::elem(&element_record<NumberedHeading>()));
}

// Styles setting the heading's numbering.
Styles heading_numbering_style(std::string_view text) {
  Args args(1, {});
  // The pattern goes in as a plain string, and the element's own set call turns it into a
  // numbering.
  args.push_named(Str("numbering"), Value::str(Str(text)));
  EngineContext engine;
  return element_record<NumberedHeading>().set(engine, args).value();
}

std::string displayed(const SourceResult<Value>& r) { return outcome(r); }

}  // namespace

TEST(CountedElements, AHeadingWithoutNumberingRepeatsThePreviousState) {
  Layout l;
  l.place(counter_display_numbered(1), 1);
  // The empty inner optional fills the outer one, so this heading has its numbering set to none
  // and the count stays at 1. Passing std::nullopt instead would leave the field unset and step
  // the counter to 2.
  l.place(counter_display_numbered(1, std::optional<Numbering>()), 1);
  Location between = l.probe(1);
  l.place(counter_display_numbered(2), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(numbered_key(), r.engine, between, 1)), "1");
  EXPECT_EQ(numbers(counter_state_at(numbered_key(), r.engine, after, 1)), "1, 1");
}

TEST(CounterDisplay, AutomaticNumberingOfTheCountedElement) {
  Layout l;
  l.place(counter_display_numbered(1), 1);
  l.place(counter_display_numbered(1), 1);
  l.place(counter_display_numbered(2), 1);
  l.place(counter_display_numbered(2), 1);
  // The headings count 1, 2, then 2.1, 2.2 and 2.3, and a heading's own step is included at its
  // location. Both this heading and the probe after it therefore read the state 2, 3.
  Location here = l.place(counter_display_numbered(2, pattern_of("I.i")), 1);
  Location probe = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  Styles style = heading_numbering_style("1.a");
  Styles none;
  auto show = [&](Location at, const Styles& styles) {
    CallContext context;
    context.location = at;
    context.styles = StyleChain(styles);
    return displayed(counter_display_content(numbered_key(), r.engine, context, 5, std::nullopt,
                                             std::nullopt, false));
  };
  // The probe is not a counted heading, so the styles supply the pattern and 1.a writes the 3 as
  // c. With no styles set, the fallback joins the numbers with a dot.
  EXPECT_EQ(show(probe, style), "\"2.c\"");
  EXPECT_EQ(show(probe, none), "\"2.3\"");
  // Inside the heading's own show rule its numbering wins over the styles.
  EXPECT_EQ(show(here, style), "\"II.iii\"");
  // A given numbering is used as it is; without styles the fallback holds.
  CallContext bare;
  bare.location = probe;
  EXPECT_EQ(displayed(counter_display_content(numbered_key(), r.engine, bare, 5, std::nullopt,
                                              std::nullopt, false)),
            "\"2.3\"");
  // A pattern with one counting symbol is repeated for further numbers: its prefix comes before
  // each of them and its suffix only once at the end, so 2, 3 becomes (2(3).
  EXPECT_EQ(displayed(counter_display_content(numbered_key(), r.engine, bare, 5,
                                              pattern_of("(1)"), std::nullopt, false)),
            "\"(2(3)\"");
}

TEST(CounterDisplay, NamedAndPageCounters) {
  Layout l;
  l.place(set_update(kNamedKey(), {1, 2}), 1);
  Location on7 = l.probe(7);
  auto doc = l.finish(10);
  Reader r(*doc);
  Styles none;
  CallContext context;
  context.location = on7;
  context.styles = StyleChain(none);
  EXPECT_EQ(displayed(counter_display_content(kNamedKey(), r.engine, context, 5, std::nullopt,
                                              std::nullopt, false)),
            "\"1.2\"");
  // The first display has already left records, so the check starts from their number and looks
  // only at what the page counter adds.
  size_t before = r.sink.records().size();
  EXPECT_EQ(displayed(counter_display_content(CounterKey::page(), r.engine, context, 5,
                                              std::nullopt, std::nullopt, false)),
            "\"7\"");
  // The counter's record and the page numbering's.
  ASSERT_EQ(r.sink.records().size(), before + 2);
  EXPECT_EQ(r.sink.records()[before + 1]->type_id(), PageNumberingIntrospection::kTypeId);
}

TEST(CounterDisplay, BothShowsTheCurrentAndFinalCount) {
  Layout l;
  Location on3 = l.probe(3);
  // The update stands between the two probes, so only the later one reads the empty state that it
  // sets.
  l.place(set_update(kNamedKey(), {}), 4);
  Location on5 = l.probe(5);
  auto doc = l.finish(10);
  Reader r(*doc);
  CallContext context;
  context.location = on3;
  auto both = [&](const CounterKey& key) {
    return displayed(counter_display_content(key, r.engine, context, 5, pattern_of("1 / 1"),
                                             std::nullopt, true));
  };
  // The pattern has two counting places. The current count fills the first and the final count the
  // second, so page 3 of a document finished with ten pages reads 3 / 10.
  EXPECT_EQ(both(CounterKey::page()), "\"3 / 10\"");
  // The lambda holds the context by reference, so moving it here changes where the next call
  // reads.
  context.location = on5;
  EXPECT_EQ(both(kNamedKey()), "\"1 / 1\"");  // empty states show 1
  EXPECT_EQ(r.sink.records().back()->type_id(), CounterBothIntrospection::kTypeId);
}

TEST(CounterDisplay, AtRunsTheNumberingThere) {
  // The callback answers where it was called.
  static const Routines routines{
      .call_closure = [](EngineContext&, CallContext& context, const Value&,
                         Args&&) -> SourceResult<Value> {
        return context.location ? location_value(*context.location) : Value::none();
      }};
  Layout l;
  Location x = l.probe(2, "x");
  auto doc = l.finish();
  Reader r(*doc);
  // This replaces the routines that the reader installed, so calling the numbering reaches the
  // callback above and the body of the lambda passed as f does not run.
  r.engine.routines = &routines;
  CallContext context;
  // The caller stands at a location that is not in the document. Getting x back shows that the
  // numbering ran in a context moved to the labelled element.
  context.location = loc(9999);
  Value f = lambda([](Args&) -> SourceResult<Value> { return Value::none(); });
  auto shown = counter_display_content(kNamedKey(), r.engine, context, 5, Numbering::func(f),
                                       Selector::label(label_id("x")), false);
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(repr_string(*shown), repr_string(location_value(x)));
}

TEST(CounterDisplay, MethodArguments) {
  Reader r(empty_introspector());
  auto call = [&](std::initializer_list<std::pair<const char*, Value>> more,
                  std::optional<Location> here = {}) {
    Args args = make_args(more);
    // The counter goes in front as the first positional argument, with span 9. An error marked @10
    // thus points at the argument under test and not at the counter.
    args.items.insert(0, Arg{std::nullopt, counter_value(kNamedKey()), 9, 9});
    CallContext context;
    context.location = here;
    return outcome(call_func(Value::func_native(&counter_display_record()), r.engine, context,
                             std::move(args)));
  };
  // The empty introspector holds no updates, so the counter still has its initial 0.
  EXPECT_EQ(call({}, loc(1)), "\"0\"");
  EXPECT_EQ(call({{nullptr, vstr("(1)")}}, loc(1)), "\"(0)\"");
  EXPECT_EQ(call({{nullptr, vint(1)}}, loc(1)),
            "error: expected string, function, or auto, found integer @10");
  EXPECT_EQ(call({{nullptr, vstr("")}}, loc(1)), "error: invalid numbering pattern @10");
  EXPECT_EQ(call({{"at", vint(1)}}, loc(1)),
            "error: expected label, function, location, or selector, found integer @10");
  EXPECT_EQ(call({{"both", vint(1)}}, loc(1)), "error: expected boolean, found integer @10");
  // The first 50 characters are exactly the message and its span; what follows them is not
  // compared.
  EXPECT_EQ(call({}).substr(0, 50), "error: can only be used when context is known @100");
}

TEST(CounterDisplayElement, ShowsAtItsOwnLocation) {
  Layout l;
  Value display = counter_display_elem_content(CounterKey::page(), std::nullopt, false);
  l.place(display, 4);
  auto doc = l.finish();
  Reader r(*doc);
  // The layout gives its first element location 1000 and keeps the located copy to itself. The
  // display has to be given that same location again, or it would not be read at its place on page
  // 4.
  Value placed = located(display, loc(1000));
  Styles none;
  auto shown = counter_display_show(placed, r.engine, StyleChain(none));
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(shown->as_content().elem->name, "text");
  const ElementRecord& rec = element_record<CounterDisplayElem>();
  EXPECT_TRUE(rec.has(Capability::Locatable));
  EXPECT_TRUE(rec.has(Capability::NotSelectable));
  EXPECT_EQ(rec.debug(*placed.as_content().header),
            "CounterDisplayElem { counter: Page, numbering: Auto, both: false }");
  Args args(3, {});
  EngineContext engine;
  EXPECT_EQ(rec.construct(engine, args).error()[0].message.view(), "cannot be constructed manually");
}

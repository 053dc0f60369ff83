/*
 * Calls the query, here and locate functions the way a template would and compares each outcome as
 * short text. A call passes its argument checks first, then needs a location in its context, and
 * then asks the document and leaves a record in the reader's sink. The record counts checked
 * between calls show how far each call got, so they depend on the order of the calls. Failures are
 * compared with their spans and hints, which pins down the place an error is reported at as well
 * as its wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counter_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/query.h"
#include "orvel-library/introspection/locate.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library::testing {
namespace {

Value query_locate_label(std::string_view name) { return Value::label(label_id(name)); }
// An element is named by its function, the same value a template passes.
Value query_locate_elem(const ElementRecord& r) { return Value::func_element(&r); }

struct QueryLocateProbe {
  QueryLocateProbe() : doc(build_fixture()), reader(*doc) {}
  SourceResult<Value> call(const FunctionRecord& f,
                           std::initializer_list<std::pair<const char*, Value>> items,
                           std::optional<Location> where = at(7)) {
    // Built anew for each call, so no location carries over from an earlier one. Passing nullopt
    // leaves the context without a location, which is what the functions report as an unknown
    // context.
    CallContext context;
    context.location = where;
    return call_func(Value::func_native(&f), reader.engine, context, make_args(items));
  }
  // Declared before reader because reader is built from the document; members are initialized in
  // this order and destroyed in reverse.
  Rc<DocumentIntrospector> doc;
  Reader reader;
};

// The fixture positions of the array's elements, or the outcome text.
std::string found(const SourceResult<Value>& r) {
  // Errors and results that are not arrays keep their outcome text, so one comparison covers both
  // success and failure.
  if (!r || !r->is(ValueKind::Array)) return outcome(r);
  std::string out;
  // Matches at positions 5 and 8 give "[5 8]", and an empty array gives "[]", which cannot be
  // confused with an error text.
  for (size_t p : positions(r->as_array())) out += (out.empty() ? "" : " ") + std::to_string(p);
  return "[" + out + "]";
}

TEST(Query, ChecksTheSelectorThenTheContextThenRecordsTheQuery) {
  QueryLocateProbe p;
  const char* none = nullptr;
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_label("unit-start")}})), "[1]");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_label("dup")}})), "[5 8]");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_elem(element_record<MetadataElem>())}})),
            "[1 7 10]");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_label("nowhere")}})), "[]");
  // Four successful queries, four records. The label that matched nothing is recorded too, since
  // its answer may change in a later run.
  EXPECT_EQ(p.reader.sink.records().size(), 4u);
  EXPECT_EQ(p.reader.sink.records()[0]->type_id(), QueryIntrospection::kTypeId);

  // Text is refused at the argument even where no context is known.
  EXPECT_EQ(found(p.call(query_function(), {{none, vstr("a")}}, std::nullopt)),
            "error: text is not locatable @10");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_elem(element_record<TextElem>())}},
                         std::nullopt)),
            "error: text is not locatable @10");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_label("intro")}, {none, vint(1)}})),
            "error: unexpected argument @21");
  // In these texts @100 is the span of the call, used when no argument can be blamed. The first
  // argument's value is reported at @10, while an argument that should not be there is reported at
  // @20 or @21, by its place in the list.
  EXPECT_EQ(found(p.call(query_function(), {})), "error: missing argument: target @100");
  EXPECT_EQ(found(p.call(query_function(), {{none, query_locate_label("intro")}}, std::nullopt)),
            "error: can only be used when context is known @100 | try wrapping this in a "
            "`context` expression | the `context` expression should wrap everything that depends "
            "on this function");
  // Still four: each refusal above came before the document was asked.
  EXPECT_EQ(p.reader.sink.records().size(), 4u);
}

TEST(HereAndLocate, TheContextsLocationAndTheOneMatchingElement) {
  QueryLocateProbe p;
  const char* none = nullptr;
  auto location_of = [](const SourceResult<Value>& r) -> std::string {
    if (!r) return outcome(r);
    // The cast yields null for any other kind of value, which the next line turns into readable
    // text instead of a crash.
    const auto* l = dyn_cast<LocationValue>(*r);
    if (!l) return "not a location";
    // Fixture locations start at 100, so a hash of 107 reads as position 7.
    return "at " + std::to_string(l->location.hash.lo - 100);
  };
  EXPECT_EQ(location_of(p.call(here_function(), {})), "at 7");
  EXPECT_EQ(location_of(p.call(here_function(), {}, std::nullopt)),
            "error: can only be used when context is known @100 | try wrapping this in a "
            "`context` expression | the `context` expression should wrap everything that depends "
            "on this function");
  EXPECT_EQ(location_of(p.call(here_function(), {{none, vint(1)}})),
            "error: unexpected argument @20");
  // The location comes from the call context, not from the document, so there is nothing that
  // could fail to stabilize and nothing to record.
  EXPECT_TRUE(p.reader.sink.records().empty());

  EXPECT_EQ(location_of(p.call(locate_function(), {{none, query_locate_label("unit-end")}})), "at 7");
  EXPECT_EQ(location_of(p.call(locate_function(), {{none, query_locate_label("dup")}})),
            "error: selector matches multiple elements @100");
  EXPECT_EQ(location_of(p.call(locate_function(), {{none, query_locate_elem(element_record<MetadataElem>())}})),
            "error: selector matches multiple elements @100");
  EXPECT_EQ(location_of(p.call(locate_function(), {{none, query_locate_label("nowhere")}})),
            "error: selector does not match any element @100");
  // One record for each of the four lookups, including the three that failed: whether a selector
  // matches none, one or several elements can differ between runs.
  EXPECT_EQ(p.reader.sink.records().size(), 4u);
  // A location is its own answer, with no context, query or record.
  EXPECT_EQ(location_of(p.call(locate_function(), {{none, location_value(at(3))}}, std::nullopt)),
            "at 3");
  EXPECT_EQ(location_of(p.call(locate_function(), {{none, vstr("x")}})),
            "error: text is not locatable @10");
  EXPECT_EQ(p.reader.sink.records().size(), 4u);

  // The location's page and position, as the template reads them.
  CallContext context;
  // The context has no location here, and the method works all the same, because the location it
  // asks about is its first argument.
  auto page = call_func(Value::func_native(&location_page_record()), p.reader.engine, context,
                        make_args({{none, location_value(at(9))}}));
  EXPECT_EQ(outcome(page), "4");
}

}  // namespace
}  // namespace orvel::library::testing

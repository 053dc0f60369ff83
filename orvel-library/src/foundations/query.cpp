/*
 * Defines the native function that finds a document's elements by selector: it checks the call's
 * context first, then runs the query and returns the result as an array.
 */
#include "orvel-library/foundations/query.h"

#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/query_record.h"

namespace orvel::library {

namespace {

struct Query {
  static constexpr NativeInfo info{
      .name = "query",
      .title = "Query",
      .docs = "Finds elements in the document.\n\nThe `query` function lets you search your "
              "document for elements of a particular type or with a particular label. To use "
              "it, you first need to ensure that context is available.",
      .qualified_name = "query",
      .source_file = "introspection/query",
      .contextual = true};
  // The tuple's single entry supplies the `target` argument of `call`, so the two must change
  // together.
  static auto params() {
    return std::tuple{LocatableSelectorParam{
        "target",
        "Can be\n- an element function like a `heading` or `figure`,\n- a `<label>`,\n- a more "
        "complex selector like `heading.where(level: 1)`,\n- or `selector(heading).before(here())`."
        "\n\nOnly locatable element functions are supported."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, Selector target) {
    // Only success or failure matters here; a failed check returns before `query_recorded` is
    // reached.
    auto allowed = context_introspect_tracked(TrackedCallContext(call.context));
    if (!allowed) return support::err(hinted_error_at(call.span, std::move(allowed).error()));
    // This must stay an array to agree with `returns`.
    return Value::array(query_recorded(call.engine, target, call.span));
  }
};

}  // namespace

// `Query` has internal linkage, so other source files reach it through this record.
const FunctionRecord& query_function() { return native_record<Query>(); }

}  // namespace orvel::library

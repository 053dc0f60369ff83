/*
 * Defines two contextual native functions that each yield a location value. One takes the location
 * from the context of the call, the other resolves a selector against the engine and that same
 * context. Both wrap their result with location_value, so scripts get the same kind of value from
 * either, and the two accessors at the end expose the function records.
 */
#include "orvel-library/introspection/locate.h"

#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/location_value.h"

namespace orvel::library {

namespace {

// Declares no parameters and takes the raw Args instead, so call itself has to turn away anything
// that was passed.
struct Here {
  static constexpr NativeInfo info{
      .name = "here",
      .title = "Here",
      .docs = "Provides the current location in the document.\n\nYou can think of `here` as a "
              "low-level building block that directly extracts the current location from the "
              "active context. Some other functions use it internally: For instance, "
              "`counter.get()` is equivalent to `counter.at(here())`.",
      .qualified_name = "here",
      .source_file = "introspection/here",
      .contextual = true};
  static constexpr bool kReadsArgs = true;
  static auto params() { return std::tuple{}; }
  static CastInfo returns() { return CastInfo::type(Type{&location_type_record()}); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY_VOID(args.reject_unused());
    // Finding the location can fail, and the error then goes back to the caller in place of a
    // value.
    LW_TRY(Location location, call_location(call));
    return location_value(location);
  }
};

// Unlike Here, this one declares its parameter, and call receives a finished Selector rather than
// raw arguments.
struct Locate {
  static constexpr NativeInfo info{
      .name = "locate",
      .title = "Locate",
      .docs = "Determines the location of an element in the document.\n\nTakes a selector that "
              "must match exactly one element and returns that element's location.",
      .qualified_name = "locate",
      .source_file = "introspection/locate",
      .contextual = true};
  static auto params() {
    return std::tuple{LocatableSelectorParam{
        "selector",
        "A selector that should match exactly one element. This element will be\nlocated.\n\n"
        "Especially useful in combination with\n- `here` to locate the current context,\n- a "
        "location retrieved from some queried element via the `location()` method on "
        "content."}};
  }
  static CastInfo returns() { return CastInfo::type(Type{&location_type_record()}); }
  static SourceResult<Value> call(Call& call, Selector selector) {
    // The call's span goes along with the selector, so a failed resolution can be tied to the
    // place of the call. No location value is built in that case.
    LW_TRY(Location location, locatable_selector_resolve(selector, call.engine,
                                                         TrackedCallContext(call.context),
                                                         call.span));
    return location_value(location);
  }
};

}  // namespace

const FunctionRecord& here_function() { return native_record<Here>(); }
const FunctionRecord& locate_function() { return native_record<Locate>(); }

}  // namespace orvel::library

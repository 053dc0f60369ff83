/*
 * Defines two native functions for scripts: one fails with a message built from its arguments, the
 * other turns a value into its string form. Each struct bundles the metadata, parameters, return
 * type and call on which native_record is instantiated, and the two accessors at the end hand out
 * the resulting records.
 */
#include "orvel-library/foundations/panic.h"

#include <string>
#include <vector>

#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

namespace {

constexpr std::string_view kPanicKeywords[] = {"error"};

struct Panic {
  static constexpr NativeInfo info{
      .name = "panic",
      .title = "Panic",
      .docs = "Fails with an error.\n\nArguments are displayed to the user (not rendered in the "
              "document) as strings, converting with `repr` if necessary.\n\n```example\n"
              "#panic(\"this is wrong\")\n```",
      .qualified_name = "panic",
      .source_file = "foundations",
      .keywords = kPanicKeywords};
  static auto params() {
    return std::tuple{
        Variadic<Value>{"values", "The values to panic with and display to the user."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  // Has no success path: each call returns an error placed at the call's span. Without values the
  // message stays "panicked"; the strings a and b give "panicked with: a, b".
  static SourceResult<Value> call(Call& call, std::vector<Value> values) {
    std::string message = "panicked";
    for (size_t i = 0; i < values.size(); ++i) {
      // The first value brings the "with" part, so an empty list leaves no dangling colon.
      message += i == 0 ? " with: " : ", ";
      // A string is the author's own words: shown without its quotes.
      message += values[i].is(ValueKind::Str) ? values[i].as_str().str() : repr_string(values[i]);
    }
    return support::err(error_at(call.span, Str(message)));
  }
};

struct Repr {
  static constexpr NativeInfo info{
      .name = "repr",
      .title = "Representation",
      .docs = "Returns the string representation of a value.\n\nWhen inserted into content, most "
              "values are displayed as this representation in monospace with syntax-highlighting. "
              "The exceptions are `none`, integers, floats, strings, content, and functions.",
      .qualified_name = "repr",
      .source_file = "foundations/repr"};
  static auto params() {
    return std::tuple{
        Positional<Value>{"value", "The value whose string representation to produce."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  // Strings get no special case here, unlike in the message that Panic builds.
  static SourceResult<Value> call(Call&, Value value) { return Value::str(repr_value(value)); }
};

}  // namespace

const FunctionRecord& panic_function() { return native_record<Panic>(); }
const FunctionRecord& repr_function() { return native_record<Repr>(); }

}  // namespace orvel::library

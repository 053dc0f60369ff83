/*
 * Implements the assertion functions, a plain condition check with equality and inequality checks
 * in its scope, and a helper that takes a named string out of an argument list. An assertion that
 * holds returns the none value, and one that fails returns an error placed at the call's span.
 * Both comparisons come from one template whose boolean parameter selects the texts and the
 * outcome that passes.
 */
#include "orvel-library/foundations/assert.h"

#include <string>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

// Takes out each argument called `name` and returns the last one's text, or nothing when there is
// none. Earlier duplicates are still cast, so a non-string among them fails the call even if a
// later one is valid; arguments removed before the failure stay removed.
SourceResult<std::optional<Str>> args_named_str(Args& args, std::string_view name) {
  std::optional<Str> kept;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    // Removal brings the next argument into slot i, so i must not advance here, or that argument
    // would be skipped.
    Arg arg = args.items.remove(i);
    auto text = cast_value_to_str(std::move(arg.value));
    if (!text) return support::err(hinted_error_at(arg.value_span, std::move(text).error()));
    kept = std::move(*text);
  }
  return kept;
}

namespace {

constexpr std::string_view kEqDocs =
    "Ensures that two values are equal.\n\nFails with an error if the first value is not equal "
    "to the second. Does not produce any output in the document.\n\n```example\n"
    "#assert.eq(10, 10)\n```";
constexpr std::string_view kNeDocs =
    "Ensures that two values are not equal.\n\nFails with an error if the first value is equal "
    "to the second. Does not produce any output in the document.\n\n```example\n"
    "#assert.ne(3, 4)\n```";
constexpr std::string_view kMessageDocs =
    "An optional message to display on error instead of the\nrepresentations of the compared "
    "values.";

// The failure of a comparison: the message when one was given, else both
// representations around `middle`.
SourceResult<Value> comparison_failed(const Call& call, std::string_view prefix,
                                      const std::optional<Str>& message, const Value& left,
                                      std::string_view middle, const Value& right) {
  // The message replaces only the part after the prefix: comparing 1 with 2 for equality gives
  // "equality assertion failed: value 1 was not equal to 2", or the same prefix followed by the
  // message.
  std::string text(prefix);
  if (message)
    text += message->view();
  else
    text += "value " + repr_string(left) + std::string(middle) + repr_string(right);
  return support::err(error_at(call.span, Str(text)));
}

template <bool kEqual>
struct Comparison {
  static constexpr NativeInfo info{
      .name = kEqual ? "eq" : "ne",
      .title = kEqual ? "Assert Equal" : "Assert Not Equal",
      .docs = kEqual ? kEqDocs : kNeDocs,
      .qualified_name = kEqual ? "assert::eq" : "assert::ne"};
  static auto params() {
    return std::tuple{Positional<Value>{"left", "The first value to compare."},
                      Positional<Value>{"right", "The second value to compare."},
                      NamedStr{"message", kMessageDocs}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call& call, Value left, Value right,
                                  std::optional<Str> message) {
    // Passes when the outcome matches the wanted one: with kEqual false, 3 and 4 give false ==
    // false, so the inequality holds.
    if (value_equal(left, right) == kEqual) return Value();
    if (kEqual)
      return comparison_failed(call, "equality assertion failed: ", message, left,
                               " was not equal to ", right);
    return comparison_failed(call, "inequality assertion failed: ", message, left,
                             " was equal to ", right);
  }
};

struct Assert {
  static constexpr NativeInfo info{
      .name = "assert",
      .title = "Assert",
      .docs = "Ensures that a condition is fulfilled.\n\nFails with an error if the condition is "
              "not fulfilled. Does not produce any output in the document.\n\n```example\n"
              "#assert(1 < 2, message: \"math broke\")\n```",
      .qualified_name = "assert"};
  static auto params() {
    return std::tuple{
        Positional<bool>{"condition", "The condition that must be true for the assertion to pass."},
        NamedStr{"message", "The error message when the assertion fails."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::None); }
  // Makes the two comparisons reachable as members of `assert`, as in `assert.eq(10, 10)`. The
  // scope is allocated here and handed over as a raw pointer.
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "eq", assert_eq_function());
    define_native(*s, "ne", assert_ne_function());
    return s;
  }
  static SourceResult<Value> call(Call& call, bool condition, std::optional<Str> message) {
    if (condition) return Value();
    std::string text = "assertion failed";
    // A message is appended to the fixed text, giving for example "assertion failed: math broke".
    if (message) text += ": " + message->str();
    return support::err(error_at(call.span, Str(text)));
  }
};

}  // namespace

const FunctionRecord& assert_function() { return native_record<Assert>(); }
const FunctionRecord& assert_eq_function() { return native_record<Comparison<true>>(); }
const FunctionRecord& assert_ne_function() { return native_record<Comparison<false>>(); }

}  // namespace orvel::library

/*
 * Calls the methods of the content type the way scripts reach them: each is looked up by name in
 * the type's scope and run with the receiver as first positional argument. The subject is an
 * accent element with one optional field set and another unset, optionally labelled, so that set,
 * unset and unknown fields can be told apart. Results and errors are compared mostly as text, and
 * the functions that build the field errors are also called directly.
 */
#include <gtest/gtest.h>

#include "native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/content_methods.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/math/accent.h"
#include "orvel-utils/pico.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// An accent on "x" with its size set and its dotless flag unset.
Value sized_accent(bool labelled) {
  AccentElem e;
  e.base = {text_element_content(Str("x"))};
  e.accent = {U'\u0302'};
  // Half relative and no absolute part, which prints as 50% + 0pt.
  e.size = Rel{{}, {0.5}};
  Value v = make_content(std::move(e));
  if (labelled)
    make_content_unique(v)->label = orvel::utils::intern_pico_string("top").id();
  return v;
}

const FunctionRecord& content_methods_method(std::string_view name) {
  return scope_function(type_record_of(ValueKind::Content).scope(), name);
}

std::string content_call_method(std::string_view name,
                        std::initializer_list<std::pair<const char*, Value>> items) {
  return outcome(call_native(content_methods_method(name), make_args(items)));
}

}  // namespace

TEST(ContentMethods, ScopeOrderAndFunc) {
  const Scope* scope = type_record_of(ValueKind::Content).scope();
  std::vector<std::string> names;
  for (const auto& entry : scope->bindings) names.push_back(entry.key.str());
  // The order is part of the expectation: inserting a method elsewhere in the scope fails this
  // check.
  EXPECT_EQ(names, (std::vector<std::string>{"func", "has", "at", "fields", "location"}));

  auto f = call_native(content_methods_method("func"), make_args({{nullptr, sized_accent(false)}}));
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(value_equal(*f, Value::func_element(&element_record<AccentElem>())));
  // The returned function carries no source position, even though it was obtained through a call.
  EXPECT_EQ(f->as_func().span, kDetachedSpan);
  // A string receiver goes through the content cast.
  EXPECT_EQ(content_call_method("func", {{nullptr, Value::str(Str("a"))}}), "text");

  // Only located content has a location.
  Value located = sized_accent(false);
  EXPECT_EQ(content_call_method("location", {{nullptr, located}}), "none");
  Location where{orvel::utils::Hash128{7, 9}};
  // Sets the location on the same value that has just answered none, so the two results differ by
  // this field alone.
  make_content_unique(located)->location = where;
  auto l = call_native(content_methods_method("location"), make_args({{nullptr, located}}));
  ASSERT_TRUE(l.ok());
  EXPECT_TRUE(value_equal(*l, location_value(where)));
}

TEST(ContentMethods, HasAtAndFields) {
  Value plain = sized_accent(false), labelled = sized_accent(true);
  const char* none = nullptr;
  struct Case {
    const char* method;
    Value receiver;
    const char* field;
    // Optional because no default and a default of none differ: for the absent label the first is
    // an error, the second returns none.
    std::optional<Value> fallback;
    const char* expected;
  };
  // A declared but unset field, dotless, and an undeclared one, nope, both answer false to has,
  // but at words their errors differently. A missing label counts as undeclared. A set field wins
  // over the default, so size with default 1 still gives 50% + 0pt. Quotes and backslashes in a
  // field name are escaped in the message.
  const Case cases[] = {
      {"has", plain, "size", {}, "true"},
      {"has", plain, "dotless", {}, "false"},  // known, unset
      {"has", plain, "nope", {}, "false"},
      {"has", plain, "label", {}, "false"},
      {"has", labelled, "label", {}, "true"},
      {"at", plain, "size", {}, "50% + 0pt"},
      {"at", plain, "size", Value::integer(1), "50% + 0pt"},
      {"at", labelled, "label", {}, "<top>"},
      {"at", plain, "label", Value(), "none"},
      {"at", plain, "label", {},
       "error: accent does not have field \"label\" and no default was specified @100"},
      {"at", plain, "nope", {},
       "error: accent does not have field \"nope\" and no default was specified @100"},
      {"at", plain, "dotless", {},
       "error: field \"dotless\" in accent is not known at this point and no default was "
       "specified @100"},
      {"at", plain, "dotless", Value::integer(7), "7"},
      {"at", plain, "a\"b\\", {},
       "error: accent does not have field \"a\\\"b\\\\\" and no default was specified @100"},
  };
  for (const Case& c : cases) {
    Args args = make_args({{none, c.receiver}, {none, Value::str(Str(c.field))}});
    // The default is a named argument and is added only when the row has one.
    if (c.fallback) args.push_named(Str("default"), *c.fallback);
    EXPECT_EQ(outcome(call_native(content_methods_method(c.method), std::move(args))), c.expected)
        << c.method << "(" << c.field << ")";
  }

  // Set fields in declaration order, then the label when there is one.
  auto keys = [&](const Value& receiver) {
    auto r = call_native(content_methods_method("fields"), make_args({{none, receiver}}));
    std::vector<std::string> out;
    for (const auto& entry : r->as_dict()->map) out.push_back(entry.key.str());
    return out;
  };
  // dotless is missing because it is unset, so the keys list what the element holds, not what its
  // type declares.
  EXPECT_EQ(keys(plain), (std::vector<std::string>{"base", "accent", "size"}));
  EXPECT_EQ(keys(labelled), (std::vector<std::string>{"base", "accent", "size", "label"}));
}

TEST(ContentMethods, IntakeErrors) {
  const char* none = nullptr;
  Value c = sized_accent(false);
  // The receiver takes index 0, so the spare argument is index 1 and is reported at 21. A missing
  // one has no place of its own and is reported at the call, with the receiver named self.
  EXPECT_EQ(content_call_method("fields", {{none, c}, {none, Value::integer(1)}}),
            "error: unexpected argument @21");
  EXPECT_EQ(content_call_method("at", {{none, c}}), "error: missing argument: field @100");
  EXPECT_EQ(content_call_method("has", {}), "error: missing argument: self @100");
  EXPECT_EQ(content_call_method("has", {{none, c}, {none, Value::integer(1)}}),
            "error: expected string, found integer @11");
}

TEST(ContentMethods, FieldErrorTexts) {
  // The flag picks the wording: false says the element has no such field, true that it is not
  // known yet. The no-default variant appends its clause to the same text.
  EXPECT_EQ(field_not_known_error(false, "heading", "label").view(),
            "heading does not have field \"label\"");
  EXPECT_EQ(field_not_known_error(true, "heading", "body").view(),
            "field \"body\" in heading is not known at this point");
  EXPECT_EQ(field_no_default_error(true, "heading", "body").view(),
            "field \"body\" in heading is not known at this point and no default was specified");
}

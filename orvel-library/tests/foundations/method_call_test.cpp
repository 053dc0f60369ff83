#include "orvel-library/foundations/method_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lambdas.h"
#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/str.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Items long enough to live out of line, so that a count step too many or
// too few on them shows.
const std::string kLongText(40, 'x');

Value lent_dict() {
  OrderedMap<Value> m;
  m.insert("a", vint(1));
  m.insert("b", Value::str(Str(kLongText)));
  m.insert("c", vint(3));
  m.insert(Str(kLongText), Value::str(Str(kLongText + "!")));  // a key on the heap
  return make_dict(std::move(m));
}

Value lent_array() { return Value::array({vint(3), Value::str(Str(kLongText)), vint(2)}); }

bool held_once(const Value& v) {
  if (v.is(ValueKind::Dict)) return v.as_dict().use_count() == 1;
  if (v.is(ValueKind::Array)) return v.as_array().is_unique();
  return true;
}

struct LentCase {
  const Scope* (*scope)();
  Value (*receiver)();
  const char* method;
  std::vector<std::pair<const char*, Value>> args;
};

}  // namespace

// Read in place or copied into the list, a method call answers and fails as
// the call with the receiver in front of its list does, and the receiver
// keeps its value and its one holder: a method that changes or sorts its
// receiver works on a copy.
TEST(MethodCallLent, GivesWhatTheListWithTheReceiverGives) {
  const LentCase cases[] = {
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr("b")}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr("z")}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr(kLongText.c_str())}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr("z")}, {"default", vint(0)}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr("a")}, {"default", vint(0)}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, symbol_from_char('c')}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vint(1)}}},
      {dict_type_scope, lent_dict, "at", {{nullptr, vstr("a")}, {nullptr, vint(1)}}},
      {dict_type_scope, lent_dict, "at", {{"key", vstr("a")}}},
      {dict_type_scope, lent_dict, "at", {}},
      {dict_type_scope, lent_dict, "len", {}},
      {dict_type_scope, lent_dict, "len", {{nullptr, vint(1)}}},
      {dict_type_scope, lent_dict, "values", {}},
      {dict_type_scope, lent_dict, "insert", {{nullptr, vstr("d")}, {nullptr, vint(4)}}},
      {dict_type_scope, lent_dict, "remove", {{nullptr, vstr("a")}}},
      {array_type_scope, lent_array, "at", {{nullptr, vint(1)}}},
      {array_type_scope, lent_array, "at", {{nullptr, vint(-1)}}},
      {array_type_scope, lent_array, "at", {{nullptr, vint(3)}}},
      {array_type_scope, lent_array, "at", {{nullptr, vint(-4)}, {"default", vint(0)}}},
      {array_type_scope, lent_array, "at", {{nullptr, Value::float_(1.0)}}},
      {array_type_scope, lent_array, "at", {{nullptr, vint(0)}, {"bad", vint(0)}}},
      {array_type_scope, lent_array, "len", {}},
      {array_type_scope, lent_array, "len", {{"x", vint(1)}}},
      {array_type_scope, lent_array, "rev", {}},
      {array_type_scope, lent_array, "push", {{nullptr, vint(4)}}},
      {array_type_scope, lent_array, "sorted", {}},
      {array_type_scope, lent_array, "sorted", {{"key", fn1([](const Value& v) {
                                                   return Value::boolean(v.is(ValueKind::Int));
                                                 })}}},
      {str_type_scope, [] { return vstr("abc"); }, "len", {}},
      // A method of the one collection given the other as its receiver.
      {dict_type_scope, lent_array, "at", {{nullptr, vint(1)}}},
      {dict_type_scope, lent_array, "len", {}},
      {array_type_scope, lent_dict, "at", {{nullptr, vstr("a")}}},
      {array_type_scope, lent_dict, "len", {}},
  };
  for (const LentCase& c : cases) {
    SCOPED_TRACE(c.method);
    Value func = Value::func_native(&scope_function(c.scope(), c.method));
    EngineContext engine = lambda_engine();
    CallContext context;

    Args listed = make_args(c.args);
    args_push_front(listed, 9, c.receiver());
    std::string expected = outcome(call_func(func, engine, context, std::move(listed)));

    Value receiver = c.receiver();
    std::string before = repr_string(receiver);
    std::string got =
        outcome(call_method_lent(func, receiver, 9, engine, context, make_args(c.args)));
    EXPECT_EQ(got, expected) << before;
    EXPECT_EQ(repr_string(receiver), before);
    EXPECT_TRUE(held_once(receiver)) << before;
  }
}

// An answer read in place is the caller's own: it outlives the receiver.
TEST(MethodCallLent, AnswersOutliveTheReceiver) {
  EngineContext engine;
  CallContext context;
  SourceResult<Value> from_dict = [&] {
    Value d = lent_dict();
    Value at = Value::func_native(&scope_function(dict_type_scope(), "at"));
    return call_method_lent(at, d, 9, engine, context, make_args({{nullptr, vstr("b")}}));
  }();
  SourceResult<Value> from_array = [&] {
    Value a = lent_array();
    Value at = Value::func_native(&scope_function(array_type_scope(), "at"));
    return call_method_lent(at, a, 9, engine, context, make_args({{nullptr, vint(1)}}));
  }();
  ASSERT_TRUE(from_dict && from_array);
  EXPECT_EQ(from_dict->as_str().view(), kLongText);
  EXPECT_EQ(from_array->as_str().view(), kLongText);
}

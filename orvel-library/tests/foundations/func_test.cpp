/*
 * Checks how native functions take their arguments and what they report when that fails, along
 * with function values, records, scopes and modules. Most tests build an argument list with known
 * spans, call a function record in an empty engine and context, and compare the result's text or
 * the first diagnostic. Value spans start at 10, whole-argument spans at 20 and the call is 100,
 * so an expected span tells which part of the call an error blames.
 */
#include <gtest/gtest.h>

#include <thread>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/lr.h"

using namespace orvel::library;

namespace {

// Keeps clear of the argument spans. Lists should stay below ten items, since the value span of
// item 10 would equal the whole-argument span of item 0.
constexpr SpanBits kFuncCall = 100;

// An argument list: positional when the name is empty; spans 10 + index for
// the value and 20 + index for the whole argument.
Args func_make_args(std::vector<std::pair<std::string, Value>> items) {
  Args a(kFuncCall, {});
  for (size_t i = 0; i < items.size(); ++i) {
    auto& [name, v] = items[i];
    // An empty name becomes no name at all, so a named argument with an empty name cannot be
    // written with this helper.
    a.items.push_back(
        Arg{name.empty() ? std::nullopt : std::optional<Str>(name), v, 10 + i, 20 + i});
  }
  return a;
}

Value func_body() { return empty_content(); }

// The first diagnostic of a failed call, flattened so that message, span and hints can be compared
// separately.
struct Outcome {
  std::string message;
  SpanBits span = 0;
  std::vector<std::string> hints;
};

Outcome func_error_of(const SourceResult<Value>& r) {
  EXPECT_FALSE(r.ok());
  // Leaves before the error is read, because a successful result has none; the empty Outcome then
  // fails the caller's comparisons as well.
  if (r.ok()) return {};
  const Diagnostic& d = r.error()[0];
  Outcome o{d.message.str(), d.span, {}};
  for (const auto& h : d.hints) o.hints.push_back(h.text.str());
  return o;
}

// Uses a fresh engine and context for the call, so nothing carries over from one check to the
// next.
SourceResult<Value> func_call(const FunctionRecord& f, Args args) {
  EngineContext e;
  CallContext c;
  return call_func(Value::func_native(&f), e, c, std::move(args));
}

// The first entry is the message and the others are hints, joined here as "message | hint".
std::string mismatch(const CastInfo& info, const Value& v) {
  HintedMessage m = cast_mismatch_error(info, v);
  std::string out = m[0].str();
  for (size_t i = 1; i < m.size(); ++i) out += " | " + m[i].str();
  return out;
}

}  // namespace

TEST(Cast, MismatchMessages) {
  auto T = [](ValueKind k) { return CastInfo::of(k); };
  auto S = [](const char* s) { return CastInfo::value(Value::str(s), ""); };
  CastInfo label = CastInfo::of(ValueKind::Label);
  // Two alternatives are joined by "or" alone, three with commas and a final "or". The unit hint
  // appears when a length is expected, not for a relative length. A string that can stand between
  // angle brackets, such as intro-1, is offered in both label forms, while "two words" gets only
  // the `label(...)` form.
  struct Case {
    CastInfo info;
    Value found;
    const char* text;
  } cases[] = {
      {T(ValueKind::Length), Value::integer(12),
       "expected length, found integer | a length needs a unit - did you mean 12pt?"},
      {T(ValueKind::Length), Value::integer(-3),
       "expected length, found integer | a length needs a unit - did you mean -3pt?"},
      {T(ValueKind::Length) + T(ValueKind::Ratio), Value::str("x"),
       "expected length or ratio, found string"},
      {S("left") + S("center") + S("right"), Value::str("middle"),
       "expected \"left\", \"center\", or \"right\""},
      {CastInfo::value(Value::auto_(), "") + T(ValueKind::Relative) + T(ValueKind::Fraction),
       Value::boolean(true), "expected auto, relative length, or fraction, found boolean"},
      {T(ValueKind::Relative), Value::integer(12), "expected relative length, found integer"},
      {label, Value::str("intro-1"),
       "expected label, found string | use `<intro-1>` or `label(\"intro-1\")` to create a label"},
      {label, Value::str("two words"),
       "expected label, found string | use `label(\"two words\")` to create a label"},
      {label, Value::str(""), "expected label, found string | use `label(\"\")` to create a label"},
      {T(ValueKind::Float), Value::decimal(Decimal::from_int(1)),
       "expected float, found decimal | if loss of precision is acceptable, explicitly cast the "
       "decimal to a float with `float(value)`"},
      {T(ValueKind::Float), Value::str("1"), "expected float, found string"},
      {CastInfo::union_of({}), Value::integer(1), "expected nothing, found integer"},
      {CastInfo::any(), Value::integer(1), "expected anything, found integer"},
      {(T(ValueKind::Str) + T(ValueKind::Dict)) + T(ValueKind::Array), Value::integer(1),
       "expected string, dictionary, or array, found integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(mismatch(c.info, c.found), c.text);
}

TEST(Cast, UnionBuilding) {
  CastInfo a = CastInfo::of(ValueKind::Int);
  // Adding two plain infos keeps both, even when they are equal; duplicates are dropped only once
  // one side is already a union.
  CastInfo twice = a + a;
  EXPECT_EQ(twice.members().size(), 2u);
  CastInfo u = CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Str);
  EXPECT_EQ((u + a).members().size(), 2u);
  EXPECT_EQ((a + u).members().size(), 2u);
  // A plain info on the left goes to the front, so messages list the alternatives in the order
  // they were written.
  CastInfo front = CastInfo::of(ValueKind::Bool) + u;
  EXPECT_EQ(front.members()[0], CastInfo::of(ValueKind::Bool));
  // Merging {int, str} with {str, float} skips the second str and appends float, which lands at
  // index 2.
  CastInfo merged = u + (CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Float));
  ASSERT_EQ(merged.members().size(), 3u);
  EXPECT_EQ(merged.members()[2], CastInfo::of(ValueKind::Float));
}

TEST(Args, ConsumptionOrderAndMessages) {
  const FunctionRecord& floor = math_floor();
  Value em2 = Value::length({0, 2});
  // Errors about a value carry the value's span, those about an argument's presence or name the
  // whole argument's, and a missing one the call's. In the last row the first size is good, yet
  // the second is still converted and fails at 10 + 1 = 11.
  struct Case {
    Args args;
    const char* message;
    SpanBits span;
  } cases[] = {
      // floor(x, size: 2em, y): size, then body, then y is left over.
      {func_make_args({{"", func_body()}, {"size", em2}, {"", func_body()}}), "unexpected argument", 22},
      {func_make_args({{"size", Value::length(Length::pt(1))}}), "missing argument: body", kFuncCall},
      {func_make_args({{"body", func_body()}}), "the argument `body` is positional", 20},
      {func_make_args({{"", func_body()}, {"x", Value::integer(1)}}), "unexpected argument: x", 21},
      {func_make_args({{"size", Value::length(Length::pt(1))}, {"size", Value::str("x")}, {"", func_body()}}),
       "expected relative length, found string", 11},
  };
  for (auto& c : cases) {
    // The arguments are moved out of the row, so a row can be called only once and the loop
    // variable must not be const.
    Outcome o = func_error_of(func_call(floor, std::move(c.args)));
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.span, c.span) << c.message;
  }
  Outcome positional = func_error_of(func_call(floor, func_make_args({{"body", func_body()}})));
  EXPECT_EQ(positional.hints, std::vector<std::string>{"try removing `body:`"});

  // The last of two named arguments wins; both are consumed.
  auto ok = func_call(floor, func_make_args({{"size", Value::length(Length::pt(1))},
                                   {"size", Value::ratio({1.2})},
                                   {"", func_body()}}));
  ASSERT_TRUE(ok.ok());
  // The cast relies on floor building an lr element, so it has to come after the success check.
  const auto& lr = static_cast<const LrElem&>(*ok->as_content().header);
  ASSERT_TRUE(lr.size.has_value());
  EXPECT_EQ(lr.size->ratio.v, 1.2);
  // Floor puts its delimiters around the body, and the empty content passed in shows up as the
  // `[]` between them.
  EXPECT_EQ(repr_string(lr.body.v), "sequence([\u230A], [], [\u230B])");

  // lr(a, b, c) joins its arguments with "," symbols.
  EngineContext e;
  Args parts = func_make_args({{"", Value::str("a")}, {"", Value::str("b")}, {"", Value::str("c")}});
  // Calls the element's constructor directly, because the list is consumed in place and not
  // through a function value.
  auto built = element_record<LrElem>().construct(e, parts);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(repr_string(static_cast<const LrElem&>(*built->as_content().header).body.v),
            "sequence([a], [,], [b], [,], [c])");
}

TEST(Args, TakeOperations) {
  // A named argument before the positional one does not stop the take.
  Args a = func_make_args({{"n", Value::integer(1)}, {"", Value::integer(2)}});
  // Copied before the take, so that a change made through `a` would show up here if the two lists
  // were still shared.
  Args shared = a;
  auto v = a.take_positional<int64_t>();
  ASSERT_TRUE(v.ok());
  // The outer star opens the optional inside the result: a take can succeed and still find
  // nothing.
  EXPECT_EQ(**v, 2);
  EXPECT_EQ(a.items.size(), 1u);
  EXPECT_EQ(shared.items.size(), 2u);  // the other holder's list is untouched

  Args all = func_make_args({{"", Value::integer(1)},
                        {"k", Value::str("a")},
                        {"", Value::str("b")},
                        {"", Value::integer(2)}});
  // Goes on after a failure: both integers are reported, at 10 + 0 and 10 + 3. All three
  // positional items are removed even so, which leaves only the named k.
  auto strs = all.take_all_positional<Str>();
  ASSERT_FALSE(strs.ok());
  ASSERT_EQ(strs.error().size(), 2u);
  EXPECT_EQ(strs.error()[0].span, 10u);
  EXPECT_EQ(strs.error()[1].span, 13u);
  EXPECT_EQ(all.items.size(), 1u);

  Args two = func_make_args({{"body", Value::integer(1)}, {"body", Value::integer(2)}});
  // When the name was given twice, the first of the two is blamed, with its whole-argument span of
  // 20.
  EXPECT_EQ(two.missing_argument_error("body")[0].span, 20u);

  Args find = func_make_args({{"", Value::integer(1)}, {"", func_body()}});
  // Unlike a take, this looks past positional items of another type: the integer in front is
  // neither removed nor reported as an error.
  auto found = find.find_positional<ContentValue>();
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found->has_value());
  EXPECT_EQ(find.items.size(), 1u);
  EXPECT_EQ(find.items[0].value.as_int(), 1);
}

// Positional takes from the front, the middle and the end of a list leave
// the other items as they were, in order, with their names and spans.
TEST(Args, PositionalTakesKeepTheRestInOrder) {
  Args a = func_make_args({{"", Value::integer(1)},
                      {"k", Value::str("a")},
                      {"", Value::integer(2)},
                      {"m", Value::str("b")},
                      {"", Value::integer(3)}});
  // The three takes hit the first, a middle and the last item, with named items left standing
  // between them.
  for (int64_t want : {1, 2, 3}) {
    auto v = a.expect<Value>("n");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->as_int(), want);
  }
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[0].name->view(), "k");
  // Spans move along with their items: k was built at index 1, giving 11, and m at index 3, giving
  // 23.
  EXPECT_EQ(a.items[0].value_span, 11u);
  EXPECT_EQ(a.items[1].name->view(), "m");
  EXPECT_EQ(a.items[1].span, 23u);
  // With no positional item left, expect fails, whereas take_positional succeeds with an empty
  // optional.
  EXPECT_EQ(func_error_of(a.expect<Value>("n")).message, "missing argument: n");
  auto none = a.take_positional<int64_t>();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());

  // Built by the engine's builders: the item holds its own copy, named or not.
  Args built(kFuncCall, {});
  Value shared = Value::str(Str(std::string(40, 'x')));
  built.push_positional(shared, 7);
  built.push_named(Str("n"), shared, 8);
  // The source lies inside the list being extended, so its value has to be copied before growth
  // can move the items away from under it.
  built.push_positional(built.items[0].value);  // read from the list as it grows
  ASSERT_EQ(built.items.size(), 3u);
  EXPECT_FALSE(built.items[0].name.has_value());
  EXPECT_EQ(built.items[0].value_span, 7u);
  EXPECT_EQ(built.items[1].name->view(), "n");
  EXPECT_EQ(built.items[1].span, 8u);
  for (const Arg& item : built.items) EXPECT_EQ(item.value.as_str().view(), shared.as_str().view());
}

TEST(Func, TypeConstructor) {
  auto one = func_call(type_constructor(), func_make_args({{"", Value::integer(1)}}));
  ASSERT_TRUE(one.ok());
  // The result is a type value, which prints as its name.
  EXPECT_EQ(repr_string(*one), "int");
  Outcome none = func_error_of(func_call(type_constructor(), func_make_args({})));
  EXPECT_EQ(none.message, "missing argument: value");
  Outcome extra = func_error_of(
      func_call(type_constructor(), func_make_args({{"", Value::integer(1)}, {"", Value::integer(2)}})));
  EXPECT_EQ(extra.message, "unexpected argument");
  EXPECT_EQ(extra.span, 21u);

  // A type used as a function calls its constructor.
  auto f = func_from_value(Value::type(type_of_value(Value::none())));
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.error()[0], "type none does not have a constructor");
  // The type of a type value is `type` itself, so this yields the constructor called above.
  auto ctor = func_from_value(Value::type(type_of_value(Value::type({}))));
  ASSERT_TRUE(ctor.ok());
  EXPECT_EQ(repr_string(*ctor), "type");
  auto bad = func_from_value(Value::integer(1));
  EXPECT_EQ(bad.error()[0], "expected function, found integer");
  auto floor = func_from_value(Value::symbol_single("\u230A"));
  ASSERT_TRUE(floor.ok());
  // Compares addresses: the floor symbol leads to the very record that math_floor returns, not to
  // an equal copy.
  EXPECT_EQ(floor->as_func().native(), &math_floor());
  EXPECT_EQ(func_from_value(Value::symbol_single("ab")).error()[0], "symbol ab is not callable");

  // Accents and opening delimiters are callable too.
  auto arrow = func_from_value(Value::symbol_single("\u2192"));
  ASSERT_TRUE(arrow.ok());
  EXPECT_EQ(arrow->as_func().native()->title, "Accent (\u20D7)");
  auto paren = func_from_value(Value::symbol_single("("));
  ASSERT_TRUE(paren.ok());
  // An opening delimiter is paired with its closing one to wrap an expression; a closing one alone
  // cannot be called, as checked below.
  EXPECT_EQ(paren->as_func().native()->title, "() Left/Right");
  EXPECT_EQ(paren->as_func().native()->docs, "Wraps an expression in ().");
  EXPECT_EQ(func_from_value(Value::symbol_single(")")).error()[0], "symbol ) is not callable");
  auto call_accent = func_call(*arrow->as_func().native(), func_make_args({{"", func_body()}}));
  ASSERT_TRUE(call_accent.ok());
  EXPECT_EQ(call_accent->as_content().elem, &element_record<AccentElem>());
}

TEST(Func, WithPrependsInOrder) {
  EngineContext e;
  CallContext c;
  // The function value gets span 7 so that it can be told apart from the call's span of 100
  // further down.
  Value ctor = Value::func_native(&arguments_constructor(), 7);
  // Calls the engine's own `with`, function first, so stacked uses build up the way they would in
  // a document.
  auto with = [&](Value f, Value arg) {
    Args a(kDetachedSpan, {});
    a.push_positional(std::move(f));
    a.push_positional(std::move(arg));
    auto r = call_func(Value::func_native(&func_with_record()), e, c, std::move(a));
    EXPECT_TRUE(r.ok());
    return *r;
  };
  // The inner step stores 1 and the outer one 2. The call's own 3 comes after both, which gives 1,
  // 2, 3.
  Value f = with(with(ctor, Value::integer(1)), Value::integer(2));
  auto r = call_func(f, e, c, func_make_args({{"", Value::integer(3)}}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(repr_string(*r), "arguments(1, 2, 3)");
  // The call's span wins over the function's as long as it is not detached.
  EXPECT_EQ(r->args_span(), kFuncCall);
  // A detached call span gives way to the inner function's span.
  auto detached = call_func(f, e, c, Args(kDetachedSpan, ArgItems()));
  ASSERT_TRUE(detached.ok());
  EXPECT_EQ(detached->args_span(), 7u);
  // Later named arguments win.
  Args named(kDetachedSpan, {});
  // Only `with` runs here, not the function it wraps, so the check covers storing a named argument
  // and nothing beyond that.
  named.push_positional(Value::func_native(&type_constructor()));
  named.push_named("value", Value::integer(1));
  EXPECT_TRUE(call_func(Value::func_native(&func_with_record()), e, c, std::move(named)).ok());
}

TEST(Func, Where) {
  EngineContext e;
  CallContext c;
  auto where = [&](Value f, std::vector<std::pair<std::string, Value>> fields) {
    Args a = func_make_args(std::move(fields));
    // The function goes in front after the fields are built, so the fields keep their spans
    // counted from index 0.
    a.items.insert(0, Arg{std::nullopt, std::move(f), 1, 1});
    return call_func(Value::func_native(&func_where_record()), e, c, std::move(a));
  };
  Value seq = Value::func_element(&element_record<SequenceElem>());
  auto ok = where(seq, {{"children", make_array({})}, {"", Value::integer(1)}});
  ASSERT_TRUE(ok.ok());
  ASSERT_TRUE(dyn_cast<SelectorValue>(*ok));
  // The positional 1 is passed over without an error, so the children field is the only filter.
  EXPECT_EQ(dyn_cast<SelectorValue>(*ok)->selector.filters()->size(), 1u);
  auto label = where(seq, {{"label", Value::integer(1)}});
  ASSERT_TRUE(label.ok());
  // A label is stored as a filter under the field number 255.
  EXPECT_EQ((*dyn_cast<SelectorValue>(*label)->selector.filters())[0].field, 255);
  Outcome bad = func_error_of(where(seq, {{"lvl", Value::integer(1)}}));
  EXPECT_EQ(bad.message, "element `sequence` does not have field `lvl`");
  // An unknown field is blamed on the whole call, not on the argument that named it.
  EXPECT_EQ(bad.span, kFuncCall);
  Outcome native =
      func_error_of(where(Value::func_native(&type_constructor()), {{"a", Value::integer(1)}}));
  EXPECT_EQ(native.message, "`where()` can only be called on element functions");
}

TEST(ArgsMethods, Table) {
  const Scope& scope = *arguments_type_scope();
  // The lookup is dereferenced unchecked, so the name has to exist in the scope. The written
  // return type matters too: a deduced one would copy the record.
  auto method = [&](std::string_view name) -> const FunctionRecord& {
    return *scope_get(scope, name)->value.as_func().native();
  };
  // Turned into values once, so the rows below can share the same argument lists.
  Value a12 = func_make_args({{"a", Value::integer(1)}, {"", Value::integer(2)}}).into_value();
  Value two_pos = func_make_args({{"", Value::integer(1)}, {"", Value::integer(2)}}).into_value();
  Value aa = func_make_args({{"a", Value::integer(1)}, {"a", Value::integer(3)}}).into_value();
  auto run = [&](std::string_view m, std::vector<std::pair<std::string, Value>> rest) {
    Args args = func_make_args(std::move(rest));
    return func_call(method(m), std::move(args));
  };
  // Integer keys count positional items only, so `at` 0 on (a: 1, 2) gives 2, and -1 counts from
  // the end. A name given twice yields its last value, in `at` and in `named`. `len` counts both
  // kinds, and `map` keeps names and order.
  struct Case {
    const char* method;
    std::vector<std::pair<std::string, Value>> args;
    const char* result;
  } cases[] = {
      {"at", {{"", a12}, {"", Value::integer(0)}}, "2"},
      {"at", {{"", two_pos}, {"", Value::integer(-1)}}, "2"},
      {"at", {{"", aa}, {"", Value::str("a")}}, "3"},
      {"at", {{"", two_pos}, {"", Value::integer(5)}, {"default", Value::none()}}, "none"},
      {"len", {{"", a12}}, "2"},
      {"pos", {{"", Value::args({}, 1)}}, "()"},
      {"named", {{"", Value::args({}, 1)}}, "(:)"},
      {"named", {{"", aa}}, "(a: 3)"},
      {"map",
       {{"", a12}, {"", Value::func_native(&type_constructor(), 5)}},
       "arguments(a: int, int)"},
  };
  for (auto& c : cases) {
    auto r = run(c.method, c.args);
    ASSERT_TRUE(r.ok()) << c.method << ": " << join_messages(r.error());
    EXPECT_EQ(repr_string(*r), c.result) << c.method;
  }
  // -3 + 2 is still below zero, so the lookup fails; the message shows the index as it was given.
  Outcome missing = func_error_of(run("at", {{"", two_pos}, {"", Value::integer(-3)}}));
  EXPECT_EQ(missing.message,
            "no positional argument at index -3 and no default value was specified");
  EXPECT_EQ(missing.span, kFuncCall);
  Outcome name = func_error_of(run("at", {{"", two_pos}, {"", Value::str("b")}}));
  EXPECT_EQ(name.message, "no named argument \"b\" and no default value was specified");
  Outcome key = func_error_of(run("at", {{"", two_pos}, {"", Value::float_(1.5)}}));
  EXPECT_EQ(key.message, "expected integer or string, found float");
  // `at` reads a single key, so a second one is left over and refused.
  Outcome twice =
      func_error_of(run("at", {{"", two_pos}, {"", Value::integer(0)}, {"", Value::integer(1)}}));
  EXPECT_EQ(twice.message, "unexpected argument");
  Outcome self = func_error_of(run("len", {}));
  EXPECT_EQ(self.message, "missing argument: self");
  // The test function returns a type instead of a boolean; the error points at that function's
  // span, 5, and not at the call.
  Outcome filter =
      func_error_of(run("filter", {{"", a12}, {"", Value::func_native(&type_constructor(), 5)}}));
  EXPECT_EQ(filter.message, "expected boolean, found type");
  EXPECT_EQ(filter.span, 5u);
}

TEST(Func, ParamsAndRecords) {
  // Parameters are listed in the order in which the function reads them: size first, then body.
  const auto& params = math_floor().params();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].name, "size");
  EXPECT_TRUE(params[0].named);
  EXPECT_FALSE(params[0].required);
  EXPECT_EQ(params[0].qualified_name, "floor::size");
  EXPECT_EQ(params[1].name, "body");
  EXPECT_TRUE(params[1].positional && params[1].required);
  EXPECT_EQ(params[1].docs, "The expression to floor.");
  EXPECT_EQ(math_floor().returns(), CastInfo::of(ValueKind::Content));
  // For a method, the qualified name includes the type and the function as well as the parameter.
  EXPECT_EQ(func_with_record().params()[0].qualified_name, "Func::with::self_");
  EXPECT_EQ(type_constructor().title, "Construct");
}

TEST(Func, RecordsBuiltOnceUnderRacingThreads) {
  // The test above has already read math_floor's parameters, so the threads use math_ceil, which
  // the other tests here do not call.
  const FunctionRecord& r = math_ceil();
  // Sized up front so that a thread writes only to its own slot and needs no lock; growing the
  // vector meanwhile would be a data race.
  std::vector<const std::vector<ParamInfo>*> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Stores the address and not the contents, because two separate builds would have equal
      // contents. The loop index is captured by value, as it changes while the threads run.
      seen[t] = &r.params();
      (void)r.returns();
      (void)r.scope();
    });
  // The slots may be read only after all threads have been joined.
  for (auto& th : threads) th.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Scope, DefineLookupAndModules) {
  Scope s;
  scope_define_value(s, "x", Value::integer(1));
  scope_define_value(s, "y", Value::integer(2));
  // Defining x again replaces its value in place, so it stays ahead of y and no third entry
  // appears.
  scope_define_value(s, "x", Value::integer(3));
  ASSERT_EQ(s.bindings.size(), 2u);
  EXPECT_EQ(s.bindings.entries()[0].key, "x");
  EXPECT_EQ(s.bindings.entries()[0].value.value.as_int(), 3);
  EXPECT_EQ(scope_debug(Scope()), "Scope {}");
  EXPECT_EQ(scope_debug(s), "Scope {\"x\": 3, \"y\": 2}");

  Value m = new_module("mine", s);
  EXPECT_EQ(repr_string(m), "<module mine>");
  EXPECT_FALSE(m.as_module()->file.has_value());
  EXPECT_TRUE(value_equal(m.as_module()->content, empty_content()));
  // Modules are equal by identity: a copied value is still the same module, while a second one
  // built from the same name and scope is not.
  EXPECT_TRUE(value_equal(m, Value(m)));
  EXPECT_FALSE(value_equal(m, new_module("mine", s)));
  // The argument selects what the message calls the enclosing code: 0 for a function, 1 for a
  // context expression.
  EXPECT_EQ(captured_write_message(0),
            "variables from outside the function are read-only and cannot be modified");
  EXPECT_EQ(captured_write_message(1),
            "variables from outside the context expression are read-only and cannot be modified");
}

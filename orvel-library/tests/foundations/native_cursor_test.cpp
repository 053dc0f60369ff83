#include "orvel-library/foundations/native_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "orvel-library/foundations/equal.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Value default_step() { return Value::integer(1); }

// One parameter of every kind the cursor takes; the body shows what it got.
struct Sampler {
  static constexpr NativeInfo info{
      .name = "sampler", .title = "Sampler", .docs = "", .qualified_name = "sampler"};
  static auto params() {
    return std::tuple{Positional<int64_t>{"first"}, Named<Str>{"label"},
                      NamedOr<int64_t>{"step", "", &default_step}, Variadic<int64_t>{"rest"}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, int64_t first, std::optional<Str> label, int64_t step,
                                  std::vector<int64_t> rest) {
    std::string out = std::to_string(first) + " " + (label ? label->str() : "-") + " " +
                      std::to_string(step);
    for (int64_t r : rest) out += " " + std::to_string(r);
    return Value::str(Str(out));
  }
};

using Items = std::vector<std::pair<const char*, Value>>;

// As make_args, from a list that outlives its expression.
Args native_cursor_args_of(const Items& items) {
  Args a(kCallSpan, {});
  SpanBits i = 0;
  for (const auto& [name, v] : items) {
    a.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  return a;
}

TEST(NativeCursor, TakesAsTheListWrapperTakes) {
  const FunctionRecord& by_list = native_record<Sampler>();
  const FunctionRecord& by_cursor = native_record_by_cursor<Sampler>();
  Value one = Value::integer(1), two = Value::integer(2), three = Value::integer(3);
  Value text = Value::str("a fairly long label, kept on the heap");
  const std::vector<Items> lists = {
      {{nullptr, one}},
      {{nullptr, one}, {nullptr, two}, {nullptr, three}},
      {{"label", text}, {nullptr, one}, {"step", two}, {nullptr, three}},
      // The last of a repeated name wins; a bad earlier one still fails.
      {{nullptr, one}, {"step", two}, {"step", three}},
      {{nullptr, one}, {"step", text}, {"step", three}},
      {{nullptr, one}, {"label", text}, {"label", Value::str("b")}},
      {{nullptr, one}, {"label", one}, {"label", text}},
      // Missing, given by name, cast failures (all of the variadic's), leftovers.
      {},
      {{"first", one}},
      {{nullptr, text}},
      {{nullptr, one}, {nullptr, text}, {nullptr, text}},
      {{nullptr, one}, {"other", two}},
      {{"other", two}, {nullptr, text}},
      // Names of a parameter's length that are not its name.
      {{nullptr, one}, {"lapel", text}, {"stop", two}},
  };
  for (const Items& items : lists) {
    Args prepared = native_cursor_args_of(items);
    std::string want = outcome(call_native(by_list, native_cursor_args_of(items)));
    // A list shared with the caller, and one held by the call alone.
    EXPECT_EQ(outcome(call_native(by_cursor, prepared)), want);
    EXPECT_EQ(outcome(call_native(by_cursor, native_cursor_args_of(items))), want);
    // The caller's list is untouched.
    ASSERT_EQ(prepared.items.size(), items.size());
    size_t i = 0;
    for (const auto& [name, v] : items) {
      EXPECT_TRUE(prepared.items[i].value == v);
      EXPECT_EQ(prepared.items[i].name.has_value(), name != nullptr);
      ++i;
    }
  }
}

}  // namespace

// Datetimes: display with a pattern (parse included), the constructor, and
// moving a datetime by a duration.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/datetime_format.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"

using namespace orvel::library;

namespace {

// Finds a function bound in the datetime type's scope. The name must exist there and be a native
// function, since each step is dereferenced without a test. It returns a reference to the record
// itself, so callers can take its address for func_native.
const FunctionRecord& scoped(std::string_view name) {
  return *datetime_type_scope()->bindings.find(name)->value.as_func().native();
}

// Builds an argument list from name and value pairs. A null name makes a positional argument,
// which is why the name is a plain pointer: {nullptr, self} is positional, {"year", v} is named.
// Items keep the order in which they are written.
Args args_of(std::initializer_list<std::pair<const char*, Value>> items) {
  Args a(1, {});
  for (const auto& [name, v] : items)
    a.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 1, 1});
  return a;
}

void BM_DisplayDefaultDatetimePattern(benchmark::State& state) {
  Value self = Value::datetime(Datetime::make_datetime(2012, 8, 3, 18, 2, 23));
  Value pattern = Value::str("[year]-[month]-[day] [hour]:[minute]:[second]");
  Value display = Value::func_native(&scoped("display"));
  // The list is built once; each call takes a copy, as a call of the
  // evaluator takes the list it built.
  const Args args = args_of({{nullptr, self}, {nullptr, pattern}});
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    // The arguments are const and passed as they are, so this copy is timed on every pass, and the
    // original list stays whole for the next one.
    auto r = call_func(display, engine, context, args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DisplayDefaultDatetimePattern);

// The parser and formatter alone, without the call.
void BM_ParseAndFormat(benchmark::State& state) {
  Datetime d = Datetime::make_datetime(2012, 8, 3, 18, 2, 23);
  std::string_view pattern = "[year]-[month]-[day] [hour]:[minute]:[second]";
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern);
    // The pattern goes through the check and then through the formatter, both inside the timed
    // region, so the figure covers the two together and not formatting alone.
    auto checked = check_datetime_pattern(pattern);
    // A new string on each pass keeps the output from growing, whatever way the formatter writes
    // to it.
    std::string out;
    auto r = format_datetime(d, pattern, out);
    benchmark::DoNotOptimize(checked);
    benchmark::DoNotOptimize(r);
    // The text is the real product of the formatter, so it is kept alive as well as the returned
    // status.
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ParseAndFormat);

void BM_DisplayAuto(benchmark::State& state) {
  Value self = Value::datetime(Datetime::make_datetime(2012, 8, 3, 18, 2, 23));
  Value display = Value::func_native(&scoped("display"));
  EngineContext engine;
  CallContext context;
  // Only the datetime itself is passed and no pattern, so display has to choose the form on its
  // own. Set against the benchmark with a pattern, this shows what an explicit pattern costs.
  const Args args = args_of({{nullptr, self}});
  for (auto _ : state) {
    auto r = call_func(display, engine, context, args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DisplayAuto);

void BM_Construct(benchmark::State& state) {
  Value construct = Value::func_native(datetime_type_constructor());
  EngineContext engine;
  CallContext context;
  // All six parts are named, so the constructor has to match each by its name and none by
  // position.
  const Args args = args_of({{"year", Value::integer(2012)},
                             {"month", Value::integer(8)},
                             {"day", Value::integer(3)},
                             {"hour", Value::integer(18)},
                             {"minute", Value::integer(2)},
                             {"second", Value::integer(23)}});
  for (auto _ : state) {
    auto r = call_func(construct, engine, context, args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Construct);

void BM_AddDurationToDatetime(benchmark::State& state) {
  Datetime d = Datetime::make_datetime(2012, 8, 3, 18, 2, 23);
  Duration t{90'061, 0};
  for (auto _ : state) {
    // Both operands are made opaque, as either one left constant would let the compiler simplify
    // the addition.
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(t);
    auto r = add_duration_to_datetime(d, t);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AddDurationToDatetime);

}  // namespace

// The typed element functions' hot paths: a call of html.a with two
// attributes and a body, building every parameter list, a space-separated
// class list from ten strings, and a cast through a three-member union.
#include <benchmark/benchmark.h>

#include "data/typed_tables.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "typed/attr_cast.h"
#include "typed/typed_elements.h"

using namespace orvel::library;
using namespace orvel::html;

namespace {

const TypedTag& tag_named(std::string_view name) {
  for (const TypedTag& t : kTypedTags)
    if (t.tag == name) return t;
  return kTypedTags[0];
}

void BM_TypedAnchorCall(benchmark::State& state) {
  const FunctionRecord* a = typed_element_records()[0];
  Value func = Value::func_native(a);
  Value body = text_element_content("x");
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args;
    args.push_named("href", Value::str("https://example.com/page"));
    args.push_named("target", Value::str("_blank"));
    args.push_positional(body);
    auto made = call_func(func, engine, context, std::move(args));
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_TypedAnchorCall);

void BM_TypedAllParameterLists(benchmark::State& state) {
  for (auto _ : state) {
    for (const TypedTag& tag : kTypedTags) {
      auto params = typed_element_params(tag);
      benchmark::DoNotOptimize(params);
    }
  }
}
BENCHMARK(BM_TypedAllParameterLists)->Unit(benchmark::kMicrosecond);

void BM_TypedClassFromTenStrings(benchmark::State& state) {
  const AttrType& type = kTypedAttrs[find_typed_attr(tag_named("div"), "class")].type;
  EcoVec<Value> items;
  for (const char* c :
       {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"})
    items.push_back(Value::str(c));
  Value classes = Value::array(std::move(items));
  for (auto _ : state) {
    auto text = cast_attr_value(type, classes);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_TypedClassFromTenStrings);

void BM_TypedUnionOfThree(benchmark::State& state) {
  // autocapitalize: on/off, none, then the keywords; the last keyword walks
  // every member.
  const AttrType& type = kTypedAttrs[find_typed_attr(tag_named("div"), "autocapitalize")].type;
  Value v = Value::str("characters");
  for (auto _ : state) {
    auto text = cast_attr_value(type, v);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_TypedUnionOfThree);

}  // namespace

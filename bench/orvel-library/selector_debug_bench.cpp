// Selectors and debug texts: copying a nested selector (its lists and inner
// pairs shared, not rebuilt), the debug text of a large nested array, a text
// selector compiled, and symbol modifiers applied on the largest table list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/symbol_modifier.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/introspection/selector_cast.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/strong.h"
#include "orvel-symbols/tables.h"

using namespace orvel::library;

namespace {

// (heading before strong) or (label within heading) or strong.
Selector nested_selector() {
  const ElementRecord* heading = &element_record<HeadingElem>();
  const ElementRecord* strong = &element_record<StrongElem>();
  std::vector<Selector> members;
  members.push_back(Selector::before(Selector::elem(heading), Selector::elem(strong), true));
  members.push_back(Selector::within(Selector::label(7), Selector::elem(heading)));
  members.push_back(Selector::elem(strong));
  return Selector::or_(std::move(members));
}

void BM_CloneNestedSelector(benchmark::State& state) {
  const Selector original = nested_selector();
  if (!selector_equal(Selector(original), original)) state.SkipWithError("copy differs");
  for (auto _ : state) {
    Selector copy = original;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneNestedSelector);

// 100 arrays of 100 integers each.
void BM_DebugValueNestedArray10k(benchmark::State& state) {
  EcoVec<Value> outer;
  for (int i = 0; i < 100; ++i) {
    EcoVec<Value> inner;
    for (int j = 0; j < 100; ++j) inner.push_back(Value::integer(i * 100 + j));
    outer.push_back(Value::array(std::move(inner)));
  }
  const Value nested = Value::array(std::move(outer));
  const std::string once = debug_string(nested);
  if (once.find("9999") == std::string::npos) state.SkipWithError("last item not written");
  for (auto _ : state) {
    std::string text;
    DebugFormatter f(text);
    debug_value(f, nested);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DebugValueNestedArray10k)->Unit(benchmark::kMicrosecond);

// A text of 20 bytes with pattern characters among them, escaped and compiled.
void BM_MakeTextSelector20Bytes(benchmark::State& state) {
  const std::string text = "a.b (c) [d] e+f? g|h";
  if (text.size() != 20 || !make_text_selector(text)) state.SkipWithError("not made");
  for (auto _ : state) benchmark::DoNotOptimize(make_text_selector(text));
}
BENCHMARK(BM_MakeTextSelector20Bytes);

class NoWarnings final : public SymbolWarningSink {
 public:
  void warn(SpanBits, Str) override {}
};

// `sym.arrow.r.long` from the table symbol (154 variants), then its text.
void BM_SymbolTwoModifiersAndResolve(benchmark::State& state) {
  const auto* arrow = orvel::symbols::find_symbol_entry(orvel::symbols::sym_entries(), "arrow");
  const Value symbol = Value::symbol_list(arrow->variants, arrow->count);
  NoWarnings sink;
  auto text = [&] {
    auto r = apply_symbol_modifier(symbol, "r", sink, kDetachedSpan);
    r = apply_symbol_modifier(std::move(*r), "long", sink, kDetachedSpan);
    return symbol_resolve_text(*r);
  };
  if (arrow->count != 154 || text() != "\u27F6") state.SkipWithError("not the long arrow");
  for (auto _ : state) benchmark::DoNotOptimize(text());
}
BENCHMARK(BM_SymbolTwoModifiersAndResolve);

}  // namespace

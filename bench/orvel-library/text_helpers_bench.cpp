// The text helpers that every compile calls many times: a translated word
// (regional, falling back to the language), the smart quotes of a language
// with a region, and an integer shown as content.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/value_display.h"
#include "orvel-library/text/smart_quotes.h"
#include "orvel-library/text/translations.h"

using namespace orvel::library;

namespace {

Lang lang_of(std::string_view code) { return *cast_lang(Value::str(Str(code))); }
OptRegion region_of(std::string_view code) { return *cast_region(Value::str(Str(code))); }

// "figure" is not in the pt-PT entry, so the lookup goes on to "pt".
void BM_TranslateRegionalFallback(benchmark::State& state) {
  Lang pt = lang_of("pt");
  OptRegion portugal = region_of("PT");
  for (auto _ : state) benchmark::DoNotOptimize(translate_cached(pt, portugal, "figure"));
}
BENCHMARK(BM_TranslateRegionalFallback);

void BM_SelectSmartQuotesSwissGerman(benchmark::State& state) {
  Lang de = lang_of("de");
  OptRegion swiss = region_of("CH");
  const std::optional<SmartQuoteDict> none;
  for (auto _ : state) benchmark::DoNotOptimize(select_smart_quotes(none, de, swiss, false));
}
BENCHMARK(BM_SelectSmartQuotesSwissGerman);

void BM_ValueDisplayInteger(benchmark::State& state) {
  int64_t n = -1234567;
  for (auto _ : state) {
    Value shown = value_display(Value::integer(n));
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_ValueDisplayInteger);

}  // namespace

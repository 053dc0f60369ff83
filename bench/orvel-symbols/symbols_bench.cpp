// Math alphabet styling over a run of text and numeral writing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-symbols/math_style.h"
#include "orvel-symbols/numeral_system.h"

using namespace orvel::symbols;

namespace {

// A thousand characters of math text: Latin, Greek, digits and operators.
std::vector<char32_t> math_run() {
  const std::u32string sample = U"xyzαβγ∂ΓΔ012+−=abcdefghij";
  std::vector<char32_t> run;
  while (run.size() < 1000) run.push_back(sample[run.size() % sample.size()]);
  return run;
}

// The styling alone, one style over the run.
void BM_ApplyMathStyle(benchmark::State& state) {
  std::vector<char32_t> run = math_run();
  auto style = static_cast<MathStyle>(state.range(0));
  for (auto _ : state) {
    uint32_t sum = 0;
    for (char32_t c : run) {
      StyledChar s = apply_math_style(c, style);
      sum += s.chars[0] + s.len;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(run.size()));
}
BENCHMARK(BM_ApplyMathStyle)
    ->Arg(static_cast<int>(MathStyle::Italic))
    ->Arg(static_cast<int>(MathStyle::DoubleStruck))
    ->Arg(static_cast<int>(MathStyle::Chancery));

// Resolving and styling, as a math text run does for each character.
void BM_ApplyMathStyleRun(benchmark::State& state) {
  std::vector<char32_t> run = math_run();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (char32_t c : run) {
      StyledChar s = apply_math_style(c, resolve_math_style(c, MathVariant::Serif, true, std::nullopt));
      sum += s.chars[0] + s.len;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(run.size()));
}
BENCHMARK(BM_ApplyMathStyleRun);

void BM_Roman3999(benchmark::State& state) {
  const NumeralSystem& roman = *find_numeral_system("roman");
  std::string out;
  out.reserve(64);
  for (auto _ : state) {
    out.clear();
    uint64_t n = 3999;
    benchmark::DoNotOptimize(n);
    auto r = represent(roman, n);
    write_numeral(*r, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Roman3999);

}  // namespace

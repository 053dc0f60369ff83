// Integer and decimal text, integer formatting and decimal arithmetic.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/int_text.h"
#include "orvel-library/foundations/number_format.h"

using namespace orvel::library;

namespace {

// Times number parsing, formatting and decimal arithmetic on fixed inputs. Inputs pass through
// DoNotOptimize inside the loops, so the compiler cannot treat them as constants and compute a
// result ahead of time; results pass through it so the calls are not dropped.
void BM_IntParse19Digits(benchmark::State& state) {
  std::string_view text = "9223372036854775807";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    auto r = parse_int_text(text, 10);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_IntParse19Digits);

void BM_FormatIntWithBase(benchmark::State& state) {
  // A negative value, so the sign is handled in both bases.
  int64_t n = -1234567890;
  uint32_t base = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    Str s = format_int_with_base(n, base);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatIntWithBase)->Arg(10)->Arg(16);

// The text must be a valid decimal, since the result is unwrapped without a check.
Decimal parsed(std::string_view text) { return *decimal_parse(text); }

void BM_DecimalParse(benchmark::State& state) {
  std::string_view text = "12345.6789012345";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    auto d = decimal_parse(text);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DecimalParse);

// The operation is a template argument, so the three registrations share one body.
template <std::optional<Decimal> (*Op)(const Decimal&, const Decimal&)>
void BM_DecimalOp(benchmark::State& state) {
  // Argument 1 picks a six-place b against the four places of a; argument 0 picks a two-place one.
  Decimal a = parsed("12345.6789"), b = parsed(state.range(0) ? "0.000321" : "987.25");
  state.SetLabel(state.range(0) ? "different scales" : "");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = Op(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_TEMPLATE(BM_DecimalOp, decimal_add)->Name("BM_DecimalAdd")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_DecimalOp, decimal_mul)->Name("BM_DecimalMul")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_DecimalOp, decimal_div)->Name("BM_DecimalDiv")->Arg(0)->Arg(1);

void BM_DecimalMulWide(benchmark::State& state) {
  // The exact product needs more decimal places than either factor has.
  Decimal a = parsed("1.0000000000000000000000000001"), b = parsed("3.1415926535897932384626433832");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    auto r = decimal_mul(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecimalMulWide);

}  // namespace

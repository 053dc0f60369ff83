// Speed of the style side of the citation processor: reading a style from
// its CSL text, and reading the built-in locale set as its first use does.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "lw-csl/archive.h"
#include "lw-csl/locale.h"
#include "lw-csl/style.h"
#include "support/embedded_file.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> csl_locales();
}  // namespace lw::embedded

namespace {

std::string_view text_of(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The argument is an archive index: 46 is ieee.csl (16 KB), 11 apa.csl
// (72 KB), 22 and 0 the project's own styles.
void BM_ParseStyle(benchmark::State& state) {
  const auto& entry = lw::csl::archive()[static_cast<std::size_t>(state.range(0))];
  if (entry.data.empty()) {
    state.SkipWithError("this build has no data for the entry");
    return;
  }
  for (auto _ : state) {
    auto style = lw::csl::parse_style(text_of(entry.data));
    benchmark::DoNotOptimize(style.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.data.size()));
}
BENCHMARK(BM_ParseStyle)->Arg(46)->Arg(11)->Arg(22)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_BuiltinLocaleSet(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<lw::csl::Locale> locales;
    for (const auto& file : lw::embedded::csl_locales())
      locales.push_back(std::move(lw::csl::parse_locale(text_of(file.bytes))).value());
    lw::csl::LocaleSet set(std::move(locales));
    benchmark::DoNotOptimize(set.find("en-US"));
  }
  state.counters["files"] = static_cast<double>(lw::embedded::csl_locales().size());
}
BENCHMARK(BM_BuiltinLocaleSet)->Unit(benchmark::kMillisecond);

}  // namespace

// Speed of the citation processor: reading a style from its CSL text,
// reading the built-in locale set as its first use does, and rendering one
// item through a built-in style's bibliography or citation layout.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "lw-csl/archive.h"
#include "lw-csl/locale.h"
#include "lw-csl/render.h"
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

// A journal article with three authors, a page range and a DOI: the common
// bibliography entry.
lw::csl::ItemData journal_article() {
  lw::csl::ItemData item;
  item.type = "article-journal";
  item.set("title", "The DNA of mice and $x^2$ in their habitats: a longitudinal study");
  item.set("container-title", "Journal of Experimental Biology");
  item.set("volume", "224");
  item.set("issue", "7");
  item.set("page", "321-328");
  item.set("DOI", "10.1242/jeb.2021.224");
  auto person = [](const char* given, const char* family, const char* particle = "") {
    lw::csl::Name n;
    n.given = given;
    n.family = family;
    n.non_dropping_particle = particle;
    return n;
  };
  item.set_names("author", {person("Jean-Paul", "Sartre"), person("Ada", "Lovelace"),
                            person("Ludwig", "Beethoven", "van")});
  lw::csl::Date issued;
  issued.start = {2021, 4, 12};
  item.set_date("issued", issued);
  return item;
}

// The arguments are an archive index (46 ieee, 11 apa) and the section
// (0 citation, 1 bibliography).
void BM_RenderItem(benchmark::State& state) {
  const auto& style = lw::csl::decode_archive_entry(static_cast<std::size_t>(state.range(0)));
  if (!style.ok()) {
    state.SkipWithError("this build has no data for the entry");
    return;
  }
  auto section = state.range(1) == 0 ? lw::csl::Section::Citation : lw::csl::Section::Bibliography;
  const lw::csl::LocaleChain chain = lw::csl::resolve_locale(style.value().get(), lw::csl::builtin_locales(), "");
  const lw::csl::ItemData item = journal_article();
  lw::csl::ItemState item_state;
  item_state.citation_number = 3;
  for (auto _ : state) {
    lw::csl::Rendered r = lw::csl::render_item(*style.value(), section, item, item_state, chain);
    benchmark::DoNotOptimize(r.nodes.data());
  }
}
BENCHMARK(BM_RenderItem)
    ->ArgNames({"style", "bibliography"})
    ->Args({11, 1})
    ->Args({46, 1})
    ->Args({11, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

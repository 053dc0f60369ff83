// Speed of whole runs: 500 citations over 300 entries through ieee
// (numbers and collapsing), apa (disambiguation with year suffixes: authors
// repeat, many in one year) and chicago-notes (positions: every third
// citation repeats the one before).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lw-csl/archive.h"
#include "lw-csl/run.h"

namespace {

struct Library {
  std::vector<std::string> keys;
  std::vector<lw::csl::ItemData> items;
};

// 300 articles by 60 first authors (30 family names with two given names
// each) over three years, so that names collide and an author often has two
// works in a year.
const Library& library() {
  static const Library lib = [] {
    static const char* kFamilies[] = {"Adams", "Brown", "Clark", "Doe",   "Evans", "Fox",   "Gray",  "Hill",
                                      "Ito",   "Jones", "Khan",  "Lee",   "Moore", "Nagy",  "Ortiz", "Park",
                                      "Quinn", "Roe",   "Smith", "Tan",   "Ueda",  "Vance", "Wong",  "Xu",
                                      "Young", "Zhang", "Abel",  "Berg",  "Cruz",  "Diaz"};
    static const char* kGivens[] = {"Anna", "Ben"};
    Library l;
    for (int i = 0; i < 300; ++i) {
      lw::csl::ItemData item;
      item.type = "article-journal";
      item.set("title", "Study number " + std::to_string(i) + " of the series");
      item.set("container-title", "Journal of Repeated Measures");
      item.set("volume", std::to_string(10 + i % 20));
      item.set("page", std::to_string(100 + i) + "-" + std::to_string(110 + i));
      std::vector<lw::csl::Name> authors;
      lw::csl::Name first;
      first.family = kFamilies[i % 30];
      first.given = kGivens[(i / 30) % 2];
      authors.push_back(first);
      if (i % 3 == 1) {
        lw::csl::Name second;
        second.family = kFamilies[(i + 7) % 30];
        second.given = "Carl";
        authors.push_back(second);
      }
      item.set_names("author", std::move(authors));
      lw::csl::Date issued;
      // i and i + 60 share author and year: year suffixes.
      issued.start = {2015 + (i / 120) % 3, static_cast<std::uint8_t>(1 + i % 12), 0};
      item.set_date("issued", issued);
      l.keys.push_back("key" + std::to_string(i));
      l.items.push_back(std::move(item));
    }
    return l;
  }();
  return lib;
}

bool same_text(const void* a, const void* b) {
  return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
}

lw::csl::RunInput input_for(const lw::csl::Style* style) {
  static const std::vector<std::string> pages = {"1", "2", "3"};
  const Library& lib = library();
  lw::csl::RunInput input;
  input.bibliography.style = style;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 300;
  };
  std::uint32_t previous = 0;
  for (int i = 0; i < 500; ++i) {
    lw::csl::CitationRequest r;
    r.style = style;
    // Every third citation cites the one before again, sometimes at a page.
    std::uint32_t e = i % 3 == 2 ? previous : next();
    previous = e;
    lw::csl::CitationItem item;
    item.key = lib.keys[e];
    item.entry = &lib.items[e];
    if (i % 4 == 0) item.locator = lw::csl::Locator{&pages[static_cast<std::size_t>(i) % 3], &same_text};
    r.items.push_back(item);
    input.requests.push_back(std::move(r));
  }
  return input;
}

// The argument is an archive index: 46 ieee, 11 apa, 26 chicago-notes.
void BM_Run(benchmark::State& state) {
  const auto& style = lw::csl::decode_archive_entry(static_cast<std::size_t>(state.range(0)));
  if (!style.ok()) {
    state.SkipWithError("this build has no data for the entry");
    return;
  }
  lw::csl::RunInput input = input_for(style.value().get());
  // The locale set and collators are built once, before timing.
  lw::csl::RunOutput first = lw::csl::run(input);
  std::size_t suffixed = 0;
  if (first.bibliography)
    for (const auto& item : first.bibliography->items) {
      std::string text = item.content.plain();
      suffixed += text.find("a).") != std::string::npos || text.find("b).") != std::string::npos;
    }
  state.counters["entries"] = first.bibliography ? static_cast<double>(first.bibliography->items.size()) : 0;
  state.counters["suffixed"] = static_cast<double>(suffixed);
  for (auto _ : state) {
    lw::csl::RunOutput out = lw::csl::run(input);
    benchmark::DoNotOptimize(out.citations.data());
  }
}
BENCHMARK(BM_Run)->ArgName("style")->Arg(46)->Arg(11)->Arg(26)->Unit(benchmark::kMillisecond);

}  // namespace

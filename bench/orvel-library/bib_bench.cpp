// Bibliographies from their files to rendered works: a 1,000-entry file in
// the project's YAML format read; a decoded bibliography asked for again
// (the decode memo's hit); a key test against it; the works of 200
// citations in 100 groups over two bibliographies of 100 entries generated
// cold and then found by the works memo; and one reference of ieee and apa
// converted from the processor's output into content.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../../orvel-library/src/bib/works_generate.h"
#include "../../orvel-library/src/bib/works_render.h"
#include "../bib_fixture.h"
#include "lw-csl/archive.h"
#include "lw-csl/run.h"
#include "orvel-library/bib/bibliography.h"
#include "orvel-library/bib/bibliography_readers.h"
#include "orvel-library/bib/works_memo.h"

namespace {

namespace lib = orvel::library;
namespace csl = lw::csl;
using bib_bench::BibEngine;

// The text is static because the library may call this function several times while it settles on
// an iteration count, and the file should be generated only once.
void BM_BibYamlReadThousandEntries(benchmark::State& state) {
  static const std::string text = bib_bench::yaml_file("k", 1000);
  // A view over the string's own storage, valid for every read because the static string is never
  // changed.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  {
    // An untimed read comes first, so that a file that fails to parse stops the run, and the loop
    // need only look at ok().
    auto first = lib::read_yaml_bibliography(bytes);
    if (!first) BibEngine::fail("the YAML file does not read: " + first.error().detail);
    state.counters["entries"] = static_cast<double>(first->entries.size());
  }
  for (auto _ : state) {
    auto read = lib::read_yaml_bibliography(bytes);
    benchmark::DoNotOptimize(read.ok());
  }
  state.counters["kilobytes"] = static_cast<double>(text.size()) / 1000.0;
  // Bytes are summed over all iterations, so the library can report throughput; the kilobytes
  // counter above is the size of one file, in units of 1000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BibYamlReadThousandEntries)->Unit(benchmark::kMillisecond);

// The file's data as a loaded source, decoded once before timing.
struct DecodedThousand {
  // Decoding in the constructor fills the memo, and the sources stay in the object so that a
  // benchmark can ask again with the very same input.
  DecodedThousand() {
    static const std::string text = bib_bench::biblatex_file("k", 1000);
    lib::LoadedData source;
    source.file = bib_bench::file_id("/refs.bib");
    source.data = bib_bench::bytes_of(text);
    sources.push_back(std::move(source));
    auto decoded = lib::decode_bibliography(sources);
    if (!decoded) BibEngine::fail("the BibLaTeX file does not decode: " + decoded.error()[0].message.str());
  }
  std::vector<lib::LoadedData> sources;
};

void BM_BibDecodeMemoHit(benchmark::State& state) {
  const DecodedThousand decoded;
  // The run count is taken after the fixture has decoded, so that first decode is not counted; a
  // single miss inside the loop changes the count and fails the benchmark.
  const uint64_t runs = lib::bibliography_decode_runs();
  for (auto _ : state) benchmark::DoNotOptimize(lib::decode_bibliography(decoded.sources));
  if (lib::bibliography_decode_runs() != runs) BibEngine::fail("a hit decoded again");
}
BENCHMARK(BM_BibDecodeMemoHit);

void BM_BibContainsKey(benchmark::State& state) {
  BibEngine b;
  b.world.add("/refs.bib", bib_bench::biblatex_file("k", 1000));
  const lib::Value bib = b.bibliography("refs.bib", 1);
  const uint64_t present = bib_bench::label_id("k500");
  const uint64_t absent = bib_bench::label_id("missing");
  // Checked once up front, since the loop discards the answers and would time a wrong lookup just
  // as happily.
  if (!lib::bibliography_contains_key(bib, present) || lib::bibliography_contains_key(bib, absent))
    BibEngine::fail("the key test is wrong");
  // Starts false, so the absent key is asked first and the two then alternate, giving a figure
  // that averages hits and misses.
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lib::bibliography_contains_key(bib, flip ? present : absent));
    flip = !flip;
  }
}
BENCHMARK(BM_BibContainsKey);

// 100 groups of two citations: the first 50 cite the first bibliography's
// works and stand before it, the other 50 the second's, before it.
struct CitedDocument {
  CitedDocument() {
    b.world.add("/a.bib", bib_bench::biblatex_file("a", 100));
    b.world.add("/b.bib", bib_bench::biblatex_file("b", 100));
    for (int half = 0; half < 2; ++half) {
      const std::string prefix = half ? "b" : "a";
      for (int g = 0; g < 50; ++g) {
        // Group numbers run from 1000 to 1990 in steps of 10, clear of the bibliographies' 10 and
        // 11. For half 1 and g 3 the number is 1530 and the keys are b6 and b7.
        const uint64_t n = 1000 + static_cast<uint64_t>(half * 50 + g) * 10;
        elements.push_back(b.group({prefix + std::to_string(2 * g), prefix + std::to_string(2 * g + 1)}, n));
      }
      elements.push_back(b.bibliography(half ? "b.bib" : "a.bib", 10 + static_cast<uint64_t>(half)));
    }
  }
  // Counts the results that succeeded, each adding 0 or 1. There is one result per group, not per
  // cited key, so a full success is 100 rather than 200.
  size_t rendered_citations(const lib::BibliographyWorks& w) const {
    size_t ok = 0;
    for (const auto& [location, result] : w.citations) ok += result.ok();
    return ok;
  }

  BibEngine b;
  std::vector<lib::Value> elements;
};

void BM_WorksTwoHundredCitationsTwoBibliographies(benchmark::State& state) {
  CitedDocument doc;
  {
    lib::BibliographyWorks first = lib::generate_bibliography_works(doc.b.engine, doc.elements);
    if (doc.rendered_citations(first) != 100) BibEngine::fail("a citation group did not render");
    // Each half cites 50 groups of two different keys, which covers all 100 entries of its file,
    // so each reference list must hold exactly 100.
    for (const auto& [location, refs] : first.references)
      if (!refs || refs->entries.size() != 100) BibEngine::fail("a bibliography did not list its works");
  }
  for (auto _ : state) {
    lib::BibliographyWorks works = lib::generate_bibliography_works(doc.b.engine, doc.elements);
    benchmark::DoNotOptimize(works.citations.size());
  }
  state.counters["citations"] = 200;
}
BENCHMARK(BM_WorksTwoHundredCitationsTwoBibliographies)->Unit(benchmark::kMillisecond);

// The same document laid out; the engine reads it and keeps its records.
struct LaidOutWorks {
  // Members are initialized in declaration order: the document first, then the layout built from
  // its elements, then the tracker over that layout. The engine inside doc is then given pointers
  // to this object's own members, so the object must stay where it was built; a copy's engine
  // would still point into the original.
  LaidOutWorks() : layout(bib_bench::document_of(doc.elements)), tracked(*layout) {
    doc.b.engine.introspector = &tracked;
    doc.b.engine.sink = &tracked_sink;
  }
  CitedDocument doc;
  lib::Rc<lib::DocumentIntrospector> layout;
  lib::TrackedIntrospector tracked;
  lib::DiagnosticSink sink;
  orvel::utils::TrackedMut<lib::DiagnosticSink> tracked_sink{sink};
};

void BM_WorksMemoHit(benchmark::State& state) {
  LaidOutWorks works;
  // Fills the memo before the count is read. The loop repeats the call with the same engine and
  // the same second argument, so it should find this result.
  lib::bibliography_works_memo(works.doc.b.engine, 7);
  const uint64_t generations = lib::bibliography_works_generations();
  for (auto _ : state) benchmark::DoNotOptimize(lib::bibliography_works_memo(works.doc.b.engine, 7));
  if (lib::bibliography_works_generations() != generations) BibEngine::fail("a hit generated again");
}
BENCHMARK(BM_WorksMemoHit);

// The query each memo call makes first, alone: the memo's own share is the
// difference.
void BM_WorksQueryOfTheMemoHit(benchmark::State& state) {
  // Uses the same fixture as the memo hit, so both query the same laid-out document and their
  // times can be subtracted.
  LaidOutWorks works;
  const lib::Selector selector = lib::works_selector();
  for (auto _ : state) benchmark::DoNotOptimize(lib::introspector_query_tracked(works.tracked, selector));
}
BENCHMARK(BM_WorksQueryOfTheMemoHit);

// Searches every name of each archive entry and decodes only the one that matches. Nothing is
// returned after the final failure, so this relies on BibEngine::fail not coming back.
const csl::Style& archive_style(std::string_view name) {
  for (size_t i = 0; i < csl::archive().size(); ++i)
    for (std::string_view n : csl::archive()[i].names)
      if (n == name) {
        const csl::DecodedStyle& style = csl::decode_archive_entry(i);
        if (!style.ok()) BibEngine::fail("the build has no data for " + std::string(name));
        return *style.value();
      }
  BibEngine::fail("no built-in style " + std::string(name));
}

// Reading the entry, decoding the style and running the processor all happen before the loop; only
// the conversion of the finished reference is timed.
void BM_WorksReferenceConverted(benchmark::State& state, const char* style_name) {
  auto read = csl::read_biblatex(bib_bench::biblatex_entry("k", 0));
  if (!read || read->entries.empty()) BibEngine::fail("the entry does not read");
  const csl::ItemData item = read->entries[0]->to_item();
  const csl::Style& style = archive_style(style_name);
  csl::RunInput input;
  csl::CitationRequest request;
  // The request and the bibliography settings hold plain pointers to the style and the item, so
  // both must outlive the run.
  request.style = &style;
  csl::CitationItem cited;
  cited.key = "k0";
  cited.entry = &item;
  request.items.push_back(cited);
  input.requests.push_back(std::move(request));
  input.bibliography.style = &style;
  const csl::RunOutput out = csl::run(input);
  if (!out.bibliography || out.bibliography->items.size() != 1) BibEngine::fail("the run lists no reference");
  const csl::BibliographyItem& reference = out.bibliography->items[0];
  // Nodes sit in one flat list and the root is an index into it. std::get throws if the root is
  // not an element.
  const auto& root = std::get<csl::RElem>(reference.content.nodes[reference.content.root]);

  BibEngine b;
  const lib::WorksRenderer renderer{&b.engine, 5, {}, {}};
  for (auto _ : state) {
    // Made afresh in each iteration because the body conversion receives a mutable pointer to it.
    // It stays empty when the reference has no first field.
    std::optional<lib::Value> prefix;
    if (reference.first_field) {
      auto label = lib::render_elem_child(renderer, reference.content, *reference.first_field, nullptr, false);
      if (!label) BibEngine::fail("the label does not convert");
      prefix = std::move(*label);
    }
    auto body = lib::render_elem_children(renderer, reference.content, root.children, &prefix, false);
    if (!body) BibEngine::fail("the reference does not convert");
    benchmark::DoNotOptimize(body);
    benchmark::DoNotOptimize(prefix);
  }
}
// Registers the function once per style, with the last argument passed as style_name and the
// middle one added to the benchmark's name.
BENCHMARK_CAPTURE(BM_WorksReferenceConverted, ieee, "ieee");
BENCHMARK_CAPTURE(BM_WorksReferenceConverted, apa, "apa");

}  // namespace

// The HTML rules that give a document its structure, at the sizes of a long
// book: an outline of 500 headings, a 20 x 20 table, an endnote list of 100
// footnotes and a bibliography of 200 entries whose works are warm, each
// against a laid-out document that holds what it asks.
#include <benchmark/benchmark.h>

#include "../bib_fixture.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/bib/works_memo.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/table.h"

using namespace orvel::library;

namespace {

// Gives the content a fixed location derived from `n`, so that an introspector can tell it from
// elements with the same body. Numbers must differ within one document: `document_of` uses 0 to n
// - 1, giving 1000 to 1499 for 500 headings, while the 9999 used for an outline or a footnote
// container gives 10999 and meets none of them.
Value located(Value content, uint64_t n) {
  make_content_unique(content)->location = Location{Hash128{1000 + n, 7}};
  return content;
}

// A document of `n` elements made by `make`, in order.
template <class Make>
Rc<DocumentIntrospector> document_of(uint64_t n, Make make) {
  DocumentIntrospector::Builder b;
  for (uint64_t i = 0; i < n; ++i) {
    // The location must be set before the element is recorded, because the end call below
    // dereferences it. Each element is ended before the next starts, so the elements are siblings
    // and none nests in another.
    Value v = located(make(i), i);
    b.start(v, PagedPosition{1, 0, double(i)});
    b.end(*v.as_content().header->location, Hash128{3, 3});
  }
  b.page(std::nullopt, Value::none());
  return b.finish();
}

void BM_HtmlOutlineRuleFiveHundredHeadings(benchmark::State& state) {
  Rc<DocumentIntrospector> doc = document_of(500, [](uint64_t i) {
    HeadingElem h;
    // Levels run 1, 2, 3, 1 and so on, so the outline has to nest its entries: 500 headings make
    // 167 of level 1, 167 of level 2 and 166 of level 3.
    h.level = Smart<PositiveInt>::of(PositiveInt{static_cast<int64_t>(1 + i % 3)});
    h.body = ContentValue{text_element_content(Str("Section"))};
    return make_content(std::move(h));
  });
  // The engine keeps a bare pointer to this wrapper, which itself refers to the document, so both
  // must outlive the timed loop.
  const TrackedIntrospector tracked(*doc);
  EngineContext engine;
  engine.introspector = &tracked;
  const Value outline = located(make_content(OutlineElem()), 9999);
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_outline(outline, engine, {}));
}
BENCHMARK(BM_HtmlOutlineRuleFiveHundredHeadings)->Unit(benchmark::kMicrosecond);

void BM_HtmlTableRuleTwentyByTwenty(benchmark::State& state) {
  std::vector<GridEntry> entries;
  // The cells carry no positions of their own; 400 of them over 20 columns make the 20 rows.
  for (int i = 0; i < 400; ++i) {
    TableCell cell;
    cell.body = ContentValue{text_element_content(Str("cell"))};
    Cell c;
    c.body = make_content(std::move(cell));
    entries.push_back(std::move(c));
  }
  std::vector<Sizing> columns(20, Sizing::auto_());
  TableElem table;
  // The grid is resolved here, once and untimed, so the loop measures the show rule and not the
  // placing of cells.
  table.grid = CellGridPtr(make_rc<CellGrid>(
      build_cell_grid(std::move(entries), columns, {}, {}, {}, {}, {}, {}, std::nullopt)));
  const Value elem = make_content(std::move(table));
  EngineContext engine;
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::html_show_rule_table(elem, engine, {}));
}
BENCHMARK(BM_HtmlTableRuleTwentyByTwenty)->Unit(benchmark::kMicrosecond);

void BM_HtmlFootnoteContainerHundredNotes(benchmark::State& state) {
  // The notes all have the same body and differ by location alone, 1000 to 1099.
  Rc<DocumentIntrospector> doc = document_of(100, [](uint64_t) {
    FootnoteElem f;
    f.body.content = ContentValue{text_element_content(Str("A note."))};
    return make_content(std::move(f));
  });
  const TrackedIntrospector tracked(*doc);
  EngineContext engine;
  engine.introspector = &tracked;
  const Value container = located(make_content(FootnoteContainer()), 9999);
  for (auto _ : state)
    benchmark::DoNotOptimize(orvel::html::html_show_rule_footnote_container(container, engine, {}));
}
BENCHMARK(BM_HtmlFootnoteContainerHundredNotes)->Unit(benchmark::kMicrosecond);

// Every entry of the file listed (`full`), in the default style; shown once
// before timing, so the works come from their memo.
void BM_HtmlBibliographyRuleTwoHundredEntries(benchmark::State& state) {
  bib_bench::BibEngine b;
  b.world.add("/refs.bib", bib_bench::biblatex_file("k", 200));
  // The 10 given here comes back in the works memo and the reference lookup below; change them
  // together.
  const Value bib = b.bibliography("refs.bib", 10, true);
  Rc<DocumentIntrospector> doc = bib_bench::document_of({bib});
  const TrackedIntrospector tracked(*doc);
  DiagnosticSink sink;
  const orvel::utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  b.engine.introspector = &tracked;
  b.engine.sink = &tracked_sink;
  // The timed loop ignores its results, so an error must stop the run here, or a quick failure
  // would be timed as a rule.
  if (!orvel::html::html_show_rule_bibliography(bib, b.engine, {}))
    bib_bench::BibEngine::fail("the bibliography rule fails");
  auto refs = lookup_bibliography_references(*bibliography_works_memo(b.engine, 10),
                                             *bib.as_content().header->location, 10);
  // A failed lookup is caught by the first test, before `refs` is dereferenced. The count confirms
  // that the whole file is listed, which the constant `entries` counter relies on.
  if (!refs || (*refs)->entries.size() != 200) bib_bench::BibEngine::fail("the bibliography lists the wrong works");
  for (auto _ : state)
    benchmark::DoNotOptimize(orvel::html::html_show_rule_bibliography(bib, b.engine, {}));
  state.counters["entries"] = 200;
}
BENCHMARK(BM_HtmlBibliographyRuleTwoHundredEntries)->Unit(benchmark::kMicrosecond);

}  // namespace

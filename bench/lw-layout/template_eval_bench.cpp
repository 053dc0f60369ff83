// The interior template's evaluation alone for the generated novel: the
// template run on the book world over the novel's data, up to the content it
// gives, with a stand-in for page layout that makes one blank page, so that
// nothing the template leaves to show rules, context blocks and layout runs.
//
// "cold" empties the engine's caches before each compile, as a first layout
// does (the built-in files' trees, parsed once per process, and the compiled
// regular expressions, kept by pattern, stay);
// "next_pass" evaluates with the second pass's spec (another inside margin)
// after the first pass's, from emptied caches, so it finds only what that
// first evaluation left, as the gutter loop's second pass does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "generated_novel.h"
#include "lw-layout/book_data.h"
#include "lw-layout/book_world.h"
#include "lw-layout/build_book.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"

namespace {

namespace layout = lw::layout;
namespace lib = orvel::library;
using lw::json::Value;

struct NovelTexts {
  layout::SharedBytes book;
  std::vector<Value> specs;  // one per pass, in order
};

// The run's own book text and the specs of its passes, kept by its compiler.
NovelTexts novel_texts() {
  NovelTexts texts;
  const layout::InteriorData data = [] {
    layout::FormatSettings settings = layout::default_settings();
    layout::resolve_settings(settings);
    return layout::front_matter_units(lw::bench::novel(0), settings);
  }();
  texts.book = layout::shared_text(lw::json::write_compact(*data.book));
  layout::PassCompiler keep = [&](const Value& spec) {
    texts.specs.push_back(spec);
    return layout::compile_with_world(layout::TemplateKind::Interior, texts.book,
                                      layout::shared_text(lw::json::write_compact(spec)),
                                      layout::PictureMap{});
  };
  if (!layout::build_book(lw::bench::novel(0), layout::default_settings(), nullptr, keep) ||
      texts.specs.size() < 2)
    std::abort();
  return texts;
}

const NovelTexts& texts() {
  static const NovelTexts t = novel_texts();
  return t;
}

lib::SourceResult<lib::PagedDocument> one_blank_page(lib::EngineContext&, const lib::ContentValue&,
                                                     lib::StyleChain) {
  lib::DocumentIntrospector::Builder pages;
  pages.page(std::nullopt, lib::Value::none());
  lib::PagedDocument document;
  document.pages = std::make_shared<const std::vector<lib::Page>>(1);
  document.introspector = pages.finish();
  return document;
}

void evaluate(const Value& spec) {
  layout::BookWorld world(layout::TemplateKind::Interior, texts().book,
                          layout::shared_text(lw::json::write_compact(spec)), layout::PictureMap{});
  orvel::CompileOutcome outcome = orvel::compile_document_with(world, std::nullopt, one_blank_page);
  if (!outcome.output.ok()) std::abort();
}

void BM_template_eval_cold(benchmark::State& state) {
  texts();  // the run that keeps them is not timed
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    evaluate(texts().specs[0]);
  }
  state.counters["book_bytes"] = static_cast<double>(texts().book->size());
}
BENCHMARK(BM_template_eval_cold)->Unit(benchmark::kMillisecond);

void BM_template_eval_next_pass(benchmark::State& state) {
  texts();
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    evaluate(texts().specs[0]);
    state.ResumeTiming();
    evaluate(texts().specs[1]);
  }
}
BENCHMARK(BM_template_eval_next_pass)->Unit(benchmark::kMillisecond);

}  // namespace

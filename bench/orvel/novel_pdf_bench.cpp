// The engine from source to tagged PDF bytes on a generated novel: 30
// chapters of about 3,300 words (100,000 in all), each opening on an odd
// page under its heading, justified 11pt EB Garamond on 5.5 x 8.5 in pages
// with page numbers, a phrase in italics every fourth paragraph and a
// footnote every tenth. Cold runs empty the engine's caches first; the
// edit run compiles the novel with one word of one paragraph changed to a
// word no earlier run has seen, the caches holding the versions before, as
// an editor's next layout does.
// Each run reports its stages (compile, tagged export) in milliseconds,
// the pages and the worker count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/paged_input.h"
#include "../sample_sentences.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "orvel/compile.h"
#include "orvel/standard_library.h"
#include "orvel-syntax/source.h"
#include "test_world.h"

namespace {

using Clock = std::chrono::steady_clock;

using lw::bench::kSentenceCount;
using lw::bench::kSentences;
constexpr int kChapters = 30;
constexpr int kParagraphs = 30;

// About 110 words. An edit number replaces one word of the paragraph by a
// word of its own, so each edit is a version no earlier run has seen.
std::string paragraph(int chapter, int n, int edit) {
  std::string body;
  int words = 0;
  for (int s = chapter * 7 + n; words < 105; ++s) {
    const std::string sentence = kSentences[s % kSentenceCount];
    body += sentence + " ";
    for (char c : sentence) words += c == ' ';
    ++words;
  }
  if (edit > 0) body.replace(body.find("the"), 3, "word" + std::to_string(edit));
  if (n % 4 == 1) body += "_Come before the autumn storms._ ";
  if (n % 10 == 3) body += "#footnote[A note on the ledger.] ";
  return body + "\n\n";
}

std::string novel_source(int edit) {
  std::string s =
      "#set document(title: \"The Salt Road\", author: \"Ines Marlow\")\n"
      "#set page(width: 5.5in, height: 8.5in, margin: (x: 0.7in, y: 0.75in), numbering: \"1\")\n"
      "#set text(font: \"EB Garamond\", size: 11pt, lang: \"en\")\n"
      "#set par(justify: true, first-line-indent: 1.2em)\n\n";
  for (int c = 0; c < kChapters; ++c) {
    if (c > 0) s += "#pagebreak(to: \"odd\")\n";
    s += "= Chapter " + std::to_string(c + 1) + "\n\n";
    for (int p = 0; p < kParagraphs; ++p) s += paragraph(c, p, c == 14 && p == 7 ? edit : 0);
  }
  return s;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "novel benchmark: %s\n", why.c_str());
  std::abort();
}

// The fonts (and the library, the date) of the tool's world over the book
// fonts, read once for every run.
const orvel::tool::TestWorld& font_world() {
  static const orvel::tool::TestWorld world = [] {
    orvel::tool::TestWorldOptions o;
    o.library = &orvel::standard_library();
    o.root = LW_BOOK_FONT_DIR;
    o.font_dirs.push_back(LW_BOOK_FONT_DIR);
    auto main = orvel::tool::project_file_id(o.root, o.root / "main.orv");
    if (!main) fail(main.error());
    return orvel::tool::TestWorld(std::move(o), *main);
  }();
  return world;
}

// The novel as the main file, from memory: every version under the same
// file id and with the same fonts, so a compile of one finds what the
// others left in the caches.
class NovelWorld : public orvel::library::World {
 public:
  explicit NovelWorld(int edit)
      : fonts_(font_world()), source_(orvel::syntax::SourceFile::parse(fonts_.main(), novel_source(edit))) {}
  const orvel::library::Library& library() const override { return fonts_.library(); }
  const orvel::library::FontBook& font_book() const override { return fonts_.font_book(); }
  orvel::syntax::FileId main() const override { return fonts_.main(); }
  orvel::library::SourceAnswer source(orvel::syntax::FileId id) const override {
    if (id == fonts_.main()) return source_;
    return fonts_.source(id);
  }
  orvel::library::FileAnswer file(orvel::syntax::FileId id) const override { return fonts_.file(id); }
  std::optional<orvel::library::Font> font(std::size_t index) const override { return fonts_.font(index); }
  std::optional<orvel::library::Datetime> today(std::optional<orvel::library::Duration> offset) const override {
    return fonts_.today(offset);
  }

 private:
  const orvel::tool::TestWorld& fonts_;
  orvel::syntax::SourceFile source_;
};

const NovelWorld& novel() {
  static const NovelWorld plain(0);
  return plain;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stages {
  double compile_ms = 0, export_ms = 0;
  size_t pages = 0;
};

orvel::library::PagedDocument compile(const orvel::library::World& world, Stages& stages) {
  const auto start = Clock::now();
  orvel::CompileOutcome outcome = orvel::compile_document(world);
  stages.compile_ms += ms_since(start);
  if (!outcome.output) fail("the novel does not compile: " + orvel::join_diagnostic_messages(outcome.output.error()));
  stages.pages = outcome.output->pages->size();
  return std::move(outcome.output).value();
}

std::string tagged_pdf(const orvel::library::PagedDocument& document, Stages& stages) {
  orvel::pdf::PdfExportOptions options;
  options.tagged = true;
  const auto start = Clock::now();
  auto bytes = orvel::pdf::document_to_pdf(orvel::pdf::export_document_from_paged(document), options);
  stages.export_ms += ms_since(start);
  if (!bytes) fail("the novel does not export: " + orvel::join_diagnostic_messages(bytes.error()));
  return std::move(bytes).value();
}

void report(benchmark::State& state, const Stages& stages) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["compile_ms"] = stages.compile_ms / runs;
  state.counters["export_ms"] = stages.export_ms / runs;
  state.counters["pages"] = static_cast<double>(stages.pages);
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}

void BM_novel_source_to_tagged_pdf_cold(benchmark::State& state) {
  Stages stages;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tagged_pdf(compile(novel(), stages), stages));
  }
  report(state, stages);
}
BENCHMARK(BM_novel_source_to_tagged_pdf_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The compile of the novel with one paragraph changed, the caches holding
// the version before; each run makes a new edit of that paragraph.
void BM_novel_relayout_after_one_paragraph_edit(benchmark::State& state) {
  {
    Stages warm;
    compile(novel(), warm);
  }
  Stages stages;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const NovelWorld world(++edit);
    state.ResumeTiming();
    benchmark::DoNotOptimize(compile(world, stages));
  }
  report(state, stages);
}
BENCHMARK(BM_novel_relayout_after_one_paragraph_edit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tagged export alone, of the novel laid out once.
void BM_novel_tagged_export(benchmark::State& state) {
  Stages laid_out;
  const orvel::library::PagedDocument document = compile(novel(), laid_out);
  Stages stages;
  for (auto _ : state) benchmark::DoNotOptimize(tagged_pdf(document, stages));
  stages.pages = laid_out.pages;
  report(state, stages);
}
BENCHMARK(BM_novel_tagged_export)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The HTML export on a generated document of about 100,000 words: 40
// sections, each under a heading, of paragraphs with emphasis, strong text
// and links, and a list of five items. The compile runs with the
// evaluation already in the caches, so it measures realization and
// conversion; the writer runs on the converted document and reports its
// throughput; and 100,000 nested elements are written as one document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../sample_sentences.h"
#include "orvel-html/html_document.h"
#include "orvel-syntax/source.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"
#include "orvel/compile_html.h"
#include "orvel/standard_library.h"
#include "test_world.h"

namespace {

using lw::bench::kSentenceCount;
using lw::bench::kSentences;
// Two stages of the export are timed, the whole compile and the writer alone. document_source()
// assembles the text, DocumentWorld serves it as the main file and hands other requests to a
// TestWorld, and compile() returns the converted document or ends the program. The worlds are
// function statics, built on first use and then shared. The nested benchmark needs none of this
// and links its tree by hand.
constexpr int kSections = 40;
// With at least 105 counted words in each paragraph, 40 * 22 paragraphs give 92,400 words or more,
// before the added phrases and the lists.
constexpr int kParagraphs = 22;

std::string paragraph(int section, int n) {
  std::string body;
  int words = 0;
  // Whole sentences are added until 105 words are reached, so the count may overshoot. The start
  // moves by one sentence per paragraph and by 11 per section, and the modulo wraps it around the
  // table.
  for (int s = section * 11 + n; words < 105; ++s) {
    const std::string sentence = kSentences[s % kSentenceCount];
    body += sentence + " ";
    // A sentence has one word more than it has spaces, hence the increment after this loop, which
    // also makes sure that words grows in each round.
    for (char c : sentence) words += c == ' ';
    ++words;
  }
  // The three conditions are independent: paragraph 9 gets emphasis and strong text, paragraph 12
  // emphasis and a link, paragraph 10 nothing. These phrases are not part of the word count.
  if (n % 3 == 0) body += "_Come before the autumn storms._ ";
  if (n % 4 == 1) body += "*The ledger was closed.* ";
  if (n % 5 == 2) body += "#html.elem(\"a\", attrs: (href: \"https://example.org/\"))[the map] ";
  return body + "\n\n";
}

std::string document_source() {
  std::string s = "#set document(title: \"The Salt Road\", author: \"Ines Marlow\")\n\n";
  for (int c = 0; c < kSections; ++c) {
    s += "#html.elem(\"h2\")[Section " + std::to_string(c + 1) + "]\n\n";
    for (int p = 0; p < kParagraphs; ++p) s += paragraph(c, p);
    s += "#html.elem(\"ul\")[";
    for (int i = 0; i < 5; ++i) s += "#html.elem(\"li\")[Item _" + std::to_string(i) + "_ of the list]";
    s += "]\n\n";
  }
  return s;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "html benchmark: %s\n", why.c_str());
  std::abort();
}

class DocumentWorld : public orvel::library::World {
 public:
  // source_ is parsed under the main id that base_ supplies, so base_ must be initialized first.
  // The order of the member declarations decides that, not the order written here.
  DocumentWorld() : base_(base_world()), source_(orvel::syntax::SourceFile::parse(base_.main(), document_source())) {}
  const orvel::library::Library& library() const override { return base_.library(); }
  const orvel::library::FontBook& font_book() const override { return base_.font_book(); }
  orvel::syntax::FileId main() const override { return base_.main(); }
  orvel::library::SourceAnswer source(orvel::syntax::FileId id) const override {
    // The generated text has the same id as the base world's main file, so this test has to come
    // before the base is asked.
    if (id == base_.main()) return source_;
    return base_.source(id);
  }

 private:
  static const orvel::tool::TestWorld& base_world() {
    static const orvel::tool::TestWorld world = [] {
      orvel::tool::TestWorldOptions o;
      o.library = &orvel::html_standard_library();
      o.root = LW_BOOK_FONT_DIR;
      // Has to run before o is moved into the world below, since it still reads o.root.
      auto main = orvel::tool::project_file_id(o.root, o.root / "main.orv");
      if (!main) fail(main.error());
      return orvel::tool::TestWorld(std::move(o), *main);
    }();
    return world;
  }
  const orvel::tool::TestWorld& base_;
  orvel::syntax::SourceFile source_;
};

const DocumentWorld& document_world() {
  static const DocumentWorld world;
  return world;
}

orvel::html::HtmlDocument compile() {
  orvel::HtmlCompileOutcome out = orvel::compile_html_document(document_world());
  if (!out.output) fail(orvel::join_diagnostic_messages(out.output.error()));
  return std::move(out.output).value();
}

void BM_html_compile_100k_words_after_evaluation(benchmark::State& state) {
  compile();  // the evaluation, into the caches
  for (auto _ : state) benchmark::DoNotOptimize(compile());
}
BENCHMARK(BM_html_compile_100k_words_after_evaluation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_html_writer_100k_words(benchmark::State& state) {
  const orvel::html::HtmlDocument document = compile();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = orvel::html::write_html_document(document);
    // Adds up the HTML written, so the throughput refers to output bytes and not to the source
    // text.
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_html_writer_100k_words)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_html_writer_100k_nested_divs(benchmark::State& state) {
  using orvel::html::HtmlNode;
  using orvel::html::kNoNode;
  auto tree = std::make_shared<orvel::html::HtmlTree>();
  for (uint32_t i = 0; i < 100000; ++i) {
    HtmlNode n;
    n.kind = HtmlNode::Kind::Element;
    n.tag = orvel::utils::pico_constant("div");
    tree->nodes.push_back(n);
    // Links are indices, so they stay valid when the vector grows and moves its nodes. Each new
    // node becomes the only child of the one before: after three rounds, node 0 holds 1 and node 1
    // holds 2.
    if (i > 0) tree->nodes[i - 1].first_child = tree->nodes[i - 1].last_child = i;
  }
  // Node 0 is the only one at the top level, so it is both first and last there.
  tree->first = tree->last = 0;
  orvel::html::HtmlDocument document;
  document.tree = tree;
  for (auto _ : state) benchmark::DoNotOptimize(orvel::html::write_html_document(document));
}
BENCHMARK(BM_html_writer_100k_nested_divs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

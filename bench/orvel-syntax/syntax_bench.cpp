// Lexing (and, once built, parsing) throughput on a large generated document
// that mixes markup, code and math.
#include <benchmark/benchmark.h>

#include <string>

#include "orvel-syntax/lexer.h"

using namespace orvel::syntax;

namespace {

std::string make_document(std::size_t target) {
  const std::string chunk =
      "= Chapter heading\n\n"
      "Some *strong* and _emphasized_ text with a link https://example.org/a(b) and a "
      "reference @fig:one. A longer paragraph follows, with words, commas, and numbers 12.5 "
      "and quotes \"like these\" -- and dashes --- as well as `inline raw` text.\n\n"
      "- a list item\n  continued here\n- another item\n+ enumerated\n/ Term: description\n\n"
      "#let total(xs, init: 0) = { let s = init; for x in xs { s += x * 2 }; s }\n"
      "#set text(size: 11pt, font: \"Serif\") \n"
      "#show heading: it => [#it.body <lbl>]\n"
      "Inline math $a^2 + b^2 = c^2$ and a block:\n"
      "$ sum_(i=0)^n x_i / (1 + y) <= integral_0^1 f(t) dif t $\n"
      "```rust\nfn main() {\n    println!(\"hi\");\n}\n```\n\n";
  std::string doc;
  while (doc.size() < target) doc += chunk;
  return doc;
}

// Lexes the way the parser does: markup outside, code after '#', math
// between dollars. A plain markup pass reads the code as text, so the
// document is lexed once per mode and the bytes counted once per pass.
void BM_Lex(benchmark::State& state, LexMode mode) {
  std::string doc = make_document(8 << 20);
  for (auto _ : state) {
    Lexer lexer(doc, mode);
    std::size_t count = 0;
    while (true) {
      auto [kind, node] = lexer.next();
      if (kind == SyntaxKind::End) break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_LexMarkup(benchmark::State& state) { BM_Lex(state, LexMode::Markup); }
void BM_LexCode(benchmark::State& state) { BM_Lex(state, LexMode::Code); }
void BM_LexMath(benchmark::State& state) { BM_Lex(state, LexMode::Math); }

}  // namespace

BENCHMARK(BM_LexMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexMath)->Unit(benchmark::kMillisecond);

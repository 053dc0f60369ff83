// Lexing and parsing throughput on a large generated document that mixes
// markup, embedded code and math.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <string>
#include <vector>

#include "orvel-syntax/chars.h"
#include "orvel-syntax/lexer.h"
#include "orvel-syntax/parser.h"

using namespace orvel::syntax;

namespace {

// Keep freed memory in the process between iterations: on this machine the
// first touch of a fresh page costs far more than parsing into it, and every
// iteration would pay it again after glibc hands the tree's memory back.
const bool kKeepHeap = [] {
  // glibc gives the free top of the heap back to the system only once it exceeds this threshold,
  // here 1 GiB.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  // The value carries nothing: the initializer is run for its side effect, ahead of the strings
  // and registrations further down.
  return true;
}();

// Code, math and raw text are all closed within the chunk, and it ends in a blank line, so the
// next copy's heading starts on a line of its own.
const std::string kMixed =
    "= Chapter heading\n\n"
    "Some *strong* and _emphasized_ text with a link https://example.org/a(b) and a "
    "reference @fig:one. A longer paragraph follows, with words, commas, and numbers 12.5 "
    "and quotes \"like these\" -- and dashes --- as well as `inline raw` text.\n\n"
    "- a list item\n  continued here\n- another item\n+ enumerated\n/ Term: description\n\n"
    "#let total(xs, init: 0) = { let s = init; for x in xs { s += x * 2 }; s }\n"
    "#set text(size: 11pt, font: \"Serif\")\n"
    "#show heading: it => [#it.body <lbl>]\n"
    "Inline math $a^2 + b^2 = c^2$ and a block:\n"
    "$ sum_(i=0)^n x_i / (1 + y) <= integral_0^1 f(t) dif t $\n"
    "```rust\nfn main() {\n    println!(\"hi\");\n}\n```\n\n";

const std::string kCode =
    "let total(xs, init: 0) = { let s = init; for x in xs { s += x * 2 }; s }\n"
    "set text(size: 11pt, font: \"Serif\", fill: rgb(\"#333\"))\n"
    "show heading: it => block(above: 1.2em, below: 0.6em)[#it.body]\n"
    "let (a, b, ..rest) = (1, 2, 3, 4)\n"
    "if a < b and not (b == 3) { a = b } else { b = a }\n"
    "let dict = (name: \"x\", value: 0x1F, items: (1, 2.5, 3e2))\n";

// Without a newline in the chunk, the repeated document is one single line. The space at the end
// keeps the closing bracket apart from the next copy's first word.
const std::string kMath =
    "sum_(i=0)^n x_i / (1 + y) <= integral_0^1 f(t) dif t + sqrt(a^2 + b^2) "
    "mat(1, 2; 3, 4) arrow.r.long lim_(x -> oo) (sin x)/x = 1 [| a |] ";

// Appends whole chunks, so the result has at least target bytes and overshoots by less than one
// chunk. The chunk must not be empty, or the loop would never end.
std::string repeat_to(const std::string& chunk, std::size_t target) {
  std::string doc;
  while (doc.size() < target) doc += chunk;
  return doc;
}

void lex(benchmark::State& state, const std::string& doc, LexMode mode) {
  for (auto _ : state) {
    // A pass uses the lexer up, so each iteration makes its own and pulls tokens until End, which
    // is not counted.
    Lexer lexer(doc, mode);
    std::size_t count = 0;
    while (lexer.next().first != SyntaxKind::End) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_LexMarkup(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the text of at least 1 MiB is then built only once, outside the timed loop.
  static const std::string doc = repeat_to(kMixed, 1 << 20);
  lex(state, doc, LexMode::Markup);
}
void BM_LexCode(benchmark::State& state) {
  static const std::string doc = repeat_to(kCode, 1 << 20);
  lex(state, doc, LexMode::Code);
}
void BM_LexMath(benchmark::State& state) {
  static const std::string doc = repeat_to(kMath, 1 << 20);
  lex(state, doc, LexMode::Math);
}

// The parser is a template argument, so each instantiation calls one fixed function. The tree dies
// at the end of the loop body, which puts its release into the measured time along with the parse.
template <SyntaxNode (*Parse)(std::string_view)>
void parse(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    SyntaxNode root = Parse(doc);
    benchmark::DoNotOptimize(root.len());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_ParseMixed(benchmark::State& state) {
  static const std::string doc = repeat_to(kMixed, 1 << 20);
  parse<parse_markup>(state, doc);
}
void BM_ParseCode(benchmark::State& state) {
  static const std::string doc = repeat_to(kCode, 1 << 20);
  parse<parse_code>(state, doc);
}
void BM_ParseMath(benchmark::State& state) {
  static const std::string doc = repeat_to(kMath, 1 << 20);
  parse<parse_math>(state, doc);
}

// The default math class of random characters of the Basic Multilingual
// Plane, surrogates left out: most fall between the table's ranges.
void BM_MathClassOfRandomBmpChars(benchmark::State& state) {
  std::mt19937 rng(25);
  // The upper bound is inclusive: 0xFFFF - 0x800 = 0xF7FF, the last value once the 2,048
  // surrogates are taken out.
  std::uniform_int_distribution<uint32_t> pick(0, 0xFFFF - 0x800);
  std::vector<char32_t> chars(4096);
  for (char32_t& c : chars) {
    uint32_t v = pick(rng);
    // Closes the gap by shifting: 0xD7FF stays, 0xD800 becomes 0xE000, and the largest value,
    // 0xF7FF, becomes 0xFFFF.
    c = v < 0xD800 ? v : v + 0x800;
  }
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index, 4096 going back to 0, and works only because the number of
    // characters is a power of two.
    auto cls = math_class_of_char(chars[i++ & 4095]);
    benchmark::DoNotOptimize(cls);
  }
}

}  // namespace

BENCHMARK(BM_LexMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexMath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MathClassOfRandomBmpChars);

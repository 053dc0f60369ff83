// JavaScript-like code, 256 KiB of it, through the line highlighter of the
// built-in JavaScript syntax under the built-in theme: the work a raw block
// in a custom language costs per byte.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../orvel-library/src/text/highlight/highlighter.h"

using namespace orvel::library::highlight;

namespace {

// The lines carry no line break. The mix is deliberate in kind: a block comment over several
// lines, a regular expression, a template string with nested expressions, hexadecimal and decimal
// numbers.
const char* const kSnippet[] = {
    "// Orders of a shop, grouped and summed.",
    "import { readFile } from 'node:fs/promises';",
    "",
    "/**",
    " * Totals per customer, highest first.",
    " */",
    "export async function totals(path, { limit = 10, currency = \"EUR\" } = {}) {",
    "  const text = await readFile(path, 'utf8');",
    "  const orders = JSON.parse(text).filter((o) => o.status !== 'cancelled');",
    "  const byCustomer = new Map();",
    "  for (const order of orders) {",
    "    const sum = order.items.reduce((acc, item) => acc + item.price * item.count, 0);",
    "    byCustomer.set(order.customer, (byCustomer.get(order.customer) ?? 0) + sum);",
    "  }",
    "  const pattern = /^[A-Z]{2}-\\d+$/g;",
    "  return [...byCustomer.entries()]",
    "    .filter(([id]) => pattern.test(id))",
    "    .sort((a, b) => b[1] - a[1])",
    "    .slice(0, limit)",
    "    .map(([id, total]) => `${id}: ${total.toFixed(2)} ${currency}`);",
    "}",
    "",
    "class Cache extends Map {",
    "  constructor(size = 0x100) { super(); this.size_ = size; }",
    "  get(key) { return super.has(key) ? super.get(key) : undefined; }",
    "}",
};

// Repeats the whole snippet until the total reaches the wanted size. The size is tested between
// rounds, not between lines, so the result ends on a full snippet and may exceed the request by up
// to one round.
std::vector<std::string> javascript_lines(std::size_t bytes) {
  std::vector<std::string> lines;
  std::size_t total = 0;
  for (int round = 0; total < bytes; ++round) {
    for (const char* line : kSnippet) {
      std::string l = line;
      // Vary the text a little from round to round, as real code does.
      if (!l.empty() && l.back() == ';') l += " // " + std::to_string(round);
      // The extra byte counts the line break that the stored line leaves out.
      total += l.size() + 1;
      lines.push_back(std::move(l));
    }
  }
  return lines;
}

void BM_HighlightJavaScript(benchmark::State& state) {
  const auto lines = javascript_lines(256 * 1024);
  std::size_t bytes = 0;
  // Summed again from the lines because the text may be longer than the 256 KiB asked for; the
  // throughput must rest on what was really highlighted.
  for (const auto& l : lines) bytes += l.size() + 1;
  const auto& set = builtin_syntax_set();
  const Syntax& js = *set->find_syntax_by_token("js");
  for (auto _ : state) {
    // A new highlighter for each pass, so that no pass begins with what the last line of the
    // previous one left behind. Its construction is part of the measured time.
    LineHighlighter h(set, js, builtin_theme());
    std::size_t pieces = 0;
    for (const auto& l : lines) {
      auto r = h.highlight_line(l);
      // A line that fails adds nothing to the sum. Summing the sizes also gives the loop a result
      // that depends on every line.
      pieces += r ? r->size() : 0;
    }
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HighlightJavaScript)->Unit(benchmark::kMillisecond);

}  // namespace

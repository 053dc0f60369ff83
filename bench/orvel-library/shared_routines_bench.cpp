// The small routines every quotation, aligned block and measured math run
// goes through: the quote marks around a body, an alignment resolved
// against the text direction and the width of a shaped run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/resolve_alignment.h"
#include "orvel-library/layout/text_run_width.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/text/text_elem.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

Lang lang(const char* code) { return *cast_lang(Value::str(Str(code))); }

// A quote inside a quote in German: the depth is summed over two links and
// the marks chosen for the language.
void BM_QuoteBodyWithMarks(benchmark::State& state) {
  Styles outer = {Style(text_property(text_field::kLang, lang("de"))),
                  Style(quote_depth_property(1))};
  Styles inner = {Style(quote_depth_property(1))};
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  Value body = text_element_content(Str("Ein Zitat"));
  for (auto _ : state) {
    Value marked = quote_body_with_marks(body, chain);
    benchmark::DoNotOptimize(marked);
  }
}
BENCHMARK(BM_QuoteBodyWithMarks);

// The direction comes from the language, four entries up the chain.
void BM_ResolveAlignmentByDir(benchmark::State& state) {
  Styles outer = {Style(text_property(text_field::kLang, lang("ar")))};
  Styles inner = {Style(quote_depth_property(1)), Style(quote_depth_property(1)),
                  Style(quote_depth_property(1))};
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  Alignment a = Alignment::both(HorizontalAlignment::Start, VerticalAlignment::Bottom);
  for (auto _ : state) {
    Axes<FixedAlignment> fixed = resolve_alignment_by_dir(a, chain);
    benchmark::DoNotOptimize(fixed);
  }
}
BENCHMARK(BM_ResolveAlignmentByDir);

void BM_TextRunWidth100(benchmark::State& state) {
  std::ifstream in(
      support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
      std::ios::binary);
  std::optional<Font> font = Font::load(
      byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())),
      0, {});
  if (!font) {
    state.SkipWithError("the fixture font is missing");
    return;
  }
  TextItem item{*font};
  item.size = 11;
  for (int i = 0; i < 100; ++i) item.glyphs.push_back(Glyph{.x_advance = 0.25 + 0.001 * i});
  for (auto _ : state) {
    benchmark::DoNotOptimize(item);
    double w = text_run_width(item);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_TextRunWidth100);

}  // namespace

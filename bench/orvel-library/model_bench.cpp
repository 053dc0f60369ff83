// The document-structure helpers on their hot paths: a numbering applied
// to a heading's numbers, selector tests as realization runs them for every
// show rule, and the plain text of a whole chapter.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/space.h"

using namespace orvel::library;

namespace {

// Times single library calls on inputs built before the timed loop, so parsing, element
// construction and tree building stay out of the figures. The selector benchmarks both test an
// element from strong_with_delta, one by element kind alone and one with a field condition added,
// so their difference is the price of the condition. The plain text benchmark walks the tree
// chapter_tree builds. No state passes between benchmarks, so they can run in any order or alone.
void BM_NumberingApplyThreeNumbers(benchmark::State& state) {
  NumberingPattern pattern = *parse_numbering_pattern("1.1");
  std::vector<uint64_t> numbers = {3, 12, 7};
  EngineContext engine;
  for (auto _ : state) {
    auto out = numbering_pattern_apply(pattern, numbers, &engine, kDetachedSpan);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_NumberingApplyThreeNumbers);

Value strong_with_delta(int64_t delta) {
  StrongElem s;
  s.body = {text_element_content(Str("word"))};
  s.delta = delta;
  return make_content(std::move(s));
}

void BM_SelectorMatchesElement(benchmark::State& state) {
  Value c = strong_with_delta(300);
  ContentRef ref = c.as_content();
  Selector s = Selector::elem(&element_record<StrongElem>());
  for (auto _ : state) benchmark::DoNotOptimize(selector_matches(ref, s));
}
BENCHMARK(BM_SelectorMatchesElement);

void BM_SelectorMatchesFieldCondition(benchmark::State& state) {
  Value c = strong_with_delta(300);
  ContentRef ref = c.as_content();
  // The filter asks for the integer 300 in field 0, the same number given to strong_with_delta
  // above. Change both together, or the benchmark times a different outcome of the comparison.
  Selector s = Selector::elem(&element_record<StrongElem>(),
                              std::vector<FieldFilter>{{0, Value::integer(300)}});
  for (auto _ : state) benchmark::DoNotOptimize(selector_matches(ref, s));
}
BENCHMARK(BM_SelectorMatchesFieldCondition);

// 200 paragraphs of 50 words, every tenth word emphasized, every
// paragraph's first word strong.
Value chapter_tree() {
  EcoVec<Value> paragraphs;
  for (int p = 0; p < 200; ++p) {
    EcoVec<Value> words;
    for (int w = 0; w < 50; ++w) {
      Value word = text_element_content(Str("lantern"));
      // The remainder is 9 at w = 9, 19, 29, 39 and 49, so a paragraph holds five emphasized
      // words, one strong word at w = 0 and 44 plain ones.
      if (w % 10 == 9) {
        EmphElem e;
        e.body = {word};
        word = make_content(std::move(e));
      } else if (w == 0) {
        StrongElem s;
        s.body = {word};
        word = make_content(std::move(s));
      }
      words.push_back(word);
      words.push_back(shared_space_content());
    }
    paragraphs.push_back(content_sequence(std::move(words)));
  }
  return content_sequence(std::move(paragraphs));
}

void BM_PlainTextOfChapter(benchmark::State& state) {
  Value chapter = chapter_tree();
  for (auto _ : state) {
    // A new string per iteration keeps earlier text out of the result and counts the string's
    // growth in the time.
    std::string out;
    content_plain_text(chapter, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PlainTextOfChapter);

}  // namespace

// The layout elements' argument reading and folded style reads: a block
// call with six named arguments, a page set rule with ten, the paper
// lookup, the folded alignment and per-side stroke reads over a chain of
// 20 style lists, and blind text.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/paper.h"
#include "orvel-library/text/lorem.h"

using namespace orvel::library;

namespace {

Value pt(double v) { return Value::length(Length::pt(v)); }

void BM_BlockCallSixNamed(benchmark::State& state) {
  // The arguments are put together once. A call consumes its arguments, so each round passes on a
  // copy, and the copying is part of the measured time.
  Args prepared;
  prepared.push_named(Str("width"), Value::ratio(Ratio{0.5}));
  prepared.push_named(Str("inset"), pt(4));
  prepared.push_named(Str("stroke"), pt(1));
  prepared.push_named(Str("above"), pt(6));
  prepared.push_named(Str("breakable"), Value::boolean(false));
  prepared.push_named(Str("sticky"), Value::boolean(true));
  prepared.push_positional(text_element_content(Str("x")));
  Value func = Value::func_element(&element_record<BlockElem>());
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args = prepared;
    // Goes through the general function call with an element function, not straight to the
    // element's constructor, so the dispatch is measured too.
    auto r = call_func(func, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BlockCallSixNamed);

void BM_PageSetTenArguments(benchmark::State& state) {
  // The margin is a dictionary of two sides instead of a single length, so reading it also means
  // reading keys.
  OrderedMap<Value> margin;
  margin.insert(Str("inside"), pt(50));
  margin.insert(Str("outside"), pt(36));
  Args prepared;
  prepared.push_named(Str("width"), Value::length(Length{6 * 9144, 0}));
  prepared.push_named(Str("height"), Value::length(Length{9 * 9144, 0}));
  prepared.push_named(Str("margin"), make_dict(std::move(margin)));
  prepared.push_named(Str("binding"), alignment_into_value(Alignment::horizontal(HorizontalAlignment::Left)));
  prepared.push_named(Str("numbering"), Value::str(Str("1")));
  prepared.push_named(Str("number-align"), alignment_into_value(Alignment::horizontal(HorizontalAlignment::Center)));
  prepared.push_named(Str("header-ascent"), Value::ratio(Ratio{0.4}));
  prepared.push_named(Str("footer-descent"), Value::ratio(Ratio{0.4}));
  prepared.push_named(Str("columns"), Value::integer(1));
  prepared.push_named(Str("flipped"), Value::boolean(false));
  EngineContext engine;
  for (auto _ : state) {
    Args args = prepared;
    // set reads from the arguments it is given by reference, which is why it works on this round's
    // copy and leaves the prepared ones whole.
    auto r = element_record<PageElem>().set(engine, args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PageSetTenArguments);

void BM_PaperLookup(benchmark::State& state) {
  const std::vector<std::string_view> names = {"a4", "us-letter", "presentation-16-9", "jis-b5",
                                               "letter"};
  size_t i = 0;
  for (auto _ : state) {
    // The index wraps around the five names, so the sixth lookup asks for the first name again and
    // neighbouring rounds ask for different ones.
    auto p = find_paper(names[i++ % names.size()]);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_PaperLookup);

// Twenty style lists, each with one property of the field, innermost last.
struct Chain20 {
  std::vector<Styles> lists;
  std::vector<StyleChain> links;
  // The maker is a plain function pointer, so a lambda passed here must not capture anything; all
  // it gets is the index of the list, 0 for the outermost.
  explicit Chain20(Styles (*make)(size_t)) {
    // With the full capacity reserved, no push moves an element already stored. Lists and links
    // keep their addresses while later links are built on earlier ones.
    lists.reserve(20);
    links.reserve(20);
    for (size_t i = 0; i < 20; ++i) lists.push_back(make(i));
    // The outermost link has no parent, so it is made apart and the loop starts at 1. Afterwards
    // links[19] holds lists[19] as its innermost list and reaches the other nineteen through its
    // parents.
    links.emplace_back(lists[0]);
    for (size_t i = 1; i < 20; ++i) links.push_back(links.back().chain(lists[i]));
  }
  const StyleChain& innermost() const { return links.back(); }
};

void BM_StyleGetAlignment20(benchmark::State& state) {
  Chain20 chain([](size_t i) {
    Styles s;
    // Even lists say top and odd ones bottom, so the innermost, number 19, says bottom. No list
    // gives a horizontal part, which leaves that half to the default.
    Alignment a = i % 2 ? Alignment::vertical(VerticalAlignment::Bottom)
                        : Alignment::vertical(VerticalAlignment::Top);
    // The field index must be the one the read below asks for, or the chain would hold no matching
    // property.
    s.push_back(make_property<Alignment>(element_record<AlignElem>(), 0, a, kDetachedSpan));
    return s;
  });
  for (auto _ : state) {
    Alignment a = style_get_alignment(chain.innermost(), element_record<AlignElem>(), 0,
                                      AlignElem::default_alignment());
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_StyleGetAlignment20);

void BM_StyleGetFoldedSidesStroke20(benchmark::State& state) {
  Chain20 chain([](size_t i) {
    SidesStroke sides;
    LengthStroke s;
    // List i sets one side to a thickness of i + 1 points and leaves the other stroke parts open.
    // The innermost list gives left 20 pt, the next one out gives top 19 pt; right and bottom are
    // set by none of the twenty.
    s.thickness = Smart<Length>::of(Length::pt(static_cast<double>(i + 1)));
    (i % 2 ? sides.left : sides.top) = SideStroke::of(s);
    Styles out;
    out.push_back(make_property<SidesStroke>(element_record<BlockElem>(), 4, sides, kDetachedSpan));
    return out;
  });
  for (auto _ : state) {
    // Element and field index again match those of the stored properties. Folding has to combine
    // sides from different lists, as no single list holds both left and top.
    SidesStroke s = style_get_folded_sides_stroke(chain.innermost(), element_record<BlockElem>(),
                                                  4, block_stroke_default());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StyleGetFoldedSidesStroke20);

void BM_Lorem10000(benchmark::State& state) {
  for (auto _ : state) {
    // The string is built anew in each round, so its allocation and release are timed along with
    // the words.
    std::string text = generate_blind_text(10000);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Lorem10000);

}  // namespace

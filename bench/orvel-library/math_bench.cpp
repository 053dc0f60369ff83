// The math style properties on their hot paths: the show styles of an
// equation, met for every equation realized, and a size step, met for every
// script, fraction part and cell the math resolution descends into. And
// the math elements as a call builds them: a fraction, an attachment with
// three attachments, a cancel mark with all its named settings, a matrix
// of 10 x 10 cells, and the accent table's lookup that every accent
// argument goes through. The delimiter cast every `delim` argument takes,
// and the augmentation read that folds the set rules of a matrix.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/cancel.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/matrix.h"
#include "orvel-library/math/tables.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/properties.h"

using namespace orvel::library;

namespace {

void BM_EquationShowStylesBlock(benchmark::State& state) {
  EquationElem eq;
  eq.block = true;
  eq.body = {text_element_content(Str("x"))};
  Value content = make_content(std::move(eq));
  const auto& show = element_record<EquationElem>().capability<ShowStylesOps>()->show_styles;
  StyleChain chain;
  for (auto _ : state) {
    Styles styles = show(content.as_content(), chain);
    benchmark::DoNotOptimize(styles);
  }
}

void BM_MathSmallerSizeStep(benchmark::State& state) {
  Styles display = {make_property(element_record<EquationElem>(), kEquationMathSize,
                                  MathSize::Display, kDetachedSpan)};
  StyleChain chain(display);
  for (auto _ : state) {
    Style step = smaller_math_size_style(chain);
    benchmark::DoNotOptimize(step);
  }
}

// Calls the element's function with the arguments `fill` pushes, as the
// evaluator does: a fresh argument list per call.
template <class Fill>
void call_element(benchmark::State& state, const ElementRecord& rec, Fill fill) {
  Value func = Value::func_element(&rec);
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args;
    fill(args);
    auto made = call_func(func, engine, context, std::move(args));
    benchmark::DoNotOptimize(made);
  }
}

void BM_MathFracCall(benchmark::State& state) {
  Value a = text_element_content(Str("a")), b = text_element_content(Str("b"));
  call_element(state, element_record<math::FracElem>(), [&](Args& args) {
    args.push_positional(a);
    args.push_positional(b);
  });
}

void BM_MathAttachCallThree(benchmark::State& state) {
  Value x = text_element_content(Str("x")), one = text_element_content(Str("1"));
  call_element(state, element_record<math::AttachElem>(), [&](Args& args) {
    args.push_positional(x);
    args.push_named(Str("t"), one);
    args.push_named(Str("b"), one);
    args.push_named(Str("tr"), one);
  });
}

void BM_MathCancelCallAllNamed(benchmark::State& state) {
  Value x = text_element_content(Str("x"));
  call_element(state, element_record<math::CancelElem>(), [&](Args& args) {
    args.push_positional(x);
    args.push_named(Str("length"), Value::ratio({2.0}));
    args.push_named(Str("inverted"), Value::boolean(true));
    args.push_named(Str("cross"), Value::boolean(false));
    args.push_named(Str("angle"), Value::angle(Angle{0.5}));
    args.push_named(Str("stroke"), Value::length(Length::pt(1)));
  });
}

void BM_MathMatCall10x10(benchmark::State& state) {
  std::vector<Value> rows;
  for (int r = 0; r < 10; ++r) {
    EcoVec<Value> row;
    for (int c = 0; c < 10; ++c) row.push_back(Value::integer(r * 10 + c));
    rows.push_back(Value::array(std::move(row)));
  }
  call_element(state, element_record<math::MatElem>(), [&](Args& args) {
    for (const Value& row : rows) args.push_positional(row);
  });
}

void BM_MathCastDelimiterPairString(benchmark::State& state) {
  Value bracket = Value::str(Str("["));
  for (auto _ : state) {
    auto pair = math::cast_delimiter_pair(bracket);
    benchmark::DoNotOptimize(pair);
  }
}

// A matrix's own line under three set rules, each with lines and a stroke
// part of its own, folded as the resolution reads the field.
void BM_MathFoldAugmentThreeSetRules(benchmark::State& state) {
  const ElementRecord& rec = element_record<math::MatElem>();
  auto rule = [&](math::Augment a) {
    return Styles{make_property(rec, 2, std::optional<math::Augment>(std::move(a)), kDetachedSpan)};
  };
  LengthStroke red, thick, dashed;
  red.paint = Smart<Paint>::of(Paint::black());
  thick.thickness = Smart<Length>::of(Length::pt(2));
  dashed.cap = Smart<LineCap>::of(LineCap::Round);
  Styles outer = rule({{1}, {}, Smart<LengthStroke>::of(red)});
  Styles middle = rule({{}, {2}, Smart<LengthStroke>::of(thick)});
  Styles inner = rule({{1}, {1}, Smart<LengthStroke>::of(dashed)});
  StyleChain a(outer), b(middle, &a), c(inner, &b);
  math::MatElem elem;
  elem.augment = std::optional<math::Augment>(math::Augment{{}, {1}, {}});
  for (auto _ : state) {
    auto folded = field_get_or_style<&math::MatElem::augment>(elem, c);
    benchmark::DoNotOptimize(folded);
  }
}

// A spacing form late in the table, the common way an accent is typed.
void BM_LookupAccentVariant(benchmark::State& state) {
  std::string_view arrow = "\u2192";
  for (auto _ : state) {
    benchmark::DoNotOptimize(arrow);
    auto mark = lookup_accent_variant(arrow);
    benchmark::DoNotOptimize(mark);
  }
}

}  // namespace

BENCHMARK(BM_EquationShowStylesBlock);
BENCHMARK(BM_MathSmallerSizeStep);
BENCHMARK(BM_MathFracCall);
BENCHMARK(BM_MathAttachCallThree);
BENCHMARK(BM_MathCancelCallAllNamed);
BENCHMARK(BM_LookupAccentVariant);
BENCHMARK(BM_MathMatCall10x10);
BENCHMARK(BM_MathCastDelimiterPairString);
BENCHMARK(BM_MathFoldAugmentThreeSetRules);

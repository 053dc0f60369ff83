// Equation bodies turned into math item trees on one core, the realization
// of their parts included: a sum with limits, scripts and a fraction; a
// 10 x 10 matrix; three nested attachments through the attachment resolver
// alone; and a vertical fraction of two symbols through the fraction
// builder alone. Every iteration starts a fresh arena, as each resolution
// does; the realization memo is warm after the first one.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "../../orvel-library/src/math/ir/compound.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/resolve.h"
#include "math_body.h"

namespace {

namespace lib = orvel::library;
namespace math = orvel::library::math;

using orvel::bench::fail;
using orvel::bench::MathBody;

// The item tree of the whole body, dropped with its arena.
void resolve(MathBody& body) {
  math::MathArena arena;
  auto tree = math::equation_to_math_ir(body.equation(), body.engine(), lib::Locator{}, arena,
                                        body.chain());
  if (!tree) fail("the body does not resolve: " + tree.error()[0].message.str());
  benchmark::DoNotOptimize(tree);
}

void BM_EquationToMathIrSumScriptsFraction(benchmark::State& state) {
  MathBody body("sum_(i=1)^n a_i^2 + (x + y)/2");
  resolve(body);
  for (auto _ : state) resolve(body);
}
BENCHMARK(BM_EquationToMathIrSumScriptsFraction)->Unit(benchmark::kMicrosecond);

std::string ten_by_ten() {
  std::string s = "mat(";
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) s += (c ? ", " : "") + std::string(1, static_cast<char>('a' + (r + c) % 26));
    s += r < 9 ? "; " : ")";
  }
  return s;
}

void BM_MathIrMatrix10x10(benchmark::State& state) {
  MathBody body(ten_by_ten());
  resolve(body);
  for (auto _ : state) resolve(body);
}
BENCHMARK(BM_MathIrMatrix10x10)->Unit(benchmark::kMicrosecond);

// The element itself when the body is a sequence of one.
const lib::Value& only_element(const lib::Value& body) {
  const lib::Value* v = &body;
  while (lib::is_sequence(*v)) {
    const auto& children = static_cast<const lib::SequenceElem&>(*v->as_content().header).children.items;
    if (children.size() != 1) fail("the body is not one element");
    v = &children[0];
  }
  return *v;
}

// Fails unless `v` is an element of type E.
template <class E>
const lib::Value& expect_element(const lib::Value& v) {
  if (!v.is(lib::ValueKind::Content) || v.as_content().elem != &lib::element_record<E>())
    fail("the body is not a " + std::string(E::info.name) + " but " +
         (v.is(lib::ValueKind::Content) ? std::string(v.as_content().elem->name) : "no content"));
  return v;
}

void BM_ResolveAttachThreeLevels(benchmark::State& state) {
  MathBody body("attach(attach(attach(x, t: a), b: c), tr: d)");
  const lib::Value& attach = expect_element<math::AttachElem>(only_element(body.body()));
  const lib::StyleChain chain = body.chain();
  for (auto _ : state) {
    math::MathArena arena;
    math::MathResolveContext ctx(body.engine(), lib::Locator{}, arena);
    auto done = math::resolve_attach(ctx, attach, chain);
    if (!done || ctx.entries.size() != 1) fail("the attachments do not resolve to one item");
    benchmark::DoNotOptimize(ctx.entries.data());
  }
}
BENCHMARK(BM_ResolveAttachThreeLevels)->Unit(benchmark::kMicrosecond);

void BM_BuildFractionOfTwoSymbols(benchmark::State& state) {
  MathBody body("x");
  const lib::StyleChain chain = body.chain();
  math::MathArena symbols;
  math::MathResolveContext made(body.engine(), lib::Locator{}, symbols);
  const lib::Value num = math::symbol_content(made, "a", lib::kDetachedSpan);
  const lib::ContentValue denom{math::symbol_content(made, "b", lib::kDetachedSpan)};
  for (auto _ : state) {
    math::MathArena arena;
    math::MathResolveContext ctx(body.engine(), lib::Locator{}, arena);
    auto done = math::build_fraction(ctx, chain, num, std::span<const lib::ContentValue>(&denom, 1),
                                     false, lib::kDetachedSpan);
    if (!done || ctx.entries.size() != 1) fail("the fraction does not build one item");
    benchmark::DoNotOptimize(ctx.entries.data());
  }
}
BENCHMARK(BM_BuildFractionOfTwoSymbols)->Unit(benchmark::kMicrosecond);

}  // namespace

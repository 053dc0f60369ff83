// Equation bodies turned into math item trees on one core, the realization
// of their parts included: a sum with limits, scripts and a fraction; a
// 10 x 10 matrix; three nested attachments through the attachment resolver
// alone; and a vertical fraction of two symbols through the fraction
// builder alone. Every iteration starts a fresh arena, as each resolution
// does; the realization memo is warm after the first one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "../../orvel-library/src/math/ir/compound.h"
#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/resolve.h"
#include "orvel-utils/memo.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "test_world.h"

namespace {

namespace lib = orvel::library;
namespace math = orvel::library::math;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "math items benchmark: %s\n", why.c_str());
  std::abort();
}

const orvel::tool::TestWorld& items_world() {
  static const orvel::tool::TestWorld world = [] {
    orvel::tool::TestWorldOptions o;
    o.library = &orvel::standard_library();
    o.font_dirs.push_back(LW_BENCH_FONT_DIR);
    return orvel::tool::TestWorld(std::move(o), orvel::syntax::FileId{});
  }();
  return world;
}

// An engine on the calling thread, with a math body evaluated in it.
class MathBody {
 public:
  explicit MathBody(const std::string& body)
      : tracked_world_(items_world()), tracked_sink_(sink_), tracked_route_(route_) {
    engine_.routines = &orvel::engine_routines();
    engine_.world = &tracked_world_;
    engine_.sink = &tracked_sink_;
    engine_.route = &tracked_route_;
    lib::CallContext context;
    auto value = orvel::eval::evaluate_text_source(
        tracked_world_, orvel::standard_library(), tracked_sink_, tracked_route_, context, body,
        orvel::eval::StringSpans::fixed(lib::kDetachedSpan), orvel::eval::EvalMode::Math,
        lib::Scope());
    if (!value || !value->is(lib::ValueKind::Content)) fail("the body does not evaluate: " + body);
    // Math-mode text evaluates to an inline equation; its body is the one
    // a document's equation would hold.
    if (value->as_content().elem != &lib::element_record<math::EquationElem>())
      fail("the body does not evaluate to an equation: " + body);
    equation_.body = static_cast<const math::EquationElem&>(*value->as_content().header).body;
    // The inline equation's own styles, as its show rule sets them.
    shown_ = math::EquationElem::show_styles(lib::make_content(equation_).as_content(),
                                            lib::StyleChain(none_));
  }

  lib::EngineContext& engine() { return engine_; }
  const math::EquationElem& equation() const { return equation_; }
  const lib::Value& body() const { return equation_.body.v; }
  // Links to the body's own outer chain, which lives as long as the body.
  lib::StyleChain chain() const { return outer_.chain(shown_); }

  // The item tree of the whole body, dropped with its arena.
  void resolve() {
    math::MathArena arena;
    auto tree = math::equation_to_math_ir(equation_, engine_, lib::Locator{}, arena, chain());
    if (!tree) fail("the body does not resolve: " + tree.error()[0].message.str());
    benchmark::DoNotOptimize(tree);
  }

 private:
  orvel::utils::Tracked<lib::World> tracked_world_;
  lib::DiagnosticSink sink_;
  orvel::utils::TrackedMut<lib::DiagnosticSink> tracked_sink_;
  lib::NestingRoute route_;
  orvel::utils::Tracked<lib::NestingRoute> tracked_route_;
  lib::EngineContext engine_;
  math::EquationElem equation_;
  lib::Styles none_;
  lib::Styles shown_;
  const lib::StyleChain outer_{none_};
};

void BM_EquationToMathIrSumScriptsFraction(benchmark::State& state) {
  MathBody body("sum_(i=1)^n a_i^2 + (x + y)/2");
  body.resolve();
  for (auto _ : state) body.resolve();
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
  body.resolve();
  for (auto _ : state) body.resolve();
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

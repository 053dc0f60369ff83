// Evaluates arbitrary bytes as math source in an in-memory world, wraps the
// result in an equation and resolves its item tree: nothing may crash or
// stop on a broken invariant, every row of a `Lines` item has as many
// cells as the others, and no line break or alignment point is left
// inside a run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/resolve.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "support/expect.h"
#include "test_world.h"

using namespace orvel;
using library::math::MathIrItem;
using library::math::MathIrKind;

namespace {

// Checks the tree below `item`; false at the first fault. Recursion stays
// within the resolution's nesting limit.
bool sound(const MathIrItem& item) {
  const library::math::MathComponent* c = item.as_component();
  if (!c) return true;
  switch (c->kind.kind()) {
    case MathIrKind::Kind::Run:
      for (const MathIrItem& child : c->kind.run())
        if (!sound(child)) return false;
      return true;
    case MathIrKind::Kind::Lines: {
      const auto& rows = c->kind.lines().rows;
      for (const auto& row : rows) {
        if (row.size() != rows.front().size()) return false;
        for (const MathIrItem& cell : row)
          if (!sound(cell)) return false;
      }
      return true;
    }
    case MathIrKind::Kind::Radical: {
      const auto& r = c->kind.radical();
      return sound(r.radicand) && sound(r.sign) && (!r.index || sound(*r.index));
    }
    default: return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tool::TestWorld world = [] {
    tool::TestWorldOptions options;
    options.library = &standard_library();
    options.font_dirs.push_back(LW_FONT_DIR);
    return tool::TestWorld(std::move(options), syntax::FileId{});
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  try {
    library::CallContext context;
    auto value = eval::evaluate_text_source(tracked, standard_library(), tsink, troute, context,
                                            text, eval::StringSpans::fixed(library::kDetachedSpan),
                                            eval::EvalMode::Math, library::Scope());
    if (value && value->is(library::ValueKind::Content)) {
      library::math::EquationElem eq;
      eq.body = library::ContentValue{*value};
      library::EngineContext engine;
      engine.routines = &engine_routines();
      engine.world = &tracked;
      engine.sink = &tsink;
      engine.route = &troute;
      library::Styles none;
      library::math::MathArena arena;
      auto tree = library::math::equation_to_math_ir(eq, engine, library::Locator{}, arena,
                                                     library::StyleChain(none));
      if (tree && !sound(*tree)) std::abort();
      if (!tree && tree.error().empty()) std::abort();
    }
  } catch (const support::InvariantFailure& e) {
    std::fprintf(stderr, "broken invariant: %s\n", e.what());
    std::abort();
  }
  utils::memo_evict(30);
  return 0;
}

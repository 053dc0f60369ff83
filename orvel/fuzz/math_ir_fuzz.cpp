// Evaluates arbitrary bytes as math source in an in-memory world, wraps the
// result in an equation and resolves its item tree: nothing may crash or
// stop on a broken invariant (a chain of handed-down attachments given back
// more than it was given is one), every row of a `Lines` item has as many
// cells as the others, no line break or alignment point is left inside a
// run, and the segments of a delimited group across lines share one record
// that has one segment per cell, the first opening and the last closing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
#include "support/test_paths.h"
#include "test_world.h"

using namespace orvel;
using library::math::MathIrItem;
using library::math::MathIrKind;

namespace {

using library::math::FencedGroup;
using library::math::MathItems;

// Walks a tree; false at the first fault. Recursion stays within the
// resolution's nesting limit.
class Checker {
 public:
  bool sound(const MathIrItem& item) {
    const library::math::MathComponent* c = item.as_component();
    if (!c) return true;
    switch (c->kind.kind()) {
      case MathIrKind::Kind::Run: return all(c->kind.run());
      case MathIrKind::Kind::Lines: {
        const auto& rows = c->kind.lines().rows;
        for (const auto& row : rows)
          if (row.size() != rows.front().size() || !all(row)) return false;
        return true;
      }
      case MathIrKind::Kind::Radical: {
        const auto& r = c->kind.radical();
        return sound(r.radicand) && sound(r.sign) && maybe(r.index);
      }
      case MathIrKind::Kind::Fenced: return fenced(c->kind.fenced());
      case MathIrKind::Kind::Fraction:
        return sound(c->kind.fraction().num) && sound(c->kind.fraction().denom);
      case MathIrKind::Kind::SkewedFraction: {
        const auto& f = c->kind.skewed_fraction();
        return sound(f.num) && sound(f.denom) && sound(f.slash);
      }
      case MathIrKind::Kind::Table:
        for (const auto& row : c->kind.table().rows)
          for (const MathItems& cell : row)
            if (!all(cell)) return false;
        return true;
      case MathIrKind::Kind::Scripts: {
        const auto& s = c->kind.scripts();
        return sound(s.base) && maybe(s.t) && maybe(s.b) && maybe(s.tl) && maybe(s.bl) &&
               maybe(s.tr) && maybe(s.br);
      }
      case MathIrKind::Kind::Accent: return sound(c->kind.accent().base) && sound(c->kind.accent().accent);
      case MathIrKind::Kind::Cancel: return sound(c->kind.cancel().body);
      case MathIrKind::Kind::Line: return sound(c->kind.line().body);
      default: return true;
    }
  }

  // Every group spanning lines is one record whose cells each have exactly
  // one segment: a group split into records leaves cells without one.
  bool groups_whole() const {
    for (const auto& [group, seen] : segments_)
      for (bool s : seen)
        if (!s) return false;
    return true;
  }

 private:
  bool all(const MathItems& items) {
    for (const MathIrItem& i : items)
      if (!sound(i)) return false;
    return true;
  }
  bool maybe(const std::optional<MathIrItem>& item) { return !item || sound(*item); }

  // A segment opens only in the group's first cell and closes only in its
  // last; the group's cells are walked once, with its first segment.
  bool fenced(const library::math::FencedItem& f) {
    if (!maybe(f.open) || !maybe(f.close) || !maybe(f.body)) return false;
    if (!f.group) return true;
    const size_t cells = f.group->cells.size();
    if (f.body || f.cell >= cells) return false;
    if ((f.open && f.cell != 0) || (f.close && f.cell + 1 != cells)) return false;
    auto [it, fresh] = segments_.try_emplace(f.group.get(), std::vector<bool>(cells, false));
    if (it->second[f.cell]) return false;
    it->second[f.cell] = true;
    return !fresh || all(f.group->cells);
  }

  std::map<const FencedGroup*, std::vector<bool>> segments_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tool::TestWorld world = [] {
    tool::TestWorldOptions options;
    options.library = &standard_library();
    options.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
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
      Checker check;
      if (tree && (!check.sound(*tree) || !check.groups_whole())) std::abort();
      if (!tree && tree.error().empty()) std::abort();
    }
  } catch (const support::InvariantFailure& e) {
    std::fprintf(stderr, "broken invariant: %s\n", e.what());
    std::abort();
  }
  utils::memo_evict(30);
  return 0;
}

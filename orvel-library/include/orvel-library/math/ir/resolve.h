// Resolution: an equation body becomes one math item tree.
//
// Contract: resolution realizes content in math mode through the engine's
// routines, walks the realized elements in order and appends entries to the
// context's one buffer; parts that need a single item are resolved with
// `resolve_to_item`, which drains what the part appended. Math state (size,
// cramped, alphabet) travels only in style entries that resolvers put in
// front of the chain; those entries, synthesized content and every realized
// pair live in the arena, which the caller keeps alive as long as the tree.
// The first error ends resolution; entries appended until then are dropped
// with the context. Each re-entry counts its depth and runs with a grown
// stack when needed: past `kMaxMathDepth` nested levels resolution fails
// with "maximum math nesting depth exceeded" at the element's span, so
// nesting built by code neither overflows the stack here nor later when
// the tree is laid out or dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/math/ir/arena.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::library::math {

class EquationElem;

inline constexpr uint32_t kMaxMathDepth = 1000;

// The state of one equation's resolution.
struct MathResolveContext {
  MathResolveContext(EngineContext& engine, Locator locator, MathArena& arena)
      : engine(engine), locator(locator), arena(arena) {}

  EngineContext& engine;
  SplitLocator locator;
  MathArena& arena;
  std::vector<MathIrEntry> entries;
  uint32_t depth = 0;
  // The script chains last made over an attachment's chain, which lies in
  // the arena like every chain a handler gets: the next attachment on the
  // same chain (neighbours share one) takes them instead of making its own.
  struct ScriptChains {
    const StyleChain* outer = nullptr;
    const StyleChain* top = nullptr;
    const StyleChain* bottom = nullptr;
  } script_chains;
};

// The root item of the equation's body, resolved under `styles`.
SourceResult<MathIrItem> equation_to_math_ir(const EquationElem& equation, EngineContext& engine,
                                             Locator locator, MathArena& arena,
                                             const StyleChain& styles);

// Exactly one item for `content`: a single appended item itself, a body
// with line breaks as `Lines`, anything else as a `Run`.
SourceResult<MathIrItem> resolve_to_item(MathResolveContext& ctx, const Value& content,
                                         const StyleChain& styles);

// Appends the entries of `content` to `ctx.entries`.
SourceResult<void> resolve_math_ir(MathResolveContext& ctx, const Value& content,
                                   const StyleChain& styles);

// Takes every entry from `from` on out of the buffer.
std::vector<MathIrEntry> drain_entries(MathResolveContext& ctx, size_t from);

// The child locator of a text, box or other embedded element: keyed by the
// hash of its span, so repeated layouts find the same locations.
Locator resolve_box_locator(MathResolveContext& ctx, SpanBits span);

// A copy of the tag: a start shares the element, an end copies location
// and key; both keep their flags.
Tag clone_tag(const Tag& tag);

// The handler of one element type: appends its entries or fails.
using MathResolver = SourceResult<void> (*)(MathResolveContext& ctx, const Value& elem,
                                            const StyleChain& styles);

}  // namespace orvel::library::math

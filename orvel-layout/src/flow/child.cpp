#include "flow/flow.h"

#include "orvel-layout/flow/block.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::layout {

using library::DiagnosticSink;
using library::Introspector;
using library::NestingRoute;
using library::World;
using utils::Hash128;
using utils::Hasher;
using utils::Tracked;
using utils::TrackedMut;

namespace {

// The child's region keeps vertical expansion only when the block stands
// alone in its flow: otherwise filling the region would crowd out the rest.
template <class R>
R expansion_rule(R region, bool alone) {
  if (!alone) region.expand.y = false;
  return region;
}

void hash_block_inputs(Hasher& h, const EngineContext& engine, const library::Value& elem,
                       const StyleChain& styles) {
  if (engine.world) h.write_hash(library::world_library_tracked(*engine.world).hash());
  h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
  library::hash_content(h, elem.as_content());
  library::hash_style_chain(styles, h);
  h.write_bool(engine.traced.has_value());
  if (engine.traced) h.write_u64(*engine.traced);
}

// Runs `body(engine, locator)` one route level deeper, under a locator
// linked to the child's, memoized on `key` when the engine is tracked.
template <class Out, class Body>
Out memoized_child(const char* name, EngineContext& engine, const Locator& locator, Hash128 key,
                   Body&& body) {
  auto run = [&](EngineContext& outer, const Tracked<Locator>& l) {
    tracked_locator_resolve(l);
    NestingRoute level(outer.route, std::nullopt, 1);
    Tracked<NestingRoute> level_handle(level);
    EngineContext inner = outer;
    inner.route = &level_handle;
    library::LocatorLink link(l.get());
    return body(inner, Locator{Hash128{}, &link});
  };
  Tracked<Locator> tracked_locator(locator);
  if (!engine.world || !engine.sink || !engine.route) return run(engine, tracked_locator);
  // One cache per result type: the two block layouts differ in Out.
  static utils::MemoCache<Out, Tracked<World>, Tracked<Introspector>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>, Tracked<Locator>>
      cache(name);
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const Tracked<Introspector>& i,
          const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r,
          const Tracked<Locator>& l) {
        EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
        return run(inner, l);
      },
      *engine.world, introspector, *engine.sink, *engine.route, tracked_locator);
}

}  // namespace

SourceResult<Frame> lay_out_block_child(SingleBlockChild& child, EngineContext& engine,
                                        const LayoutRegion& region) {
  return child.cache.get(layout_region_key(region), [&]() -> SourceResult<Frame> {
    LayoutRegion adjusted = expansion_rule(region, child.alone);
    Hasher h;
    hash_block_inputs(h, engine, *child.elem, child.styles);
    h.write_hash(layout_region_key(adjusted));
    return memoized_child<SourceResult<Frame>>(
        "lay_out_block_child", engine, child.locator, h.finish(),
        [&](EngineContext& inner, const Locator& under) {
          return lay_out_single_block(*child.elem, inner, under, child.styles, adjusted);
        });
  });
}

SourceResult<FrameList> lay_out_breakable_child(BreakableBlockChild& child,
                                                EngineContext& engine, const Regions& regions) {
  return child.cache.get(regions_key(regions), [&]() -> SourceResult<FrameList> {
    Regions adjusted = expansion_rule(regions, child.alone);
    Hasher h;
    hash_block_inputs(h, engine, *child.elem, child.styles);
    hash_regions(h, adjusted);
    return memoized_child<SourceResult<FrameList>>(
        "lay_out_breakable_child", engine, child.locator, h.finish(),
        [&](EngineContext& inner, const Locator& under) {
          return lay_out_breakable_block(*child.elem, inner, under, child.styles, adjusted);
        });
  });
}

}  // namespace orvel::layout

/*
 * Lays out the block and placed children of a flow and keeps their results. A block child is first
 * looked up in its own cache by region, then in a memo shared between children and keyed on
 * everything its layout depends on. On a miss in both, it runs one route level deeper with any
 * link removed from its styles, and the link goes onto the finished frames. A placed child has its
 * own cache only.
 */
#include "flow/flow.h"

#include "orvel-layout/flow/block.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/property_types.h"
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

// What a block child's layout depends on besides its region: its place
// (what its locator resolves to) first.
void hash_block_inputs(Hasher& h, const EngineContext& engine, const library::Value& elem,
                       const Locator& locator, const StyleChain& styles) {
  h.write_hash(locator_resolution_hash(locator));
  if (engine.world) h.write_hash(library::world_library_tracked(*engine.world).hash());
  // The routines are hashed by address, so a key means something only within the running process.
  h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
  library::hash_content(h, elem.as_content());
  library::hash_style_chain(styles, h);
  // The flag is written before the value so that no trace and a trace of zero give different keys.
  h.write_bool(engine.traced.has_value());
  if (engine.traced) h.write_u64(*engine.traced);
}

// Runs `body(engine, locator)` one route level deeper, under a locator
// linked to the child's.
template <class Body>
auto block_child_level_deeper(EngineContext& outer, const Locator& locator, Body&& body) {
  // The level, its handle and the link all live in this call, so what `body` returns must not
  // refer to the context or locator it was given. The outer context is copied and keeps its own
  // route.
  NestingRoute level(outer.route, std::nullopt, 1);
  Tracked<NestingRoute> level_handle(level);
  EngineContext inner = outer;
  inner.route = &level_handle;
  library::LocatorLink link(locator);
  return body(inner, Locator{Hash128{}, &link});
}

// `block_child_level_deeper`, memoized on `key` when the engine is tracked. The
// key holds what the child's locator resolves to (`hash_block_inputs`), so
// the locator is no tracked input: an entry serves its own place only.
template <class Out, class Body>
Out memoized_child(const char* name, EngineContext& engine, const Locator& locator, Hash128 key,
                   Body&& body) {
  auto run = [&](EngineContext& outer) { return block_child_level_deeper(outer, locator, body); };
  // Without a world, a sink and a route there are no handles to track, so the layout runs directly
  // and nothing is memoized.
  if (!engine.world || !engine.sink || !engine.route) return run(engine);
  // One cache per result type: the two block layouts differ in Out.
  static utils::MemoCache<Out, Tracked<World>, Tracked<Introspector>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>>
      cache(name);
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const Tracked<Introspector>& i,
          const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r) {
        // The context is rebuilt from the handles the cache passes in, so that what the layout
        // reads and reports goes through them. Using `engine` here would bypass that tracking.
        // `routines` and `traced` are not tracked, which is why `hash_block_inputs` puts them in
        // the key.
        EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
        return run(inner);
      },
      *engine.world, introspector, *engine.sink, *engine.route);
}

// The two overloads let `lay_out_with_modifiers` treat one frame and a list of frames alike.
void apply_modifiers(Frame& frame, const LinkAndHide& modifiers) {
  apply_link_and_hide(frame, modifiers, std::nullopt);
}
void apply_modifiers(FrameList& frames, const LinkAndHide& modifiers) {
  for (Frame& frame : frames) apply_link_and_hide(frame, modifiers, std::nullopt);
}

// Inside a link the block's content is laid out unlinked and the finished
// frames get the link once, as a whole; hiding goes on them the same way.
template <class Out, class Layout>
Out lay_out_with_modifiers(const StyleChain& styles, Layout&& layout) {
  // This has to be read from the original styles, since the chain handed to the layout no longer
  // carries the link.
  const LinkAndHide modifiers = link_and_hide_state_in(styles);
  library::Styles reset;
  if (modifiers.link) reset.push_back(link_current_cleared());
  Out out = layout(modifiers.link ? styles.chain(reset) : styles);
  // A failed layout has no frames to modify and is returned as it came.
  if (out) apply_modifiers(*out, modifiers);
  return out;
}

// The single block's layout inside its route level.
SourceResult<Frame> lay_out_single_child_within(const SingleBlockChild& child, EngineContext& inner,
                                                const Locator& under,
                                                const LayoutRegion& adjusted) {
  return lay_out_with_modifiers<SourceResult<Frame>>(child.styles, [&](const StyleChain& styles) {
    return lay_out_single_block(*child.elem, inner, under, styles, adjusted);
  });
}

}  // namespace

SourceResult<Frame> lay_out_block_child(SingleBlockChild& child, EngineContext& engine,
                                        const LayoutRegion& region) {
  // The outer key uses the region as passed, which is enough because `alone` belongs to the child.
  // The memo key uses the adjusted region, so for a block that is not alone, two regions that
  // differ only in vertical expansion share one memo entry.
  return child.cache.get(layout_region_key(region), [&]() -> SourceResult<Frame> {
    LayoutRegion adjusted = expansion_rule(region, child.alone);
    Hasher h;
    hash_block_inputs(h, engine, *child.elem, child.locator, child.styles);
    h.write_hash(layout_region_key(adjusted));
    return memoized_child<SourceResult<Frame>>(
        "lay_out_block_child", engine, child.locator, h.finish(),
        [&](EngineContext& inner, const Locator& under) {
          return lay_out_single_child_within(child, inner, under, adjusted);
        });
  });
}

// Takes the same steps as `lay_out_block_child` but uses neither the child's cache nor the memo.
// The child therefore stays const, and each call does the full layout.
SourceResult<Frame> lay_out_lone_block_child(const SingleBlockChild& child, EngineContext& engine,
                                             const LayoutRegion& region) {
  const LayoutRegion adjusted = expansion_rule(region, child.alone);
  return block_child_level_deeper(
      engine, child.locator, [&](EngineContext& inner, const Locator& under) {
        return lay_out_single_child_within(child, inner, under, adjusted);
      });
}

const SourceResult<FrameList>& lay_out_breakable_child(BreakableBlockChild& child,
                                                       EngineContext& engine,
                                                       const Regions& regions) {
  // The reference points into the child's cache, which spares a copy of the frame list. It must
  // not be used after the child is gone, and a caller that wants to change frames has to copy
  // them.
  return child.cache.get_ref(regions_key(regions), [&]() -> SourceResult<FrameList> {
    Regions adjusted = expansion_rule(regions, child.alone);
    Hasher h;
    hash_block_inputs(h, engine, *child.elem, child.locator, child.styles);
    hash_regions(h, adjusted);
    return memoized_child<SourceResult<FrameList>>(
        "lay_out_breakable_child", engine, child.locator, h.finish(),
        [&](EngineContext& inner, const Locator& under) {
          return lay_out_with_modifiers<SourceResult<FrameList>>(
              child.styles, [&](const StyleChain& styles) {
                return lay_out_breakable_block(*child.elem, inner, under, styles, adjusted);
              });
        });
  });
}

SourceResult<Frame> lay_out_placed_child(PlacedChild& child, EngineContext& engine, Size base) {
  // The base size is enough as a key because the region made from it below never expands.
  return child.cache.get(size_key(base), [&]() -> SourceResult<Frame> {
    library::Alignment alignment =
        child.alignment.value_or(library::Alignment::horizontal(library::HorizontalAlignment::Center));
    library::Styles aligned;
    // The alignment is chained onto the child's styles, so the body is laid out with it as the
    // current alignment. A child with none of its own gets horizontal centering.
    aligned.push_back(library::make_property(library::element_record<library::AlignElem>(), 0,
                                             alignment, library::kDetachedSpan));
    const auto& place = static_cast<const library::PlaceElem&>(*child.elem->as_content().header);
    auto frame = lay_out_with_modifiers<SourceResult<Frame>>(
        child.styles.chain(aligned), [&](const StyleChain& styles) {
          // The body runs on the caller's engine, without a deeper route level. With expansion off
          // on both axes, it is not asked to fill the base.
          return lay_out_single_frame(engine, place.body, child.locator, styles,
                                      LayoutRegion{base, {false, false}});
        });
    if (!frame) return frame;
    if (child.float_) {
      // Only a floating child needs a location: its frame is tied to the place element through it.
      // Other placed frames get no parent here.
      const auto& location = child.elem->as_content().header->location;
      support::expect(location.has_value(), "a floating place element has a location");
      library::set_frame_parent(*frame, library::FrameParent{*location, false});
    }
    return frame;
  });
}

}  // namespace orvel::layout

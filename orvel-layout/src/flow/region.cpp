#include "orvel-layout/flow/region.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "flow/flow.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-utils/quick_hasher128.h"
#include "orvel-utils/quick_key.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/locator_child.h"

namespace orvel::layout {

using library::ContentStylePair;
using library::DiagnosticSink;
using library::Introspector;
using library::NestingRoute;
using library::World;
using utils::Hash128;
using utils::Tracked;
using utils::TrackedMut;

namespace {

// An expanding flow fills every region it reaches, the later ones too: an
// endless one among them would give it a frame of endless height.
bool all_heights_finite(const Regions& regions) {
  if (!std::isfinite(regions.size.y)) return false;
  if (regions.last && !std::isfinite(*regions.last)) return false;
  return std::all_of(regions.backlog.begin(), regions.backlog.end(),
                     [](double h) { return std::isfinite(h); });
}

// Why the request is refused, in the order the checks come, or nothing.
// Asked before a memo lookup, hit or miss, so that no stored layout records
// the depth question: the caller's route records it as a hit would replay it.
// `depth_within`, when given, tells that the route was found within the
// depth already (and is then set): children laid out over one route ask it
// once, their recorder would keep it once anyway.
std::optional<SourceResult<FrameList>> region_request_refused(const ContentValue& content,
                                                              const Regions& regions,
                                                              const Tracked<NestingRoute>& route,
                                                              bool* depth_within = nullptr) {
  library::SpanBits span = content.v.as_content().span;
  if (!std::isfinite(regions.size.x) && regions.expand.x)
    return support::err(library::error_at(span, "cannot expand into infinite width"));
  if (regions.expand.y && !all_heights_finite(regions))
    return support::err(library::error_at(span, "cannot expand into infinite height"));
  if (depth_within && *depth_within) return std::nullopt;
  // As the layout's own level of one step would ask the route it opens on.
  if (!library::nesting_route_within_tracked(route, library::kMaxLayoutDepth - 1))
    return support::err(library::hinted_error_at(
        span, library::hinted("maximum layout depth exceeded",
                              "try to reduce the amount of nesting in your layout")));
  if (depth_within) *depth_within = true;
  return std::nullopt;
}

// Whether the checks above pass without asking: the depth already found
// within and nothing to expand into an endless region. Most children of a
// layout are such requests, so the call is made only for the others.
bool request_plainly_within(const Regions& regions, const bool* depth_within) {
  return depth_within && *depth_within && !regions.expand.y &&
         (!regions.expand.x || std::isfinite(regions.size.x));
}

// The body of a region layout, after the request passed its checks and the
// memo lookup missed. `use`, when given, is set as `gather_flow_items` sets it.
SourceResult<FrameList> lay_out_regions_body(EngineContext& engine, const ContentValue& content,
                                             const Locator& locator, const StyleChain& styles,
                                             const Regions& regions, size_t columns, Rel gutter,
                                             HeightUse* use = nullptr,
                                             LoneParagraph* lone = nullptr,
                                             Hash128 library = {}) {
  // Every location made below descends from the caller's locator: its
  // resolution is in the key, so no stored layout serves another place.
  library::LocatorLink link(locator);
  library::SplitLocator split(Locator{Hash128{}, &link});

  NestingRoute level(engine.route, std::nullopt, 1);
  Tracked<NestingRoute> level_handle(level);
  EngineContext inner = engine;
  inner.route = &level_handle;

  support::expect(engine.routines && engine.routines->realize, "a realization routine");
  library::RealizationArena arena;
  library::FragmentKind kind = library::FragmentKind::Block;
  auto pairs = engine.routines->realize(library::RealizationKind::Fragment, &kind, inner, split,
                                        arena, content, styles);
  if (!pairs) return support::err(std::move(pairs.error()));
  auto mode = static_cast<FlowMode>(2 - static_cast<uint8_t>(kind));
  const LoneParagraphRoom room{lone, &engine, library};
  return gather_flow_items(inner, *pairs, split, styles, regions, columns, gutter, mode, use,
                           lone ? &room : nullptr);
}

// The locator's resolution belongs to the key, which makes asking it as a
// question of the layout needless: the same content laid out at many places
// (a page's header and footer, on every page) has one key per place, and a
// lookup finds its own entry without walking the others. The
// key never leaves the process, so it is the quick hash of its fields: the
// resolution, the library, the routine table, the content's identity (the
// fields the value hash feeds for content), the chain, the regions, the
// columns and the traced span, gathered as words and hashed in place. One
// flag word says which optional words follow (a column count other than
// one and a gutter among them) and holds the lengths of the two lists of
// any length (the content's further lifecycle words, the backlog), which
// come last and go on into a stream when they do not fit. A last region as
// tall as the full height (pages of one size) is a flag alone. A plain
// request is then sixteen words: the quick hash takes at most 128 bytes in
// one short path, at two thirds of the cost of a longer input. Inlined into
// each way in, as into a single one: a call costs every lookup more.
//
// A child's place stands in for the resolution as its key and count beside
// one hash of what all children of a layout share (the library, the
// routine table, the chain, the split's key and the link's fields), made
// once: fourteen words, in one hash. A flag bit keeps the two forms apart.
struct RegionKeyPlace {
  uint64_t words[5];
  size_t n = 0;
  bool shared_inside = false;  // the library, routine table and chain are in `words`
};

// A key too long for one short input, streamed: out of line, so that the
// stream's state (large and aligned) is no part of every lookup's frame.
[[gnu::noinline]] Hash128 region_key_streamed(const uint64_t* w, size_t n,
                                              const utils::EcoVec<uint64_t>& more,
                                              const std::vector<double>& backlog) {
  utils::QuickKey h;
  h.write_words(w, n);
  for (uint64_t word : more) h.write_u64(word);
  for (double b : backlog) h.write_f64(b);
  return h.finish();
}

[[gnu::always_inline]] inline Hash128 region_key(const EngineContext& engine, Hash128 library,
                                                 const ContentValue& content,
                                                 const RegionKeyPlace& place,
                                                 const StyleChain& styles, const Regions& regions,
                                                 size_t columns, Rel gutter) {
  const library::ContentRef c = content.v.as_content();
  const library::ContentHeader& header = *c.header;
  const auto& more = header.lifecycle.overflow_words();
  const Hash128 data = library::content_data_hash(c);
  const Hash128 chain = place.shared_inside ? Hash128{} : styles.hash();
  auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  const bool last_is_full = regions.last && bits(*regions.last) == bits(regions.full);
  const bool gutter_given =
      (bits(gutter.ratio.v) | bits(gutter.len.abs) | bits(gutter.len.em)) != 0;
  // Either list would need more memory than a process has before its
  // length reached the width it is given here.
  constexpr uint64_t kLengthBits = 27;
  support::expect(more.size() < (uint64_t{1} << kLengthBits) &&
                      regions.backlog.size() < (uint64_t{1} << kLengthBits),
                  "list lengths that fit the key's flag word");

  constexpr size_t kRoom = 64;
  uint64_t w[kRoom];
  size_t n = 0;
  for (size_t i = 0; i < place.n; ++i) w[n++] = place.words[i];
  if (!place.shared_inside) {
    w[n++] = library.lo;
    w[n++] = library.hi;
    w[n++] = reinterpret_cast<uintptr_t>(engine.routines);
  }
  w[n++] = reinterpret_cast<uintptr_t>(c.elem);
  w[n++] = (header.label ? 1u : 0u) | (header.location ? 2u : 0u) |
           (regions.expand.x ? 4u : 0u) | (regions.expand.y ? 8u : 0u) |
           (regions.last ? 16u : 0u) | (engine.traced ? 32u : 0u) | (columns != 1 ? 64u : 0u) |
           (gutter_given ? 128u : 0u) | (last_is_full ? 256u : 0u) |
           (static_cast<uint64_t>(more.size()) << 9) |
           (static_cast<uint64_t>(regions.backlog.size()) << (9 + kLengthBits)) |
           (place.shared_inside ? uint64_t{1} << 63 : 0);
  w[n++] = header.lifecycle.inline_word();
  w[n++] = data.lo;
  w[n++] = data.hi;
  w[n++] = c.span;
  if (!place.shared_inside) {
    w[n++] = chain.lo;
    w[n++] = chain.hi;
  }
  w[n++] = bits(regions.size.x);
  w[n++] = bits(regions.size.y);
  w[n++] = bits(regions.full);
  if (header.label) w[n++] = *header.label;
  if (header.location) {
    w[n++] = header.location->hash.lo;
    w[n++] = header.location->hash.hi;
  }
  if (regions.last && !last_is_full) w[n++] = bits(*regions.last);
  if (engine.traced) w[n++] = *engine.traced;
  if (columns != 1) w[n++] = columns;
  if (gutter_given) {
    w[n++] = bits(gutter.ratio.v);
    w[n++] = bits(gutter.len.abs);
    w[n++] = bits(gutter.len.em);
  }

  if (n + more.size() + regions.backlog.size() <= kRoom) {
    for (uint64_t word : more) w[n++] = word;
    for (double b : regions.backlog) w[n++] = bits(b);
    return utils::quick_hash128(w, n * sizeof *w);
  }
  return region_key_streamed(w, n, more, regions.backlog);
}

}  // namespace

// The fields of a locator's link that its resolution depends on, written at
// `at`; gives the bytes written (none without a link).
static size_t put_link_fields(unsigned char* at, const library::LocatorLink* outer) {
  if (!outer) return 0;
  const library::LinkValue& link = outer->resolve();
  const uint64_t span = link.measure_span;
  at[0] = link.measured ? 1 : 0;
  std::memcpy(at + 1, &link.hash, sizeof(Hash128));
  std::memcpy(at + 1 + sizeof(Hash128), &span, sizeof span);
  return 1 + sizeof(Hash128) + sizeof span;
}

// Every region and paragraph lookup takes this for its key. The value never
// leaves the process (memo keys and answers), so the quick hash serves, over
// the fields packed into one short input: the local key alone, or with the
// link's three fields after it.
Hash128 locator_resolution_hash(const Locator& locator) {
  unsigned char bytes[41];
  std::memcpy(bytes, &locator.local, sizeof(Hash128));
  const size_t n = sizeof(Hash128) + put_link_fields(bytes + sizeof(Hash128), locator.outer);
  return utils::quick_hash128(bytes, n);
}

Hash128 tracked_locator_resolve(const Tracked<Locator>& locator) {
  return locator.ask(LocatorResolution{});
}

namespace {

bool region_layout_memoized(const EngineContext& engine) {
  return engine.world && engine.sink && engine.route;
}

// Layout outside a compilation has nothing to record against.
SourceResult<FrameList> lay_out_regions_unrecorded(EngineContext& engine,
                                                   const ContentValue& content,
                                                   const Locator& locator, const StyleChain& styles,
                                                   const Regions& regions, size_t columns,
                                                   Rel gutter) {
  NestingRoute root;
  Tracked<NestingRoute> root_handle(root);
  EngineContext plain = engine;
  if (!plain.route) plain.route = &root_handle;
  if (auto refused = region_request_refused(content, regions, *plain.route))
    return std::move(*refused);
  return lay_out_regions_body(plain, content, locator, styles, regions, columns, gutter);
}

// The layout's place: a locator, or a child's place whose locator is made
// only when the layout runs.
struct RegionPlace {
  const Locator* locator = nullptr;
  const library::LocatorChild* child = nullptr;

  Locator resolve() const { return locator ? *locator : library::locator_of_child(*child); }
};

// A stored layout: its frames, how far they hold for other heights, and
// the lone paragraph of its flow (none: a zero key).
struct RegionOutput {
  // First: a hit reads the frames beside the entry's questions.
  SourceResult<FrameList> frames;
  HeightUse height_use = HeightUse::Read;
  LoneParagraph lone = {};
};

using RegionLayoutCache =
    utils::MemoCache<RegionOutput, Tracked<World>, Tracked<Introspector>,
                     TrackedMut<DiagnosticSink>, Tracked<NestingRoute>>;

// The stored layouts whose flow was one paragraph, by the paragraph's key,
// that this thread made last: a layout of the same paragraph at its place
// into other regions (a block moved to the next page, a cell measured and
// then placed) takes the lines from there. A slot holds its entry weakly:
// an evicted layout keeps nothing alive but the slot's own record.
struct LoneParagraphSlot {
  Hash128 key;
  std::weak_ptr<const RegionLayoutCache::Entry> entry;
};
constexpr size_t kLoneSlotBits = 9;
thread_local std::array<LoneParagraphSlot, size_t{1} << kLoneSlotBits> lone_paragraph_slots;

LoneParagraphSlot& lone_paragraph_slot(Hash128 key) {
  return lone_paragraph_slots[key.lo >> (64 - kLoneSlotBits)];
}

void keep_lone_paragraph(const RegionLayoutCache::EntryPtr& entry) {
  const Hash128 key = entry->output.lone.key;
  if (key.is_zero() || !entry->output.frames) return;
  LoneParagraphSlot& slot = lone_paragraph_slot(key);
  slot.key = key;
  slot.entry = entry;
}

// A keyed lookup's result: the stored entry, found or just made (held, not
// copied), else the frames of a layout nothing stored, which holds for no
// other height (only the frames: the hits, the many, then carry nothing
// else to drop).
struct RegionKeyedLayout {
  RegionLayoutCache::EntryPtr stored;
  std::optional<SourceResult<FrameList>> made;

  HeightUse height_use() const { return stored ? stored->output.height_use : HeightUse::Read; }
  const SourceResult<FrameList>& result() const { return stored ? stored->output.frames : *made; }
  SourceResult<FrameList> take() && { return stored ? stored->output.frames : std::move(*made); }
  // The frames read in place: a hit's stay in the held entry.
  [[gnu::always_inline]] SourceResult<SharedFrames> shared() && {
    if (stored) {
      const SourceResult<FrameList>& r = stored->output.frames;
      if (!r) return support::err(r.error());
      return SharedFrames(std::move(stored), *r);
    }
    if (!*made) return support::err(std::move(made->error()));
    return SharedFrames(std::move(**made));
  }
};

// The world's question for its library, as a handle records it.
Hash128 region_library_call() {
  static const Hash128 call = Tracked<World>::call_hash(
      library::WorldCall{library::WorldCall::Op::Library, 0, std::nullopt});
  return call;
}

// `run_recorded` for the region store: a layout that wrote to the sink holds
// for no other height, since a caller that takes its frames in place of
// another layout would make its writes once where they were made twice.
// The output moves into the store and is read there, as a hit's is.
template <class Body>
RegionLayoutCache::EntryPtr run_region_recorded(RegionLayoutCache& cache, Hash128 key,
                                                bool stored, Body& body,
                                                const Tracked<World>& world,
                                                const Tracked<Introspector>& introspector,
                                                const TrackedMut<DiagnosticSink>& sink,
                                                const Tracked<NestingRoute>& route) {
  Tracked<World>::Recorder world_rec(world.recorder());
  // The key holds the library, and the caller asked for it of the outer
  // handle to make the key: stored, the question would only be checked
  // and passed on again at every hit.
  world_rec.note_answered(region_library_call());
  Tracked<Introspector>::Recorder introspector_rec(introspector.recorder());
  TrackedMut<DiagnosticSink>::Recorder sink_rec(sink.recorder());
  Tracked<NestingRoute>::Recorder route_rec(route.recorder());
  RegionOutput out = body(world.chained(world_rec), introspector.chained(introspector_rec),
                          sink.chained(sink_rec), route.chained(route_rec));
  std::tuple<Tracked<World>::Constraint, Tracked<Introspector>::Constraint,
             TrackedMut<DiagnosticSink>::Constraint, Tracked<NestingRoute>::Constraint>
      recorded(world_rec.take_finished(), introspector_rec.take_finished(),
               sink_rec.take_finished(), route_rec.take_finished());
  if (!std::get<2>(recorded).empty()) {
    out.height_use = HeightUse::Read;
    // Lines whose layout wrote are not taken over: the writes would be
    // made once where they were made twice.
    out.lone = LoneParagraph{};
  }
  RegionLayoutCache::EntryPtr entry =
      stored ? cache.insert(key, std::move(recorded), std::move(out))
             : cache.insert_new(key, std::move(recorded), std::move(out));
  keep_lone_paragraph(entry);
  return entry;
}

// The memo lookup under `key`: one store and one instance of the lookup
// for every way in (an instance per way costs each lookup more). A hit
// hands out the stored entry itself, so a caller that only reads its
// frames copies no list. `library` is the world's library hash, which the
// key holds.
RegionKeyedLayout lay_out_regions_keyed(EngineContext& engine, Hash128 key, Hash128 library,
                                        const ContentValue& content, RegionPlace place,
                                        const StyleChain& styles, const Regions& regions,
                                        size_t columns, Rel gutter,
                                        bool* depth_within = nullptr) {
  // The locator is no tracked input: what it resolves to is in the key.
  static RegionLayoutCache cache("lay_out_into_regions");
  // Nearly every stored layout asked the world for its library: the hash
  // is at hand, so validating that question costs no call into the world.
  const Tracked<World> world = engine.world->with_known_answer(region_library_call(), library);
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  const Tracked<NestingRoute>& route = *library::route_outer_for_memoized(*engine.route);
  if (!request_plainly_within(regions, depth_within))
    if (auto refused = region_request_refused(content, regions, route, depth_within))
      return {nullptr, std::move(*refused)};
  auto body = [&](const Tracked<World>& w, const Tracked<Introspector>& i,
                  const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r) {
    EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
    // The frames are made in place; the height use and the lone paragraph,
    // which the layout writes as it runs, join them after.
    HeightUse use = HeightUse::Read;
    LoneParagraph lone;
    return RegionOutput{lay_out_regions_body(inner, content, place.resolve(), styles, regions,
                                             columns, gutter, &use, &lone, library),
                        use, std::move(lone)};
  };
  if (!utils::memoization_enabled()) {
    // Unrecorded, the sink's writes are not known.
    return {nullptr, body(world, introspector, *engine.sink, route).frames};
  }
  constexpr auto kHandles =
      std::index_sequence_for<Tracked<World>, Tracked<Introspector>, TrackedMut<DiagnosticSink>,
                              Tracked<NestingRoute>>{};
  bool stored = false;
  if (auto e = cache.find(key, stored, world, introspector, *engine.sink, route)) {
    // What the stored layout asked and wrote is made again, as on any hit.
    utils::memo_detail::replay<RegionOutput>(*e, kHandles, world, introspector, *engine.sink,
                                             route);
    return {std::move(e), std::nullopt};
  }
  return {run_region_recorded(cache, key, stored, body, world, introspector, *engine.sink, route),
          std::nullopt};
}

}  // namespace

const std::vector<Frame>* lone_paragraph_lines(const EngineContext& engine, Hash128 key,
                                               std::shared_ptr<const void>& keep) {
  if (!utils::memoization_enabled() || !engine.world || !engine.sink || !engine.route)
    return nullptr;
  const LoneParagraphSlot& slot = lone_paragraph_slot(key);
  if (slot.key != key) return nullptr;
  RegionLayoutCache::EntryPtr entry = slot.entry.lock();
  if (!entry) return nullptr;
  const auto& [world, introspector, writes, route] = entry->constraints;
  const Tracked<Introspector> asked = library::engine_introspector(engine);
  // Asked here rather than through `validate`, which the lookup's hits
  // then keep inlined.
  auto hold = [](const auto& handle, const auto& queries) {
    for (const auto& q : queries)
      if (handle.answer_now(q) != q.answer) return false;
    return true;
  };
  if (!writes.empty() || !hold(*engine.world, world) || !hold(asked, introspector) ||
      !hold(*engine.route, route))
    return nullptr;
  // As on a hit: the new layout depends on what the kept one asked.
  engine.world->replay(world);
  asked.replay(introspector);
  engine.route->replay(route);
  keep = entry;
  return &entry->output.lone.lines;
}

namespace {

RegionKeyedLayout lay_out_at_locator(EngineContext& engine, const ContentValue& content,
                                     const Locator& locator, const StyleChain& styles,
                                     const Regions& regions, size_t columns, Rel gutter) {
  if (!region_layout_memoized(engine))
    return {nullptr, lay_out_regions_unrecorded(engine, content, locator, styles, regions,
                                                columns, gutter)};
  // Keys are made only for memoized layouts, which have a world.
  const Hash128 library = library::world_library_tracked(*engine.world).hash();
  const Hash128 resolution = locator_resolution_hash(locator);
  RegionKeyPlace place;
  place.words[place.n++] = resolution.lo;
  place.words[place.n++] = resolution.hi;
  const Hash128 key =
      region_key(engine, library, content, place, styles, regions, columns, gutter);
  return lay_out_regions_keyed(engine, key, library, content, RegionPlace{&locator, nullptr},
                               styles, regions, columns, gutter);
}

}  // namespace

SourceResult<FrameList> lay_out_into_regions(EngineContext& engine, const ContentValue& content,
                                             const Locator& locator, const StyleChain& styles,
                                             const Regions& regions, size_t columns, Rel gutter) {
  return lay_out_at_locator(engine, content, locator, styles, regions, columns, gutter).take();
}

SourceResult<SharedFrames> lay_out_into_regions_shared(EngineContext& engine,
                                                       const ContentValue& content,
                                                       const Locator& locator,
                                                       const StyleChain& styles,
                                                       const Regions& regions) {
  return lay_out_at_locator(engine, content, locator, styles, regions, 1, Rel{}).shared();
}

SourceResult<FrameList> lay_out_into_regions_noting(EngineContext& engine,
                                                    const ContentValue& content,
                                                    const Locator& locator,
                                                    const StyleChain& styles,
                                                    const Regions& regions, HeightUse& use) {
  RegionKeyedLayout laid = lay_out_at_locator(engine, content, locator, styles, regions, 1, Rel{});
  use = laid.height_use();
  return std::move(laid).take();
}

namespace {

// A child's layout at its place; `shared` (what the layout's children
// share, see the key) and the library hash are read only when memoized.
RegionKeyedLayout lay_out_child_keyed(EngineContext& engine, const StyleChain& styles,
                                      bool memoized, Hash128 shared, Hash128 library,
                                      bool& depth_within, const ContentValue& content,
                                      const library::LocatorChild& child, const Regions& regions) {
  if (!memoized)
    return {nullptr, lay_out_regions_unrecorded(engine, content, library::locator_of_child(child),
                                                styles, regions, 1, Rel{})};
  RegionKeyPlace place;
  place.shared_inside = true;
  for (uint64_t word : {shared.lo, shared.hi, child.key.lo, child.key.hi, child.count})
    place.words[place.n++] = word;
  const Hash128 key = region_key(engine, Hash128{}, content, place, styles, regions, 1, Rel{});
  return lay_out_regions_keyed(engine, key, library, content, RegionPlace{nullptr, &child}, styles,
                               regions, 1, Rel{}, &depth_within);
}

}  // namespace

RegionChildren::RegionChildren(EngineContext& engine, const StyleChain& styles)
    : engine_(engine), styles_(styles), memoized_(region_layout_memoized(engine)) {}

// Both are asked once per child and answer from what they keep: in line
// in each way in, with the making out of line.
inline Hash128 RegionChildren::library_hash() const {
  // Every child's key holds the library: asked once, for all of them, and
  // not at all by a layout without children.
  if (!library_)
    library_ = memoized_ ? library::world_library_tracked(*engine_.world).hash() : Hash128{};
  return *library_;
}

inline Hash128 RegionChildren::place_shared(const library::LocatorChild& child) const {
  // A layout's children mostly come from one split: made again only for
  // another.
  if (shared_ && shared_parent_ == child.parent && shared_outer_ == child.outer) return *shared_;
  return make_place_shared(child);
}

Hash128 RegionChildren::make_place_shared(const library::LocatorChild& child) const {
  if (!memoized_) return Hash128{};
  unsigned char bytes[96];
  size_t n = 0;
  auto put = [&](const void* p, size_t size) {
    std::memcpy(bytes + n, p, size);
    n += size;
  };
  const Hash128 library = library_hash();
  const uintptr_t routines = reinterpret_cast<uintptr_t>(engine_.routines);
  const Hash128 chain = styles_.hash();
  put(&library, sizeof library);
  put(&routines, sizeof routines);
  put(&chain, sizeof chain);
  put(&child.parent, sizeof(Hash128));
  n += put_link_fields(bytes + n, child.outer);
  shared_ = utils::quick_hash128(bytes, n);
  shared_parent_ = child.parent;
  shared_outer_ = child.outer;
  return *shared_;
}

SourceResult<FrameList> RegionChildren::lay_out(const ContentValue& content,
                                                const library::LocatorChild& child,
                                                const Regions& regions) {
  return lay_out_child_keyed(engine_, styles_, memoized_, place_shared(child), library_hash(),
                             depth_within_, content, child, regions)
      .take();
}

SourceResult<SharedFrames> RegionChildren::lay_out_shared(const ContentValue& content,
                                                          const library::LocatorChild& child,
                                                          const Regions& regions) {
  return lay_out_child_keyed(engine_, styles_, memoized_, place_shared(child), library_hash(),
                             depth_within_, content, child, regions)
      .shared();
}

SourceResult<FrameList> RegionChildren::lay_out_noting(const ContentValue& content,
                                                       const library::LocatorChild& child,
                                                       const Regions& regions, HeightUse& use) {
  RegionKeyedLayout laid =
      lay_out_child_keyed(engine_, styles_, memoized_, place_shared(child), library_hash(),
                          depth_within_, content, child, regions);
  use = laid.height_use();
  return std::move(laid).take();
}

SourceResult<Frame> RegionChildren::lay_out_single(const ContentValue& content,
                                                   const library::LocatorChild& child,
                                                   const LayoutRegion& region) {
  RegionKeyedLayout laid =
      lay_out_child_keyed(engine_, styles_, memoized_, place_shared(child), library_hash(),
                          depth_within_, content, child, library::regions_of(region));
  const SourceResult<FrameList>& frames = laid.result();
  if (!frames) return support::err(frames.error());
  support::expect(frames->size() == 1, "expected exactly one frame");
  // Only the one frame is copied out of a stored layout, not its list.
  if (laid.stored) return frames->front();
  return std::move(laid.made->value().front());
}

SourceResult<FrameList> lay_out_into_regions_entry(EngineContext& engine,
                                                   const ContentValue& content,
                                                   const Locator& locator, const StyleChain& styles,
                                                   const Regions& regions) {
  return lay_out_into_regions(engine, content, locator, styles, regions, 1, Rel{});
}

SourceResult<Frame> lay_out_single_frame(EngineContext& engine, const ContentValue& content,
                                         const Locator& locator, const StyleChain& styles,
                                         const LayoutRegion& region) {
  auto frames =
      lay_out_into_regions(engine, content, locator, styles, library::regions_of(region), 1, Rel{});
  if (!frames) return support::err(std::move(frames.error()));
  support::expect(frames->size() == 1, "expected exactly one frame");
  return std::move(frames->front());
}

SourceResult<Frame> RegionChildren::lay_out_single_noting(const ContentValue& content,
                                                          const library::LocatorChild& child,
                                                          const LayoutRegion& region,
                                                          bool& place_free) {
  // Handles over the same inputs that also note what passes through them
  // on its way out, a stored layout's replayed questions and writes too.
  Tracked<Introspector> base = library::engine_introspector(engine_);
  Tracked<Introspector>::Recorder questions(base.recorder());
  const Tracked<Introspector> asked = base.chained(questions);
  std::optional<TrackedMut<DiagnosticSink>::Recorder> writes;
  std::optional<TrackedMut<DiagnosticSink>> written;
  EngineContext noted = engine_;
  noted.introspector = &asked;
  if (engine_.sink) {
    writes.emplace(engine_.sink->recorder());
    written.emplace(engine_.sink->chained(*writes));
    noted.sink = &*written;
  }
  RegionChildren within(noted, styles_);
  auto frame = within.lay_out_single(content, child, region);
  place_free = questions.take().empty() && (!writes || writes->take().empty());
  return frame;
}

bool RegionChildren::same_identity(const ContentValue& a, const ContentValue& b) const {
  // The content's fields the key reads, compared rather than hashed: the
  // engine and the chain are this layout's for both.
  const library::ContentRef x = a.v.as_content();
  const library::ContentRef y = b.v.as_content();
  if (x.elem != y.elem || x.span != y.span) return false;
  if (x.header == y.header) return true;
  const library::ContentHeader& p = *x.header;
  const library::ContentHeader& q = *y.header;
  auto location = [](const library::ContentHeader& h) {
    return h.location ? std::optional<Hash128>(h.location->hash) : std::nullopt;
  };
  const auto& p_more = p.lifecycle.overflow_words();
  const auto& q_more = q.lifecycle.overflow_words();
  return p.label == q.label && location(p) == location(q) &&
         p.lifecycle.inline_word() == q.lifecycle.inline_word() &&
         std::equal(p_more.begin(), p_more.end(), q_more.begin(), q_more.end()) &&
         library::content_data_hash(x) == library::content_data_hash(y);
}

namespace {

SourceResult<Frame> layout_frame_slot(EngineContext& engine, const ContentValue& content,
                                      const Locator& locator, StyleChain styles,
                                      const LayoutRegion& region) {
  return lay_out_single_frame(engine, content, locator, styles, region);
}

}  // namespace

void install_layout_routines(library::Routines& routines) {
  routines.layout_frame = &layout_frame_slot;
}

}  // namespace orvel::layout

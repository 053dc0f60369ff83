// A document's long sequences realized in parts: the children up to and
// including each page break, each part realized on its own and kept under
// what it read (its children, chain and the visit's state, the world's,
// introspector's and route's answers, the locator's counts for its keys),
// so that a compile after an edit, or one whose introspector answers
// changed for a few elements, realizes again only the parts concerned.
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "orvel-library/foundations/content_key_words.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/locator_log.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/model/par.h"
#include "orvel-utils/hash128_map.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "orvel-utils/quick_hasher128.h"
#include "state.h"

namespace orvel::realize {

namespace {

// Fewer children are not worth a lookup per part.
constexpr size_t kPartsFromChildren = 64;

// One part's realization, self-contained: its pairs point into its own
// arena and into the sequence it holds, and the realization that takes
// them keeps the part alive in its arena.
struct RealizedPart {
  RealizationArena arena;
  Value source;
  Sink pairs;
  bool top_level = false, after_paragraph = false, had_paragraph_break = false;
  // Each key the part derived locations for: the count before and after.
  struct Count {
    utils::Hash128 key;
    uint64_t start = 0, end = 0;
  };
  std::vector<Count> counts;
  // The document info the part was realized with, which it left unchanged.
  std::optional<library::DocumentInfo> info;
};
using RealizedPartRef = std::shared_ptr<const RealizedPart>;
using RealizedPartCache = utils::MemoCache<
    RealizedPartRef, utils::Tracked<library::World>, utils::Tracked<library::Introspector>,
    utils::TrackedMut<library::DiagnosticSink>, utils::Tracked<library::NestingRoute>>;

RealizedPartCache& part_cache() {
  static RealizedPartCache cache("realize_part");
  return cache;
}

const library::EcoVec<Value>& sequence_items(const Value& sequence) {
  return static_cast<const library::SequenceElem&>(*sequence.as_content().header).children.items;
}

// A part's children, hashed apart from the visit's state, so that every
// part's can be made at once. The key never leaves the process, so the
// children's words go through the quick hash in one block: streaming each
// element's words through SipHash was most of looking the parts up.
utils::Hash128 part_children_hash(const library::EcoVec<Value>& items, size_t from, size_t to) {
  // Left unset: every word hashed is written first.
  const auto words =
      std::make_unique_for_overwrite<uint64_t[]>(1 + (to - from) * library::kContentKeyWords);
  size_t n = 0;
  words[n++] = to - from;
  for (size_t i = from; i < to; ++i) n += library::content_key_words(items[i], words.get() + n);
  return utils::quick_hash128(words.get(), n * sizeof(uint64_t));
}

using PartsChildrenHashes = std::shared_ptr<const std::vector<utils::Hash128>>;

// Hashing children not hashed yet is most of looking a part up, and it
// needs no state: then every part's is made on the pool. A compile
// realizes the same document once per layout, so the hashes are kept under
// the sequence's own hash when its data's is known already (the document's
// key made it): finishing that key is then one block's work.
PartsChildrenHashes parts_children_hashes(const Value& sequence, const std::vector<size_t>& ends) {
  const library::EcoVec<Value>& items = sequence_items(sequence);
  auto hash_part = [&](size_t k) {
    return part_children_hash(items, k == 0 ? 0 : ends[k - 1], ends[k]);
  };
  if (!sequence.as_content().header->hash.get())
    return std::make_shared<const std::vector<utils::Hash128>>(
        utils::parallel_map(ends.size(), hash_part));
  static utils::MemoCache<PartsChildrenHashes> cache("part_children_hashes");
  const utils::Hash128 key = library::hash128_of(sequence);
  bool stored = false;
  if (auto kept = cache.find(key, stored); kept && kept->output->size() == ends.size()) return kept->output;
  // The sequence's hash made, every child keeps its own, and what is left
  // is reading their words: less than waking the pool and waiting for the
  // last of its workers would cost.
  auto made_here = std::make_shared<std::vector<utils::Hash128>>();
  made_here->reserve(ends.size());
  for (size_t k = 0; k < ends.size(); ++k) made_here->push_back(hash_part(k));
  PartsChildrenHashes made = std::move(made_here);
  if (stored)
    cache.insert(key, {}, made);
  else
    cache.insert_new(key, {}, made);
  return made;
}

utils::Hash128 part_key(const RealizeState& state, utils::Hash128 children,
                        const StyleChain& styles) {
  utils::Hasher h;
  h.write_hash(library::world_library_tracked(*state.engine.world).hash());
  h.write_u64(reinterpret_cast<uintptr_t>(state.engine.routines));
  h.write_bool(state.engine.traced.has_value());
  if (state.engine.traced) h.write_u64(*state.engine.traced);
  h.write_u64(static_cast<uint64_t>(state.kind));
  h.write_bool(state.payload != nullptr);
  h.write_bool(state.top_level);
  h.write_bool(state.after_paragraph);
  h.write_bool(state.had_paragraph_break);
  h.write_hash(state.locator.local);
  library::hash_style_chain(styles, h);
  h.write_hash(children);
  return h.finish();
}

// The same links, copied into `arena`, so the part does not point into the
// realization that first made it.
const StyleChain* parts_copy_chain(const StyleChain* link, RealizationArena& arena) {
  if (!link) return nullptr;
  const StyleChain* outer = parts_copy_chain(link->outer(), arena);
  Styles copy;
  for (size_t i = 0; i < link->size(); ++i) copy.push_back(link->begin()[i]);
  return arena.store_chain(StyleChain(arena.store_styles(std::move(copy)), outer));
}

bool parts_counts_hold(const library::SplitLocator& split, const RealizedPart& part) {
  for (const RealizedPart::Count& c : part.counts)
    if (split.count_of(c.key) != c.start) return false;
  return true;
}

bool parts_same_info(const library::DocumentInfo& a, const library::DocumentInfo& b) {
  return a.title == b.title && a.author == b.author && a.description == b.description &&
         a.keywords == b.keywords && a.date_kind == b.date_kind &&
         (a.date_kind != library::DocumentInfo::DateKind::Given ||
          library::datetime_equal(a.date, b.date)) &&
         a.locale == b.locale;
}

library::DocumentInfo* parts_info(const RealizeState& state) {
  return static_cast<library::DocumentInfo*>(state.payload);
}

// Whether a kept part applies here: the same counts for its keys, the same
// document info.
bool parts_reusable(const RealizeState& state, const RealizedPart& part) {
  if (part.info.has_value() != (state.payload != nullptr)) return false;
  if (part.info && !parts_same_info(*part.info, *parts_info(state))) return false;
  return parts_counts_hold(state.locator, part);
}

// Per key, the first count and one past the last, in order of first use.
std::vector<RealizedPart::Count> parts_summarize(const library::LocatorKeyLog& log) {
  std::vector<RealizedPart::Count> out;
  utils::Hash128Map<size_t> at;
  for (const auto& [key, d] : log.uses) {
    auto [slot, fresh] = at.try_emplace(key, out.size());
    if (fresh)
      out.push_back({key, d, d + 1});
    else
      out[*slot].end = std::max(out[*slot].end, d + 1);
  }
  return out;
}

// The part's pairs go to the sink as they are: they point into the part,
// which the caller's arena now holds as long as it holds its own contents.
// Their chains are the part's, so its pairs share links as they did when
// it was made.
void parts_take(RealizeState& state, const RealizedPartRef& part) {
  state.arena.keep(part);
  const Sink& pairs = part->pairs;
  // Room for exactly this part would move every pair taken before on each
  // part: the sink grows by doubling instead.
  const size_t need = state.sink.size() + pairs.size();
  if (need > state.sink.capacity()) state.sink.reserve(std::max(need, 2 * state.sink.capacity()));
  state.sink.insert(state.sink.end(), pairs.begin(), pairs.end());
  state.top_level = part->top_level;
  state.after_paragraph = part->after_paragraph;
  state.had_paragraph_break = part->had_paragraph_break;
}

// Realizes children [from, to) as one part, found or made; false when the
// part ends inside a grouping, which the caller then realizes itself (the
// part's work undone).
SourceResult<bool> realize_part(RealizeState& state, const Value& sequence, size_t from, size_t to,
                                utils::Hash128 children, const StyleChain& styles) {
  const library::EcoVec<Value>& items = sequence_items(sequence);
  const utils::Hash128 key = part_key(state, children, styles);
  const utils::Tracked<library::World>& world = *state.engine.world;
  const utils::Tracked<library::Introspector> introspector =
      library::engine_introspector(state.engine);
  const utils::TrackedMut<library::DiagnosticSink>& sink = *state.engine.sink;
  const utils::Tracked<library::NestingRoute>& route = *state.engine.route;
  RealizedPartCache& cache = part_cache();
  bool stored = false;
  if (auto kept = cache.find(key, stored, world, introspector, sink, route);
      kept && parts_reusable(state, *kept->output)) {
    world.replay(std::get<0>(kept->constraints));
    introspector.replay(std::get<1>(kept->constraints));
    sink.replay(std::get<2>(kept->constraints));
    route.replay(std::get<3>(kept->constraints));
    for (const RealizedPart::Count& c : kept->output->counts)
      state.locator.set_count(c.key, c.end);
    parts_take(state, kept->output);
    return true;
  }

  auto part = std::make_shared<RealizedPart>();
  part->source = sequence;
  utils::Tracked<library::World>::Recorder world_asked(world.recorder());
  utils::Tracked<library::Introspector>::Recorder asked(introspector.recorder());
  utils::Tracked<library::NestingRoute>::Recorder route_asked(route.recorder());
  // The part's writes go to a sink of its own and reach the caller's only
  // once the part is taken, so a part given up leaves nothing behind.
  library::DiagnosticSink own_sink;
  utils::TrackedMut<library::DiagnosticSink>::Recorder written(nullptr);
  const utils::Tracked<library::World> w = world.chained(world_asked);
  const utils::Tracked<library::Introspector> i = introspector.chained(asked);
  const utils::TrackedMut<library::DiagnosticSink> s(own_sink, &written);
  const utils::Tracked<library::NestingRoute> r = route.chained(route_asked);
  EngineContext engine{state.engine.routines, &w, &i, state.engine.traced, &s, &r};

  library::LocatorKeyLog log{&state.locator, {}};
  library::LocatorKeyLog* outer_log = library::swap_thread_locator_log(&log);
  const StyleChain* chain = parts_copy_chain(&styles, part->arena);
  // Set rules met in the part fill a copy of the document info: a part
  // that changed it is not kept, since a found part would not fill it.
  std::optional<library::DocumentInfo> info;
  if (state.payload) info = *parts_info(state);
  bool clean = false, storable = false;
  Done done = ok();
  {
    RealizeState inner{state.kind, info ? &*info : nullptr, engine, state.locator, part->arena};
    inner.rules = state.rules;
    inner.top_level = state.top_level;
    inner.after_paragraph = state.after_paragraph;
    inner.had_paragraph_break = state.had_paragraph_break;
    done = visit_children(inner, items, from, to, *chain);
    clean = done && inner.open == 0;
    // A part that filled the document info would not fill it when found.
    storable = clean && (!info || parts_same_info(*info, *parts_info(state)));
    part->pairs = std::move(inner.sink);
    part->top_level = inner.top_level;
    part->after_paragraph = inner.after_paragraph;
    part->had_paragraph_break = inner.had_paragraph_break;
  }
  library::swap_thread_locator_log(outer_log);
  std::vector<utils::TrackedMut<library::DiagnosticSink>::Write> writes = written.take_finished();
  if (!done) {
    sink.replay(writes);
    return support::err(std::move(done.error()));
  }
  part->counts = parts_summarize(log);
  if (!clean) {
    for (const RealizedPart::Count& c : part->counts)
      state.locator.set_count(c.key, c.start);
    return false;
  }
  sink.replay(writes);
  if (info) {
    if (storable) part->info = info;
    *parts_info(state) = std::move(*info);
  }
  if (storable) {
    std::tuple<utils::Tracked<library::World>::Constraint,
               utils::Tracked<library::Introspector>::Constraint,
               utils::TrackedMut<library::DiagnosticSink>::Constraint,
               utils::Tracked<library::NestingRoute>::Constraint>
        constraints(world_asked.take_finished(), asked.take_finished(), std::move(writes),
                    route_asked.take_finished());
    if (stored)
      cache.insert(key, std::move(constraints), part);
    else
      cache.insert_new(key, std::move(constraints), part);
  }
  parts_take(state, part);
  return true;
}

}  // namespace

SourceResult<bool> realize_in_parts(RealizeState& state, const Value& sequence,
                                    const StyleChain& styles) {
  const library::EcoVec<Value>& items = sequence_items(sequence);
  if (state.kind != RealizationKind::Document || items.size() < kPartsFromChildren ||
      state.open != 0 || !utils::memoization_enabled() || !state.engine.world ||
      !state.engine.sink || !state.engine.route || state.locator.outer)
    return false;
  // Parts do not nest: a part's own sequences are realized whole.
  if (library::thread_locator_log()) return false;
  std::vector<size_t> ends;
  for (size_t k = 0; k < items.size(); ++k)
    if (is<library::PagebreakElem>(items[k])) ends.push_back(k + 1);
  if (ends.size() < 2) return false;
  // What follows the last page break, up to its last paragraph break, is a
  // part too, or every edit would realize all of it again. A paragraph
  // break ends the paragraph, so only a list goes on past it (and then the
  // part is given up like any other); what follows it is realized directly.
  for (size_t k = items.size(); k > ends.back(); --k) {
    if (!is<library::ParbreakElem>(items[k - 1])) continue;
    if (k - ends.back() >= kPartsFromChildren) ends.push_back(k);
    break;
  }
  const PartsChildrenHashes children = parts_children_hashes(sequence, ends);
  // Found parts set their keys' counts one by one, and the locator's table
  // grew for them step by step in every layout. A compile lays the same
  // document out again, and an edit keeps most keys: the table is sized for
  // the keys this thread's last document held (never more than it has
  // children, so a small document after a book stays small).
  thread_local size_t t_last_keys = 0;
  state.locator.disambiguators.reserve(std::min(t_last_keys, items.size()));
  size_t from = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    LW_TRY(bool taken, realize_part(state, sequence, from, ends[k], (*children)[k], styles));
    if (!taken) break;
    from = ends[k];
  }
  // The rest, and a part that ended inside a grouping: what follows it may
  // end that grouping.
  LW_TRY_VOID(visit_children(state, items, from, items.size(), styles));
  t_last_keys = state.locator.disambiguators.size();
  return true;
}

}  // namespace orvel::realize

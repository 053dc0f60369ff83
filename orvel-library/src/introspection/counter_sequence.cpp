/*
 * Finds the value of a counter at a location, at the end of the document, or both, by replaying
 * the elements that change it in document order. A sequence holds a start entry and then one entry
 * after each matched element, so the number of matches up to a location is directly the index of
 * the state there. A read goes from the key to its update selector, then to the memoized sequence,
 * then to an entry in it. Page counters need a last step, which adds the pages passed since that
 * entry's element.
 */
#include <array>
#include <atomic>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/counter_records.h"
#include "orvel-library/introspection/engine_scratch.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::library {

namespace {

std::atomic<uint64_t> sequence_runs{0};

Selector updates_selector(const CounterKey& key) {
  std::vector<FieldFilter> filters;
  filters.push_back(FieldFilter{0, counter_key_to_value(key)});
  return Selector::elem(&element_record<CounterUpdateElem>(), std::move(filters));
}

// The sequence itself, against the tracked handles of one memoized run.
SourceResult<CounterSequence> compute_sequence(const CounterKey& key, const Selector& selector,
                                               EngineContext& engine) {
  // Counts computations, not reads: a result taken from the memo in sequence_cached does not come
  // through here. Relaxed order is enough because no other data is published through this number.
  sequence_runs.fetch_add(1, std::memory_order_relaxed);
  const bool paged = key.kind() == CounterKey::Kind::Page;
  TrackedIntrospector introspector = engine_introspector(engine);
  // A page counter begins at one, since the first page counts before any element is met; every
  // other counter begins at zero.
  CounterState state = paged ? CounterState{1} : CounterState{0};
  uint64_t last_page = 1;
  CounterSequence entries;
  // The start entry goes in before the loop, so a successful sequence is never empty: index 0 and
  // back() are valid even when nothing matches.
  entries.push_back(CounterEntry{state, last_page});
  for (const Value& element : introspector_query_tracked(introspector, selector)) {
    const ContentRef c = element.as_content();
    if (paged) {
      uint64_t page =
          introspector_page_tracked(introspector, *c.header->location).value_or(1);
      // An element that lies on an earlier page than the last change (a
      // float placed back, say) must not wrap the unsigned difference into
      // a jump to the largest number: it holds the state and moves the page.
      if (page != last_page) {
        // With last_page at 2, an element on page 5 steps the state by 3. One on page 1 steps it
        // by 0 and sets last_page to 1, so a later element on page 2 steps it by 1.
        counter_state_step(state, 1, page > last_page ? page - last_page : 0);
        last_page = page;
      }
    }
    // The page step above comes first, so an update that sets the counter on a new page is not
    // raised afterwards by that page change.
    if (std::optional<CounterUpdate> update = counted_update(c)) {
      LW_TRY_VOID(counter_update_apply(state, engine, *update, c.span));
    }
    // An entry is added even when the element gave no update. Skipping it would shift the later
    // indexes away from the match counts that the readers use.
    entries.push_back(CounterEntry{state, last_page});
  }
  return entries;
}

// Unsigned difference held at zero: 5 and 3 give 2, while 3 and 5 give 0 instead of wrapping to a
// huge step.
uint64_t difference_or_zero(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// The selector is hashed beside the key because a page key's selector depends on the location, so
// the key alone would not tell two such sequences apart.
Hash128 key_and_selector_hash(const CounterKey& key, const Selector& selector) {
  return utils::hash128([&](Hasher& h) {
    hash_counter_key(h, key);
    hash_selector_dyn(h, selector);
  });
}

// A key's update selector with the hash of the key and selector.
struct KeyedUpdates : RcObject {
  CounterKey key;
  Selector selector;
  Hash128 hash;
  KeyedUpdates(CounterKey k, Selector s) : key(std::move(k)), selector(std::move(s)) {
    // Reads the members, as the initializers have already moved from the parameters.
    hash = key_and_selector_hash(key, selector);
  }
};

// Must not be asked about two page keys, which would fall through to the selector comparison;
// UpdateSelector returns before its lookup for those.
bool same_key(const CounterKey& a, const CounterKey& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == CounterKey::Kind::Str) return a.as_str().view() == b.as_str().view();
  // Copies of one key share its selector; a kept entry holds it alive, so
  // its address cannot pass to another key.
  return &a.as_selector() == &b.as_selector();
}

// Building and hashing the update selector costs more than the read that
// needs it, and a document reads a few counters many times: each thread
// keeps those of the keys it read last. The page counter's selector depends
// on the location, so it is built every time.
class UpdateSelector {
 public:
  UpdateSelector(const CounterKey& key, const TrackedIntrospector& introspector,
                 Location location) {
    if (key.kind() == CounterKey::Kind::Page) {
      own_ = counter_update_selector(key, introspector, location);
      own_hash_ = key_and_selector_hash(key, own_);
      return;
    }
    // A kept selector does not depend on the document: counter_update_selector uses the
    // introspector and the location only for page keys, which never enter this array.
    thread_local std::array<Rc<KeyedUpdates>, 8> recent;
    thread_local size_t next = 0;
    for (const Rc<KeyedUpdates>& r : recent)
      if (r && same_key(r->key, key)) {
        kept_ = r;
        return;
      }
    // kept_ is a second reference to the entry, so the selector stays valid here even if a later
    // read overwrites the slot.
    kept_ = make_rc<KeyedUpdates>(key, counter_update_selector(key, introspector, location));
    recent[next] = kept_;
    // Slots are filled in a ring without regard to hits: the ninth different key replaces the one
    // in slot 0.
    next = (next + 1) % recent.size();
  }
  // Page keys leave kept_ null and use own_. The reference points into this object or its kept
  // entry, so it must not outlive the UpdateSelector.
  const Selector& get() const { return kept_ ? kept_->selector : own_; }
  Hash128 hash() const { return kept_ ? kept_->hash : own_hash_; }

 private:
  Rc<KeyedUpdates> kept_;
  Selector own_;
  Hash128 own_hash_{};
};

SourceResult<CounterSequence> sequence_cached(const CounterKey& key, const Selector& selector,
                                              Hash128 key_and_selector, EngineContext& engine);

}  // namespace

uint64_t counter_sequence_runs() { return sequence_runs.load(std::memory_order_relaxed); }

// Chooses the elements that can change a counter. A string key takes only its update elements, a
// selector key also takes the elements it selects, and a page key takes the updates within the
// location's detail, or all of them when there is none.
Selector counter_update_selector(const CounterKey& key, const TrackedIntrospector& introspector,
                                 Location location) {
  Selector updates = updates_selector(key);
  switch (key.kind()) {
    case CounterKey::Kind::Str:
      return updates;
    case CounterKey::Kind::Selector:
      return Selector::or_({std::move(updates), key.as_selector()});
    case CounterKey::Kind::Page:
      if (auto detail = introspector_location_detail_tracked(introspector, location))
        return Selector::within(std::move(updates), Selector::location(*detail));
      return updates;
  }
  return updates;
}

namespace {

SourceResult<CounterSequence> sequence_cached(const CounterKey& key, const Selector& selector,
                                              Hash128 key_and_selector, EngineContext& engine) {
  using Result = SourceResult<CounterSequence>;
  static utils::MemoCache<Result, TrackedIntrospector, utils::Tracked<World>,
                          utils::Tracked<NestingRoute>, utils::TrackedMut<DiagnosticSink>>
      cache("counter_sequence");
  // The key covers the inputs that are not tracked. The introspector, world, route and sink are
  // left out because they go to the memo as tracked handles.
  Hash128 cache_key = utils::hash128([&](Hasher& h) {
    h.write_hash(key_and_selector);
    // The address stands for the routines, so this key has meaning only within the running
    // process.
    h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
    h.write_presence(engine.traced.has_value());
    if (engine.traced) h.write_u64(*engine.traced);
  });
  EngineScratch scratch(engine);
  return utils::memoized(
      cache, cache_key,
      [&](const TrackedIntrospector& i, const utils::Tracked<World>& w,
          const utils::Tracked<NestingRoute>& r, const utils::TrackedMut<DiagnosticSink>& s) {
        // The computation runs on the handles passed to the lambda, not on the caller's engine, so
        // that what it reads goes through the memo's own tracking.
        EngineContext inner = scratch.inner(i, w, r, s);
        return compute_sequence(key, selector, inner);
      },
      scratch.introspector(), scratch.world(), scratch.route(), scratch.sink());
}

}  // namespace

SourceResult<CounterSequence> counter_sequence_cached(const CounterKey& key,
                                                      const Selector& selector,
                                                      EngineContext& engine) {
  return sequence_cached(key, selector, key_and_selector_hash(key, selector), engine);
}

SourceResult<CounterState> counter_state_at_unrecorded(const CounterKey& key,
                                                       EngineContext& engine, Location location) {
  TrackedIntrospector introspector = engine_introspector(engine);
  const UpdateSelector updates(key, introspector, location);
  const Selector& selector = updates.get();
  LW_TRY(CounterSequence sequence, sequence_cached(key, selector, updates.hash(), engine));
  // The count includes an element at the location itself, so an update read at its own place is
  // already applied. After two such matches i is 2, the entry behind the second match.
  uint64_t i = introspector_query_count_before_tracked(introspector, selector, location);
  support::expect(i < sequence.size(), "the count before a location indexes the sequence");
  CounterState state = sequence[i].state;
  if (key.kind() == CounterKey::Kind::Page) {
    uint64_t page = introspector_page_tracked(introspector, location).value_or(1);
    // The entry knows only the page of its last element. If that is 3 and the location is on page
    // 7, four more pages are added; a location on an earlier page adds none.
    counter_state_step(state, 1, difference_or_zero(page, sequence[i].page));
  }
  return state;
}

SourceResult<CounterState> counter_state_at(const CounterKey& key, EngineContext& engine,
                                            Location location, SpanBits span) {
  auto state = counter_state_at_unrecorded(key, engine, location);
  // The record is pushed whether or not the read succeeded: state may hold an error here and is
  // returned unopened.
  sink_push_record_tracked(engine,
                           RecordRef(make_rc<CounterAtIntrospection>(key, location, span)));
  return state;
}

SourceResult<CounterState> counter_final_state(const CounterKey& key, EngineContext& engine,
                                               Location location) {
  TrackedIntrospector introspector = engine_introspector(engine);
  const UpdateSelector updates(key, introspector, location);
  const Selector& selector = updates.get();
  LW_TRY(CounterSequence sequence, sequence_cached(key, selector, updates.hash(), engine));
  CounterState state = sequence.back().state;
  if (key.kind() == CounterKey::Kind::Page) {
    uint64_t pages = introspector_pages_tracked(introspector);
    // A document that reports no pages is taken as having one, in line with the start value of a
    // page counter.
    counter_state_step(state, 1, difference_or_zero(pages == 0 ? 1 : pages, sequence.back().page));
  }
  return state;
}

// Takes both values from one sequence and keeps only the first level of each: {2, 3} here and {5}
// at the end give {2, 5}. An empty state counts as 1.
SourceResult<CounterState> counter_both_state(const CounterKey& key, EngineContext& engine,
                                              Location location) {
  TrackedIntrospector introspector = engine_introspector(engine);
  const UpdateSelector updates(key, introspector, location);
  const Selector& selector = updates.get();
  LW_TRY(CounterSequence sequence, sequence_cached(key, selector, updates.hash(), engine));
  uint64_t i = introspector_query_count_before_tracked(introspector, selector, location);
  support::expect(i < sequence.size(), "the count before a location indexes the sequence");
  CounterState here = sequence[i].state;
  CounterState end = sequence.back().state;
  if (key.kind() == CounterKey::Kind::Page) {
    uint64_t page = introspector_page_tracked(introspector, location).value_or(1);
    uint64_t pages = introspector_pages_tracked(introspector);
    counter_state_step(here, 1, difference_or_zero(page, sequence[i].page));
    counter_state_step(end, 1, difference_or_zero(pages == 0 ? 1 : pages, sequence.back().page));
  }
  return CounterState{here.empty() ? 1 : here[0], end.empty() ? 1 : end[0]};
}


SourceResult<Value> call_with_numbers(const Value& func, EngineContext& engine,
                                      CallContext& context, const std::vector<uint64_t>& numbers) {
  Args args(func.span(), {});
  for (uint64_t n : numbers) args.push_positional(counter_number_value(n), func.span());
  return call_func(func, engine, context, std::move(args));
}

// On an error the state keeps its old value: the level is checked before the step, and a
// function's result replaces the state only after its cast succeeded.
SourceResult<void> counter_update_apply(CounterState& state, EngineContext& engine,
                                        const CounterUpdate& update, SpanBits span) {
  switch (update.kind) {
    case CounterUpdate::Kind::Set:
      state = update.set;
      return {};
    case CounterUpdate::Kind::Step:
      // Stepping pads with zeros up to the level, so a level from the
      // document must not be allowed to allocate without bound.
      if (update.level > kMaxCounterLevel)
        return support::err(error_at(span, Str("counter level is too large")));
      counter_state_step(state, update.level, 1);
      return {};
    case CounterUpdate::Kind::Func: {
      CallContext empty;
      LW_TRY(Value result, call_with_numbers(update.func, engine, empty, state.to_vector()));
      auto cast = cast_value_to_counter_state(result);
      if (!cast) return support::err(hinted_error_at(update.func.span(), std::move(cast).error()));
      state = std::move(*cast);
      return {};
    }
  }
  return {};
}

}  // namespace orvel::library

#include "orvel-library/layout/locator.h"

#include "orvel-library/layout/locator_child.h"
#include "orvel-library/layout/locator_log.h"

#include <thread>

namespace orvel::library {

namespace {

thread_local LocatorKeyLog* locator_thread_log = nullptr;

Hash128 hash_pair(Hash128 a, Hash128 b) {
  Hasher h;
  h.write_hash(a);
  h.write_hash(b);
  return h.finish();
}

}  // namespace

const LinkValue& LocatorLink::resolve_first() const {
  uint8_t expected = kUnresolved;
  if (!state_.compare_exchange_strong(expected, kResolving, std::memory_order_acquire)) {
    // Another thread is resolving: its work is one hash per link up the
    // chain, so waiting by yielding costs less than sleeping on a futex.
    while (state_.load(std::memory_order_acquire) != kResolved) std::this_thread::yield();
    return resolved_;
  }
  if (measurement_) {
    resolved_ = *measurement_;
  } else if (!outer_.outer) {
    resolved_ = LinkValue{false, outer_.local, kDetachedSpan};
  } else {
    const LinkValue& up = outer_.outer->resolve();
    // Inside a measurement every link keeps the measurement's value.
    resolved_ = up.measured ? up : LinkValue{false, hash_pair(outer_.local, up.hash), kDetachedSpan};
  }
  state_.store(kResolved, std::memory_order_release);
  return resolved_;
}

uint64_t SplitLocator::count_of(Hash128 key) const {
  if (first_count != 0 && first_key == key) return first_count;
  const uint64_t* d = disambiguators.find(key);
  return d ? *d : 0;
}

void SplitLocator::set_count(Hash128 key, uint64_t count) {
  if (first_count != 0 && first_key == key)
    first_count = count;
  else
    *disambiguators.try_emplace(key, 0).first = count;
}

LocatorChild locator_next_child(SplitLocator& split, Hash128 key) {
  uint64_t d = 0;
  if (split.first_count != 0 && split.first_key == key) {
    d = split.first_count++;
  } else if (split.first_count == 0 && split.disambiguators.empty()) {
    split.first_key = key;
    split.first_count = 1;
  } else {
    // Once the table holds keys, a first slot set back to 0 (a realized
    // part's counts undone) stays free, so that no key has two counts.
    d = (*split.disambiguators.try_emplace(key, 0).first)++;
  }
  if (LocatorKeyLog* log = locator_thread_log; log && log->split == &split)
    log->uses.emplace_back(key, d);
  return LocatorChild{key, d, split.local, split.outer};
}

namespace {

Hash128 hash_child(const LocatorChild& child) {
  Hasher h;
  h.write_hash(child.key);
  h.write_u64(child.count);
  h.write_hash(child.parent);
  return h.finish();
}

}  // namespace

Locator locator_of_child(const LocatorChild& child) {
  // Every flow, column, region and paragraph takes its own locator as the
  // first child of a fresh split over a link, with the key of nothing: in
  // every layout the same hash, made once.
  static const Hash128 kNothing = Hasher().finish();
  static const Hash128 kFirstOfNothing = hash_child(LocatorChild{kNothing, 0, Hash128{}, nullptr});
  if (child.count == 0 && child.parent.is_zero() && child.key == kNothing)
    return Locator{kFirstOfNothing, child.outer};
  return Locator{hash_child(child), child.outer};
}

Locator locator_next_key(SplitLocator& split, Hash128 key) {
  return locator_of_child(locator_next_child(split, key));
}

LocatorKeyLog* swap_thread_locator_log(LocatorKeyLog* log) {
  LocatorKeyLog* before = locator_thread_log;
  locator_thread_log = log;
  return before;
}

LocatorKeyLog* thread_locator_log() { return locator_thread_log; }

Location locator_next_location(SplitLocator& split, LocatorEngine* engine, Hash128 key,
                               SpanBits span) {
  Locator child = locator_next_key(split, key);
  if (!child.outer) return Location{child.local};
  const LinkValue& link = child.outer->resolve();
  if (!link.measured) return Location{hash_pair(child.local, link.hash)};
  if (!engine) return Location{link.hash};
  std::optional<Location> known = engine->locator(key, link.hash);
  engine->push_measure(MeasureIntrospection{key, link.hash, link.measure_span, span});
  return known.value_or(Location{link.hash});
}

}  // namespace orvel::library

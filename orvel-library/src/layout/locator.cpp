#include "orvel-library/layout/locator.h"

#include <thread>

namespace orvel::library {

namespace {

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

Locator locator_next_key(SplitLocator& split, Hash128 key) {
  uint64_t d = 0;
  if (split.first_count == 0) {
    split.first_key = key;
    split.first_count = 1;
  } else if (split.first_key == key) {
    d = split.first_count++;
  } else {
    d = (*split.disambiguators.try_emplace(key, 0).first)++;
  }
  Hasher h;
  h.write_hash(key);
  h.write_u64(d);
  h.write_hash(split.local);
  return Locator{h.finish(), split.outer};
}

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

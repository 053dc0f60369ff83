// Locators: the derivation of the stable Location of every located element
// from where it sits (its parent's path, its own key and how many siblings
// with that key came before it).
//
// Contract: every step is a pure function of 128-bit keys, counts and the
// chain of links, so laying out the same structure gives the same
// locations in every iteration. A SplitLocator is used by one thread at a
// time; a LocatorLink may be reached from several threads and resolves its
// value once. A link must outlive the locators that point to it. Hashes are
// SipHash-1-3 with 128-bit output over little-endian bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/introspection/measure_record.h"
#include "orvel-utils/hash128_map.h"

namespace orvel::library {

class LocatorLink;

struct Locator {
  Hash128 local;
  const LocatorLink* outer = nullptr;
};

// What a link resolves to: a hash, or, inside a measurement, the
// measurement's span and base number.
struct LinkValue {
  bool measured = false;
  Hash128 hash;  // the hashed value, or the base number when measured
  SpanBits measure_span = kDetachedSpan;
};

class LocatorLink {
 public:
  // An ordinary link to the enclosing locator.
  explicit LocatorLink(Locator outer) : outer_(outer) {}
  // A link that starts a measurement.
  static LocatorLink measure(SpanBits span, Hash128 base) { return LocatorLink(span, base); }
  LocatorLink(const LocatorLink& o) : outer_(o.outer_), measurement_(o.measurement_) {}

  // Resolved on first use, once, safely under concurrency. After the
  // first resolve a call is one acquire load.
  const LinkValue& resolve() const {
    if (state_.load(std::memory_order_acquire) == kResolved) return resolved_;
    return resolve_first();
  }

 private:
  LocatorLink(SpanBits span, Hash128 base)
      : measurement_(LinkValue{true, base, span}) {}
  const LinkValue& resolve_first() const;

  enum : uint8_t { kUnresolved, kResolving, kResolved };
  Locator outer_;
  std::optional<LinkValue> measurement_;
  // Written once by the thread that moves the state out of kUnresolved;
  // kResolved published with release, so readers see `resolved_` whole.
  mutable std::atomic<uint8_t> state_{kUnresolved};
  mutable LinkValue resolved_;
};

// What measurement asks of the running engine: the introspector's location
// for a key under a base number (recorded by the tracking wrapper), and the
// engine's list of convergence records.
class LocatorEngine {
 public:
  virtual std::optional<Location> locator(Hash128 key, Hash128 base) const = 0;
  virtual void push_measure(const MeasureIntrospection& record) = 0;

 protected:
  ~LocatorEngine() = default;
};

class SplitLocator {
 public:
  SplitLocator() = default;
  explicit SplitLocator(Locator from) : local(from.local), outer(from.outer) {}

  Hash128 local;
  const LocatorLink* outer = nullptr;
  // The first key's count sits here, beside the table: most splits (a
  // flow's, a paragraph's, a region's) derive their children with one key,
  // and then allocate no table at all. A count of 0 means no key yet.
  Hash128 first_key;
  uint64_t first_count = 0;
  // Children derived so far with each further key; the keys are hashes
  // already, so an open-addressed table keeps them without a node per key.
  utils::Hash128Map<uint64_t> disambiguators;

  // Children derived so far with `key`, wherever its count sits; setting it
  // puts back or moves on a count (a realized part's, undone or reused).
  uint64_t count_of(Hash128 key) const;
  void set_count(Hash128 key, uint64_t count);
};

// The next child's locator for `key`: the count of earlier children with
// that key disambiguates.
Locator locator_next_key(SplitLocator& split, Hash128 key);
// The next child's location for `key`. A measured context asks `engine`
// (when given) and records the question; `span` is the element's.
Location locator_next_location(SplitLocator& split, LocatorEngine* engine, Hash128 key,
                               SpanBits span);

}  // namespace orvel::library

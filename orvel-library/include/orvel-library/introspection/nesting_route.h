// The nesting route: the chain of nested evaluation, realization and layout
// steps, with the depth limits its callers check and the files on it.
//
// Contract: a level is made on the stack as the engine nests and dropped as
// it returns; the total depth of a route is the sum of the steps of all its
// levels. Questions to outer levels go through their tracked handles, so a
// memoized call is reused only where the same checks answer the same. The
// upper cache is the one shared mutable datum: read with relaxed loads and
// only ever lowered, by a compare-and-swap, so levels may be asked from
// several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

#include "orvel-utils/memo.h"

namespace orvel::library {

inline constexpr uint64_t kMaxCallDepth = 80;
inline constexpr uint64_t kMaxLayoutDepth = 72;
inline constexpr uint64_t kMaxShowRuleDepth = 64;

struct NestingRoute {
  static constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

  NestingRoute() = default;
  NestingRoute(const utils::Tracked<NestingRoute>* outer_level, std::optional<uint16_t> file_id,
               uint64_t step_count)
      : outer(outer_level), file(file_id), steps(step_count) {}
  NestingRoute(const NestingRoute&) = delete;
  NestingRoute& operator=(const NestingRoute&) = delete;

  const utils::Tracked<NestingRoute>* outer = nullptr;
  std::optional<uint16_t> file;
  uint64_t steps = 0;
  // A depth this level is known to be within (its own steps not counted).
  mutable std::atomic<uint64_t> upper{kUnbounded};
};

// Whether the route's total depth is at most `depth`.
bool nesting_route_within(const NestingRoute& route, uint64_t depth);
// Whether the file is evaluated at this level or an outer one.
bool nesting_route_contains(const NestingRoute& route, uint16_t file);

// The tracked forms a memoized caller asks.
bool nesting_route_within_tracked(const utils::Tracked<NestingRoute>& route, uint64_t depth);
bool nesting_route_contains_tracked(const utils::Tracked<NestingRoute>& route, uint16_t file);

// The outer level of a new level for a memoized call: the current level,
// unless it has an outer level but neither a file nor steps of its own,
// whose outer level then stands for it. The new level has no file, no
// steps and an unbounded cache.
const utils::Tracked<NestingRoute>* route_outer_for_memoized(
    const utils::Tracked<NestingRoute>& current);

// The hash a route question's answer is recorded with: only two values, so
// both are worked out once.
utils::Hash128 nesting_answer_hash(bool yes);

struct NestingRouteCall {
  enum class Kind : uint8_t { Within = 0, Contains = 1 };
  Kind kind = Kind::Within;
  uint64_t value = 0;  // the depth, or the file id
};

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::NestingRoute> {
  using Call = orvel::library::NestingRouteCall;
  static void hash_call(Hasher& h, const Call& c) {
    h.write_u8(static_cast<std::uint8_t>(c.kind));
    h.write_u64(c.value);
  }
  static Hash128 answer(const orvel::library::NestingRoute& r, const Call& c) {
    bool yes = c.kind == Call::Kind::Within
                   ? orvel::library::nesting_route_within(r, c.value)
                   : orvel::library::nesting_route_contains(r, static_cast<std::uint16_t>(c.value));
    return orvel::library::nesting_answer_hash(yes);
  }
};

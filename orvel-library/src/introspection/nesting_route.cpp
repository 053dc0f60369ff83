#include "orvel-library/introspection/nesting_route.h"

namespace orvel::library {

namespace {

utils::Hash128 hash_bool(bool b) {
  utils::Hasher h;
  h.write_bool(b);
  return h.finish();
}

}  // namespace

bool nesting_route_within(const NestingRoute& route, uint64_t depth) {
  uint64_t u = route.upper.load(std::memory_order_relaxed);
  uint64_t total = u > NestingRoute::kUnbounded - route.steps ? NestingRoute::kUnbounded
                                                              : u + route.steps;
  if (total <= depth) return true;
  if (!route.outer) return true;
  if (depth < route.steps) return false;
  bool r = nesting_route_within_tracked(*route.outer, depth - route.steps);
  // Only ever lowered: a lost race leaves a cache that is still true.
  if (r && depth < u)
    route.upper.compare_exchange_strong(u, depth, std::memory_order_relaxed);
  return r;
}

bool nesting_route_contains(const NestingRoute& route, uint16_t file) {
  if (route.file && *route.file == file) return true;
  if (route.outer) return nesting_route_contains_tracked(*route.outer, file);
  return false;
}

bool nesting_route_within_tracked(const utils::Tracked<NestingRoute>& route, uint64_t depth) {
  bool r = nesting_route_within(route.get(), depth);
  if (route.recorder())
    route.record(NestingRouteCall{NestingRouteCall::Kind::Within, depth}, hash_bool(r));
  return r;
}

bool nesting_route_contains_tracked(const utils::Tracked<NestingRoute>& route, uint16_t file) {
  bool r = nesting_route_contains(route.get(), file);
  if (route.recorder())
    route.record(NestingRouteCall{NestingRouteCall::Kind::Contains, file}, hash_bool(r));
  return r;
}

const utils::Tracked<NestingRoute>* route_outer_for_memoized(
    const utils::Tracked<NestingRoute>& current) {
  const NestingRoute& level = current.get();
  if (level.outer && !level.file && level.steps == 0) return level.outer;
  return &current;
}

}  // namespace orvel::library

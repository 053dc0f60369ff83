#include "orvel-library/introspection/nesting_route.h"

#include <vector>

namespace orvel::library {

utils::Hash128 nesting_answer_hash(bool yes) {
  auto hash = [](bool b) { return utils::hash128([b](utils::Hasher& h) { h.write_bool(b); }); };
  static const utils::Hash128 kNo = hash(false), kYes = hash(true);
  return yes ? kYes : kNo;
}

bool nesting_route_within(const NestingRoute& route, uint64_t depth) {
  uint64_t u = route.upper.load(std::memory_order_relaxed);
  uint64_t total = u > NestingRoute::kUnbounded - route.steps ? NestingRoute::kUnbounded
                                                              : u + route.steps;
  if (total <= depth) return true;
  if (!route.outer) return true;
  if (depth < route.steps) return false;
  uint64_t outer_depth = depth - route.steps;
  bool r = nesting_route_within_tracked(*route.outer, outer_depth);
  // What the outer levels were found within, so the same question asked
  // again is answered here. Only ever lowered: a lost race leaves a cache
  // that is still true.
  if (r && outer_depth < u)
    route.upper.compare_exchange_strong(u, outer_depth, std::memory_order_relaxed);
  return r;
}

bool nesting_route_contains(const NestingRoute& route, uint16_t file) {
  // Walked in a loop, not by asking each outer level in turn: a chain of
  // thousands of imported files is as many levels. Every outer level asked
  // records the one answer, as the asking level by level would.
  std::vector<const utils::Tracked<NestingRoute>*> asked;
  const NestingRoute* level = &route;
  bool found = false;
  while (true) {
    if (level->file && *level->file == file) {
      found = true;
      break;
    }
    if (!level->outer) break;
    asked.push_back(level->outer);
    level = &level->outer->get();
  }
  for (auto it = asked.rbegin(); it != asked.rend(); ++it)
    if ((*it)->recorder())
      (*it)->record(NestingRouteCall{NestingRouteCall::Kind::Contains, file}, nesting_answer_hash(found));
  return found;
}

bool nesting_route_within_tracked(const utils::Tracked<NestingRoute>& route, uint64_t depth) {
  bool r = nesting_route_within(route.get(), depth);
  if (utils::Tracked<NestingRoute>::Recorder* recorder = route.recorder()) {
    // Every region layout asks its outer level the same depth: the hash of
    // the question last asked on this thread is kept for the next asking.
    struct Asked {
      uint64_t depth = 0;
      utils::Hash128 call_hash;
    };
    thread_local Asked last;
    const NestingRouteCall call{NestingRouteCall::Kind::Within, depth};
    if (last.depth != depth || last.call_hash.is_zero())
      last = Asked{depth, utils::Tracked<NestingRoute>::call_hash(call)};
    const utils::Tracked<NestingRoute>::Query query{call, last.call_hash, nesting_answer_hash(r)};
    recorder->add(query, &query.call_hash);
  }
  return r;
}

bool nesting_route_contains_tracked(const utils::Tracked<NestingRoute>& route, uint16_t file) {
  bool r = nesting_route_contains(route.get(), file);
  if (route.recorder())
    route.record(NestingRouteCall{NestingRouteCall::Kind::Contains, file}, nesting_answer_hash(r));
  return r;
}

const utils::Tracked<NestingRoute>* route_outer_for_memoized(
    const utils::Tracked<NestingRoute>& current) {
  const NestingRoute& level = current.get();
  if (level.outer && !level.file && level.steps == 0) return level.outer;
  return &current;
}

}  // namespace orvel::library

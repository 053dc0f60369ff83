// The storage of one math resolution.
//
// Contract: everything the item tree borrows lives here: the style lists
// and chain links that resolution puts in front of the caller's chain
// (cramped, smaller sizes, text edges), the content it synthesizes (prime
// marks, root signs, slashes), and the (content, chain) pairs of every
// realization it runs. Each store returns a reference that stays valid
// until the arena is dropped; nothing is freed earlier and nothing moves.
// One arena serves one equation on one thread; it must outlive the tree.
#pragma once

#include <deque>
#include <memory_resource>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/realization.h"

namespace orvel::library::math {

class MathArena {
 public:
  MathArena() = default;
  MathArena(const MathArena&) = delete;
  MathArena& operator=(const MathArena&) = delete;

  const Value& store(Value content) { return realization_.store(std::move(content)); }
  const Styles& store_styles(Styles styles) { return realization_.store_styles(std::move(styles)); }
  const StyleChain* store_chain(const StyleChain& chain) { return realization_.store_chain(chain); }
  // A chain link with `inner` in front of `outer`, both kept here.
  const StyleChain& extend(const StyleChain& outer, Styles inner) {
    const Styles& list = store_styles(std::move(inner));
    return *store_chain(store_chain(outer)->chain(list));
  }
  // Realizations run in math mode hand this to the engine's routine, with
  // their input kept here too: realized pairs may point into it.
  RealizationArena& realization() { return realization_; }
  const ContentValue& store_input(const Value& content) {
    return inputs_.emplace_back(ContentValue{content});
  }

 private:
  RealizationArena realization_;
  // Kept in the realization's bump region: a deque's map and first block
  // were two allocations (and two frees) per equation.
  std::pmr::deque<ContentValue> inputs_{realization_.bump()};
};

}  // namespace orvel::library::math

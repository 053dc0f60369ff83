// Scripts items and the attachments that nested attach elements hand down.
//
// Contract: when an attach element is the base of another, the outer
// element's attachments travel inward on six chains, one per position (top,
// bottom, top-left, bottom-left, top-right, bottom-right). A chain is a run
// of nodes that live on the stack of the nested resolver calls; the first
// node belongs to the nearest enclosing element, and the last node (no
// `next`) only marks the end: its value is never read or written. Taking
// shifts every value one node towards the front; giving back is its
// inverse, so a value taken earlier always finds room again.
#pragma once

#include <array>
#include <optional>

#include "orvel-library/foundations/value.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::library::math {

struct HandedDown {
  std::optional<Value> value;
  HandedDown* next = nullptr;
};

// The positions in chain order.
enum class AttachPos : uint8_t { T = 0, B = 1, TL = 2, BL = 3, TR = 4, BR = 5 };

// The first node's value, the later values moving one node forward; none
// from the end node.
std::optional<Value> take_handed_down(HandedDown& first);
// Puts `value` back in front, the held values moving one node back. Giving
// back more than was taken is an internal error.
void give_back_handed_down(HandedDown& first, std::optional<Value> value);

// A `Scripts` component: its class from the base (space for a spacing or
// space, special for a tag), detached span, the chain's header.
MathIrItem build_scripts(MathIrItem&& base, std::array<std::optional<MathIrItem>, 6>&& attachments,
                         const StyleChain& styles);

}  // namespace orvel::library::math

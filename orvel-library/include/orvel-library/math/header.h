// The header every math component starts with, read from a style chain.
//
// Contract: a fresh header has no spacing, its flags clear and limits
// never; its size and cramped setting come from the chain's math
// properties (text and false when unset), its class and span from the
// caller. Reading allocates nothing.
#pragma once

#include <optional>

#include "orvel-library/math/properties.h"

namespace orvel::library::math {

// Where attachments go: beside the base, above and below in display size
// only, or above and below always.
enum class Limits : uint8_t { Never = 0, Display = 1, Always = 2 };

// The header every math component starts with.
struct MathHeader {
  std::optional<double> lspace, rspace;  // em; none until spacing decides
  SpanBits span = kDetachedSpan;
  bool cramped = false;
  bool ignorant = false;
  bool spaced = false;
  bool suppress_lspace = false;
  Limits limits = Limits::Never;
  MathSize size = MathSize::Text;
  std::optional<MathClass> cls;
};

// No spacing, flags clear, limits never, the chain's size (text when unset)
// and cramped setting, the class and span given.
MathHeader math_style_of_chain(const StyleChain& chain, std::optional<MathClass> cls,
                               SpanBits span);

}  // namespace orvel::library::math

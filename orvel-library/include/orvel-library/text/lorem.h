// Blind text: `lorem(n)` gives n words of Latin-like placeholder text, the
// same text for the same count. The words come from a second-order word
// chain learned once from a classical Latin passage built into the program
// and walked with a fixed-seed generator, so no call depends on another.
#pragma once

#include <cstdint>
#include <string>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// The largest count `lorem` accepts: a larger one would only allocate
// without bound.
inline constexpr uint64_t kMaxBlindTextWords = 1000000;

// n words beginning "Lorem ipsum", ending with a sentence mark.
std::string generate_blind_text(uint64_t words);

const FunctionRecord& lorem_function();

}  // namespace orvel::library

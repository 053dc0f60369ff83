// The hyphenation languages: their pattern blobs and minima.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvel::layout::hyph {

struct Dictionary {
  std::span<const unsigned char> blob;  // see tools/hyph-compile
  uint8_t left_min;
  uint8_t right_min;
};

// The dictionary of a language index, with `latin` choosing the Latin-script
// patterns where a language has two scripts.
const Dictionary& dictionary_for(uint8_t lang, bool latin);

}  // namespace orvel::layout::hyph

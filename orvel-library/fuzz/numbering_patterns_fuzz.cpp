// Numbering patterns: any bytes either fail with the one parse message or
// parse into a pattern that prints back to text parsing to an equal
// pattern; applying it to numbers taken from the input never crashes and
// writes a bounded text (the numeral systems refuse long written forms).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "orvel-library/model/numbering_pattern.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes give up to four numbers, the rest is the pattern.
  size_t count = size > 0 ? data[0] % 5 : 0;
  std::vector<uint64_t> numbers;
  size_t at = 1;
  for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8) {
    uint64_t n = 0;
    std::memcpy(&n, data + at, 8);
    numbers.push_back(n);
  }
  at = std::min(at, size);
  std::string_view text(reinterpret_cast<const char*>(data) + at, size - at);

  auto parsed = parse_numbering_pattern(text);
  if (!parsed) {
    if (parsed.error().view() != kInvalidNumberingPattern) std::abort();
    return 0;
  }
  Str printed = numbering_pattern_to_str(*parsed);
  auto again = parse_numbering_pattern(printed.view());
  if (!again || !numbering_equal(Numbering::pattern(*parsed), Numbering::pattern(*again)))
    std::abort();
  if (printed.size() > text.size()) std::abort();

  for (bool trimmed : {false, true}) {
    parsed->trimmed = trimmed;
    auto out = numbering_pattern_apply(*parsed, numbers, nullptr, 0);
    if (!out) continue;
    // Each number writes at most 1,000 symbols of at most 16 bytes (a
    // barred pair), separated by at most the pattern's text.
    size_t bound = text.size() * (numbers.size() + 1) + numbers.size() * 16000;
    if (out->size() > bound) std::abort();
  }
  return 0;
}

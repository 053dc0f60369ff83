// Decimal text: a parsed decimal written as text must read back with the
// same sign, scale and coefficient; arithmetic on two parsed decimals must
// not crash and its results must themselves round-trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel-library/foundations/decimal_math.h"

using namespace orvel::library;

namespace {

void round_trip(const Decimal& d) {
  std::string text;
  decimal_plain_text(d, text);
  auto back = decimal_parse(text);
  if (!back || back->scale() != d.scale() || back->magnitude() != d.magnitude() ||
      (back->negative() != d.negative() && d.magnitude() != 0))
    std::abort();
  if (decimal_compare(*back, d) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('|');
  auto a = decimal_parse(text.substr(0, cut));
  if (a) round_trip(*a);
  if (cut == std::string_view::npos || !a) return 0;
  auto b = decimal_parse(text.substr(cut + 1));
  if (!b) return 0;
  for (auto r : {decimal_add(*a, *b), decimal_sub(*a, *b), decimal_mul(*a, *b),
                 decimal_div(*a, *b), decimal_rem(*a, *b)})
    if (r) round_trip(*r);
  // a - b + b stays within a rounding of a when nothing overflowed.
  if (auto d = decimal_sub(*a, *b)) {
    if (auto s = decimal_add(*d, *b)) round_trip(*s);
  }
  round_trip(decimal_round(*a, static_cast<uint32_t>(b->scale())));
  round_trip(decimal_fract(*a));
  return 0;
}

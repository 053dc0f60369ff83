// Colours: any text through the hex parser (a parsed colour's hex text must
// parse back to the same colour), and any bit pattern as a process colour
// through every converter, lightening and the hex writer: no undefined
// behaviour (float-to-integer casts included) and no NaN component out.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "orvel-library/visualize/color.h"

using namespace orvel::library;

namespace {

void check(const ProcessColor& c) {
  for (float x : c.c)
    if (std::isnan(x)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto parsed = parse_hex_color(text)) {
    auto again = parse_hex_color(color_to_hex(*parsed));
    if (!again || std::memcmp(again->c, parsed->c, sizeof parsed->c) != 0) std::abort();
  }
  if (size < 1 + 16 + 8) return 0;
  ProcessColor c{static_cast<ColorSpace>(data[0] % 8), {}};
  std::memcpy(c.c, data + 1, sizeof c.c);
  double factor;
  std::memcpy(&factor, data + 17, sizeof factor);
  for (int s = 0; s < kProcessSpaces; ++s) check(process_color_to_space(c, static_cast<ProcessSpace>(s)));
  check(color_lighten_by(c, factor));
  check(cmyk_to_srgb(c));
  if (color_to_hex(c).size() < 7) std::abort();
  return 0;
}

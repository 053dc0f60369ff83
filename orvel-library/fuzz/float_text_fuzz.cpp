// Float literals: every text the grammar accepts must convert exactly as the
// C library's strtod (in the C locale) converts it, and format_float's text
// of any finite float must read back as that float.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "orvel-library/foundations/float_text.h"
#include "orvel-library/foundations/number_format.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = parse_float_text(text)) {
    if (text.find("\xE2\x88\x92") == std::string_view::npos) {
      std::string copy(text);
      double c = std::strtod(copy.c_str(), nullptr);
      if (std::isnan(c) != std::isnan(*v)) std::abort();
      if (!std::isnan(c) && std::memcmp(&c, &*v, sizeof c) != 0) std::abort();
    }
  }
  if (size >= 8) {
    double x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      std::string t(format_float(x).view());
      if (x < 0) t.replace(0, 3, "-");
      auto back = parse_float_text(t);
      if (!back || std::memcmp(&*back, &x, sizeof x) != 0) std::abort();
    }
  }
  return 0;
}

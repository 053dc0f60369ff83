// Integer text in every base: a parsed value written back in that base must
// read again as the same value, and decimal results must agree with strtoll
// on the texts both accept.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel-library/foundations/int_text.h"
#include "orvel-library/foundations/number_format.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  uint32_t base = 2 + data[0] % 35;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto r = parse_int_text(text, base);
  if (!r) return 0;
  Str back = format_int_with_base(*r, base);
  auto again = parse_int_text(back.view(), base);
  if (!again || *again != *r) std::abort();
  if (base == 10 && text.find('\0') == std::string_view::npos &&
      text.find("\xE2\x88\x92") == std::string_view::npos && text.find("-+") != 0) {
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    long long c = std::strtoll(copy.c_str(), &end, 10);
    if (errno == 0 && *end == '\0' && c != *r) std::abort();
  }
  return 0;
}

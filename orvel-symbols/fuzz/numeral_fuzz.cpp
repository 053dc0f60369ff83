// Numeral writing for any system and number: an accepted number is written
// as non-empty text of bounded length; a refused one is refused for a reason
// its system has.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvel-symbols/numeral_system.h"

using namespace orvel::symbols;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto systems = numeral_systems();
  const NumeralSystem& system = systems[data[0] % systems.size()];
  std::uint64_t n = 0;
  std::memcpy(&n, data + 1, size - 1 < sizeof n ? size - 1 : sizeof n);
  auto r = represent(system, n);
  if (!r) {
    if (r.error() == NumeralError::CannotRepresentZero && n != 0) std::abort();
    return 0;
  }
  std::string out;
  write_numeral(*r, out);
  // The longest symbol is a few code points of at most four bytes each.
  if (out.empty() || out.size() > 16 * kMaxNumeralSymbols) std::abort();
  return 0;
}

// The sort of sorted driven by arbitrary is-less answers: the first two
// bytes give the length, every later bit one answer (then false once the
// input runs out). Whatever the answers, the sort ends within its bound of
// tests and leaves a permutation of its input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvel-library/foundations/sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t n = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 5000;
  const std::uint8_t* bits = data + 2;
  const std::size_t bit_count = (size - 2) * 8;
  std::size_t asked = 0;
  std::vector<std::size_t> items(n);
  for (std::size_t i = 0; i < n; ++i) items[i] = i;
  orvel::library::stable_sort_by(std::span(items), [&](std::size_t a, std::size_t b) {
    if (a >= n || b >= n) std::abort();  // a moved-from or foreign element
    std::size_t k = asked++;
    return k < bit_count && ((bits[k / 8] >> (k % 8)) & 1) != 0;
  });
  // Insertion asks at most run * run / 2 per run, each merge level n.
  std::size_t levels = 0;
  for (std::size_t w = orvel::library::kSortRunLength; w < n; w *= 2) ++levels;
  if (asked > n * orvel::library::kSortRunLength + n * levels + 1) std::abort();
  std::vector<bool> seen(n, false);
  for (std::size_t x : items) {
    if (x >= n || seen[x]) std::abort();
    seen[x] = true;
  }
  return 0;
}

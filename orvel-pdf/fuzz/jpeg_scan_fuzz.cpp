// Arbitrary bytes through the JPEG marker scan the writer relies on to
// pass a JPEG through: an error text, or sizes and a component count the
// writer accepts; never a read outside the bytes (ASan).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "orvel-pdf/image_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto facts = orvel::pdf::scan_jpeg(std::span<const std::uint8_t>(data, size));
  if (!facts) return 0;
  bool sane = facts->width > 0 && facts->height > 0 && facts->precision == 8 &&
              (facts->components == 1 || facts->components == 3 || facts->components == 4);
  if (!sane) std::abort();
  return 0;
}

// Bytes as a CSL style: reading must refuse or accept without crashing,
// whatever the nesting or the macro calls.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-csl/style.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto style = lw::csl::parse_style({reinterpret_cast<const char*>(data), size});
  (void)style.ok();
  return 0;
}

// Bytes read as BibLaTeX: no crash, and every error's range lies inside
// the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-csl/biblatex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto library = lw::csl::read_biblatex(text);
  if (library) {
    for (const auto& entry : library->entries) (void)entry->to_item();
    return 0;
  }
  for (const lw::csl::BibError& e : library.error())
    if (e.start > e.end || e.end > size) __builtin_trap();
  return 0;
}

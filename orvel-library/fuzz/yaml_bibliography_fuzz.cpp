// Bytes read as a YAML bibliography: no crash, and a failure's position
// lies inside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "orvel-library/bib/bibliography_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto library = orvel::library::read_yaml_bibliography(std::span<const std::uint8_t>(data, size));
  if (library) {
    for (const auto& entry : library->entries) (void)entry->to_item();
    return 0;
  }
  const orvel::library::LoadErrorPosition& pos = library.error().pos;
  bool ranged = pos.kind == orvel::library::LoadErrorPosition::Kind::Range ||
                pos.kind == orvel::library::LoadErrorPosition::Kind::RangeAndLineColumn;
  if (ranged && (pos.start > pos.end || pos.end > size)) __builtin_trap();
  return 0;
}

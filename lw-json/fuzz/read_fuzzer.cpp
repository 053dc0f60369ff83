// Reads arbitrary bytes; the checking reader must agree with the building
// one, and whatever is taken must write out and read back to the same value
// in both forms.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = lw::json::parse(text);
  if (lw::json::is_valid(text) != value.ok()) __builtin_trap();
  if (!value.ok()) {
    (void)value.error().text();
    return 0;
  }
  for (const auto& written : {lw::json::write_compact(*value), lw::json::write_pretty(*value)}) {
    auto again = lw::json::parse(written);
    if (!again.ok() || *again != *value) __builtin_trap();
  }
  auto ordered = lw::json::parse_ordered(text);
  if (!ordered.ok()) __builtin_trap();
  auto again = lw::json::parse_ordered(lw::json::write_compact(*ordered));
  if (!again.ok() || *again != *ordered) __builtin_trap();
  return 0;
}

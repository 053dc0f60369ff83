// Any text through the family-name trimmer: the result is always a prefix of
// the input once blanks at both ends and leading full stops are gone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lw-layout/font_store.h"
#include "lw-text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view trimmed = lw::text::trim_white_space(input);
  while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
  const std::string result = lw::layout::trim_family_name(input);
  if (!trimmed.starts_with(result)) __builtin_trap();
  return 0;
}

// Reads arbitrary bytes as a project file. Whatever is accepted must write
// out as a file that reads back to the same text, so a book opened once is
// never saved in a form it cannot open again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-store/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto read = lw::store::read_project_json(bytes);
  if (!read.ok()) return 0;
  std::string text = lw::store::project_json_text(read->project);
  auto again = lw::store::read_project_json(text);
  if (!again.ok()) __builtin_trap();
  if (lw::store::project_json_text(again->project) != text) __builtin_trap();
  return 0;
}

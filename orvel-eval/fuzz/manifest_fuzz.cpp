// Reads arbitrary bytes as a package manifest: any input gives a record or
// one message, never a crash, and deep key paths are refused before the
// TOML reader builds (and later frees) their tables.
#include <cstdint>
#include <string_view>

#include "package_manifest.h"
#include "support/expect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = orvel::eval::read_package_manifest(text);
  if (!read) support::expect(!read.error().empty(), "a message for a refused manifest");
  return 0;
}

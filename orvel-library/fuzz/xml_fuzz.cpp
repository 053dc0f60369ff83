// The XML reader on arbitrary UTF-8 text: no crash, no hang, and entity
// expansion held by expat's amplification limits.
#include <cstdint>
#include <string_view>

#include "../src/diag/utf8_units.h"
#include "orvel-library/loading/xml_format.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (orvel::library::utf8_units::first_failure(data, size)) return 0;
  auto value = read_xml({reinterpret_cast<const char*>(data), size});
  (void)value;
  return 0;
}

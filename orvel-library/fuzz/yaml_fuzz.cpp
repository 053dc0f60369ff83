// The YAML reader on arbitrary bytes: no crash, no runaway alias expansion,
// and every document it accepts encodes into text that reads back equal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/loading/yaml_format.h"
#include "round_trip.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = read_yaml({data, size});
  if (!value || fuzzing::breaks_round_trip(*value)) return 0;
  auto text = encode_yaml(*value);
  if (!text) std::abort();
  auto back = read_yaml({reinterpret_cast<const uint8_t*>(text->data()), text->size()});
  if (!back || !value_equal(*back, *value)) std::abort();
  return 0;
}

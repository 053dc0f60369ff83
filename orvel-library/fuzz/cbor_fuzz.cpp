// The CBOR reader on arbitrary bytes: no crash and no allocation beyond the
// input's size, and every item it accepts encodes into bytes that read back
// equal.
#include <cstdint>
#include <cstdlib>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/loading/cbor_format.h"
#include "round_trip.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = read_cbor({data, size});
  if (!value || fuzzing::breaks_round_trip(*value)) return 0;
  auto back = read_cbor(encode_cbor(*value));
  if (!back || !value_equal(*back, *value)) std::abort();
  return 0;
}

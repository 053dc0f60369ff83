// The JSON reader on arbitrary bytes: no crash, and every document it
// accepts encodes (compact and pretty) into text that reads back equal,
// unless it holds a value that cannot (see breaks_round_trip).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/serialize.h"

using namespace orvel::library;

namespace {

// Values whose text does not read back as themselves: NaN is never equal to
// itself (the reader cannot make one, but the check says so rather than rely
// on it), and a datetime, which the reader makes from its one-key private
// dictionary, is written as its repr string.
bool breaks_round_trip(const Value& v) {
  if (v.is(ValueKind::Float)) return std::isnan(v.as_float());
  if (v.is(ValueKind::Datetime)) return true;
  if (v.is(ValueKind::Array))
    for (const Value& item : v.as_array())
      if (breaks_round_trip(item)) return true;
  if (v.is(ValueKind::Dict))
    for (const auto& e : v.as_dict()->map)
      if (breaks_round_trip(e.value)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = read_json({data, size});
  if (!value || breaks_round_trip(*value)) return 0;
  for (bool pretty : {false, true}) {
    std::string text = encode_json(*value, pretty);
    auto back = read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!back || !value_equal(*back, *value)) std::abort();
  }
  return 0;
}

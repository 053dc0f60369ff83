// The TOML reader on arbitrary UTF-8 text: no crash, and every document it
// accepts encodes (pretty and compact) into text that reads back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../src/diag/utf8_units.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/loading/toml_format.h"
#include "round_trip.h"

using namespace orvel::library;

namespace {

// A dictionary with the private datetime key reads back as a datetime
// where its text is one.
bool has_private_key(const Value& v) {
  if (v.is(ValueKind::Array))
    for (const Value& item : v.as_array())
      if (has_private_key(item)) return true;
  if (v.is(ValueKind::Dict))
    for (const auto& e : v.as_dict()->map)
      if (e.key.view() == "$__toml_private_datetime" || has_private_key(e.value)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (utf8_units::first_failure(data, size)) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = read_toml(text);
  if (!value || fuzzing::breaks_round_trip(*value) || has_private_key(*value)) return 0;
  for (bool pretty : {true, false}) {
    auto written = encode_toml(*value, pretty);
    if (!written) std::abort();  // TOML has no none to refuse
    auto back = read_toml(*written);
    if (!back || !value_equal(*back, *value)) std::abort();
  }
  return 0;
}

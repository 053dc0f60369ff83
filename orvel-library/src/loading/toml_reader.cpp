#include "orvel-library/loading/toml_parser.h"

#include <cstdint>
#include <optional>

#include "../diag/utf8_units.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-library/loading/toml_nesting.h"
#include "toml_reader_stream_floats.h"
#include "toml_text_reader.h"
#include "toml_tree_values.h"

namespace orvel::library {

support::Result<Value, DataReadError> read_toml(std::string_view text) {
  if (std::optional<size_t> at = toml_too_deep_at(text)) {
    const uint32_t place = saturate_u32(*at);
    return support::err(
        DataReadError{"recursion limit exceeded", LoadErrorPosition::range(place, place)});
  }
  // Text that is not well-formed goes through toml++'s own reader, which
  // finds and places the fault.
  const bool well_formed =
      !utf8_units::first_failure(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  toml::parse_result parsed =
      well_formed ? toml::impl::do_parse(TomlTextReader(text)) : toml::parse(text);
  // from_chars refuses a float past the doubles' range, either way, where the
  // stream reads one below the smallest subnormal as zero and words the
  // overflow's error otherwise. The parse stops at the first float it
  // refuses; the text is then read again with floats read the stream's way,
  // which gives the answer for the whole text. Any other failure of a float
  // goes that way too, so no float's error depends on how floats are read.
  if (!parsed && parsed.error().description().starts_with("Error while parsing floating-point: "))
    return read_toml_stream_floats(text);
  return parsed_toml_value(parsed, text);
}

}  // namespace orvel::library

/*
 * Parses with toml++ as the header above configures it, then converts the tree or error into a
 * result.
 */
#include "orvel-library/loading/toml_parser_stream_floats.h"

#include "toml_reader_stream_floats.h"
#include "toml_tree_values.h"

namespace orvel::library {

support::Result<Value, DataReadError> read_toml_stream_floats(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  return parsed_toml_value(parsed, text);
}

}  // namespace orvel::library

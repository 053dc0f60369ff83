/*
 * Converts between JSON text and values through lw::json, reducing a parse error to its text.
 */
#include "lw-shell/json_text.h"

#include "lw-json/json.h"

namespace lw::shell {

support::Result<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
  auto v = lw::json::parse(text);
  if (!v.ok()) return support::err(v.error().text());
  return std::move(v).value();
}

std::string compact_json(const nlohmann::json& value) { return lw::json::write_compact(value); }

std::string json_string(std::string_view text) {
  // Going through a JSON value adds the quotes and escapes: a"b becomes "a\"b".
  return lw::json::write_compact(nlohmann::json(std::string(text)));
}

}  // namespace lw::shell

#include "app/json_text.h"

#include <set>
#include <vector>

namespace lw::app {

using nlohmann::json;

support::Result<json, std::string> parse_json_strict(std::string_view text) {
  // The callback sees every key; a stack of key sets per open object finds
  // the repeated one.
  std::vector<std::set<std::string>> open;
  std::string repeated;
  auto cb = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second &&
            repeated.empty())
          repeated = parsed.get<std::string>();
        break;
      default:
        break;
    }
    return true;
  };
  json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    // Parse again without the callback for the reader's message.
    try {
      json again = json::parse(text.begin(), text.end());
      (void)again;
    } catch (const json::parse_error& e) {
      std::string m = e.what();
      // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
      if (auto p = m.find("] "); p != std::string::npos) m = m.substr(p + 2);
      return support::err(std::move(m));
    }
    return support::err(std::string("not valid JSON"));
  }
  if (!repeated.empty()) return support::err("duplicate key \"" + repeated + "\"");
  return value;
}

std::string compact_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_string(std::string_view text) { return compact_json(json(std::string(text))); }

}  // namespace lw::app

#include "lw-shell/args.h"

#include <limits>

#include "lw-json/json.h"

namespace lw::shell {

std::string describe_json_kind(const nlohmann::json& v) {
  // The bridge's wording shows booleans and numbers with their value.
  if (v.is_boolean()) return v.get<bool>() ? "boolean `true`" : "boolean `false`";
  if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  if (v.is_number()) return "integer `" + v.dump() + "`";
  return json::type_name(v);
}

Failure Args::error(std::string_view key, std::string_view message) const {
  std::string s = "invalid args `";
  s.append(key);
  s.append("` for command `");
  s.append(command_);
  s.append("`: ");
  s.append(message);
  return Failure(std::move(s));
}

const nlohmann::json* Args::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

namespace {
std::string missing(std::string_view key) { return "missing required key " + std::string(key); }
std::string wrong(const nlohmann::json& v, std::string_view expected) {
  return "invalid type: " + describe_json_kind(v) + ", expected " + std::string(expected);
}
}  // namespace

ArgResult<std::string> Args::text(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return support::err(error(key, missing(key)));
  if (!v->is_string()) return support::err(error(key, wrong(*v, "a string")));
  return v->get<std::string>();
}

ArgResult<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return support::err(error(key, wrong(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

ArgResult<bool> Args::boolean(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return support::err(error(key, missing(key)));
  if (!v->is_boolean()) return support::err(error(key, wrong(*v, "a boolean")));
  return v->get<bool>();
}

ArgResult<std::uint64_t> Args::unsigned_in(std::string_view key, std::uint64_t max,
                                           std::string_view type) const {
  const auto* v = find(key);
  if (v == nullptr) return support::err(error(key, missing(key)));
  if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
    auto n = v->get<std::uint64_t>();
    if (n <= max) return n;
  }
  if (v->is_number_integer() || v->is_number_unsigned())
    return support::err(
        error(key, "invalid value: " + describe_json_kind(*v) + ", expected " + std::string(type)));
  return support::err(error(key, wrong(*v, type)));
}

ArgResult<std::uint8_t> Args::u8(std::string_view key) const {
  LW_TRY(auto n, unsigned_in(key, 255, "u8"));
  return static_cast<std::uint8_t>(n);
}

ArgResult<std::uint32_t> Args::u32(std::string_view key) const {
  LW_TRY(auto n, unsigned_in(key, std::numeric_limits<std::uint32_t>::max(), "u32"));
  return static_cast<std::uint32_t>(n);
}

ArgResult<std::uint64_t> Args::u64(std::string_view key) const {
  return unsigned_in(key, std::numeric_limits<std::uint64_t>::max(), "u64");
}

ArgResult<double> Args::number(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return support::err(error(key, missing(key)));
  if (!v->is_number()) return support::err(error(key, wrong(*v, "f64")));
  return v->get<double>();
}

ArgResult<nlohmann::json> Args::value(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return support::err(error(key, missing(key)));
  return *v;
}

nlohmann::json Args::optional_value(std::string_view key) const {
  const auto* v = find(key);
  return v == nullptr ? nlohmann::json() : *v;
}

}  // namespace lw::shell

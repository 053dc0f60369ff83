#include "package_manifest.h"

// Parse problems come back as values: the evaluator is built without relying
// on exceptions crossing its boundaries.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <optional>

namespace orvel::eval {

namespace {

std::string found_text(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "map";
    case toml::node_type::array: return "sequence";
    case toml::node_type::string: return "string \"" + std::string(*node.value<std::string_view>()) + "\"";
    case toml::node_type::integer: return "integer `" + std::to_string(*node.value<int64_t>()) + "`";
    case toml::node_type::floating_point: return "floating point";
    case toml::node_type::boolean: return *node.value<bool>() ? "boolean `true`" : "boolean `false`";
    default: return "map";
  }
}

support::Result<std::string, std::string> string_field(const toml::node& node) {
  if (auto s = node.value<std::string_view>()) return std::string(*s);
  return support::err("invalid type: " + found_text(node) + ", expected a string");
}

// "0.11.0" as a bound: up to three numeric parts.
support::Result<syntax::VersionBound, std::string> bound_field(const toml::node& node) {
  auto text = string_field(node);
  if (!text) return support::err(std::move(text).error());
  return syntax::read_version_bound(*text);
}

}  // namespace

support::Result<PackageManifestRecord, std::string> read_package_manifest(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return support::err(std::string(parsed.error().description()));
  const toml::table& root = parsed.table();
  const toml::node* package = root.get("package");
  if (!package) return support::err(std::string("missing field `package`"));
  const toml::table* info = package->as_table();
  if (!info)
    return support::err("invalid type: " + found_text(*package) + ", expected struct PackageInfo");
  PackageManifestRecord record;
  std::optional<std::string> name, version, entrypoint;
  for (const auto& [key, value] : *info) {
    if (key == "name" || key == "version" || key == "entrypoint") {
      auto s = string_field(value);
      if (!s) return support::err(std::move(s).error());
      (key == "name" ? name : key == "version" ? version : entrypoint) = std::move(*s);
    } else if (key == "compiler") {
      auto bound = bound_field(value);
      if (!bound) return support::err(std::move(bound).error());
      record.check.compiler = *bound;
    }
  }
  if (!name) return support::err(std::string("missing field `name`"));
  if (!version) return support::err(std::string("missing field `version`"));
  if (!entrypoint) return support::err(std::string("missing field `entrypoint`"));
  auto parsed_version = syntax::parse_package_version(*version);
  if (!parsed_version) return support::err(std::move(parsed_version).error());
  record.check.name = std::move(*name);
  record.check.version = *parsed_version;
  record.entrypoint = std::move(*entrypoint);
  return record;
}

}  // namespace orvel::eval

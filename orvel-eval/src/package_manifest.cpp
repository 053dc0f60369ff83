/*
 * Turns a manifest's TOML text into an owned record, or into one finished message when something
 * is wrong. read_package_manifest checks the nesting depth, parses, and walks the root table,
 * handing each section it knows to that section's reader, which fills the shared record in place.
 * Messages from the value readers are passed up unchanged. The parsed tree must outlive the walk,
 * since the entries point into it; the record receives only copies.
 */
#include "package_manifest.h"

// The same toml++ as the data loader's: problems come back as values, and
// input cannot reach the parser's unchecked assumptions. Floats are read as
// toml++ reads them by default, through a string stream: manifests are
// small, and their floats keep the answers they always had.
#include "orvel-library/loading/toml_parser_stream_floats.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "orvel-library/foundations/repr.h"
#include "orvel-library/loading/toml_nesting.h"

namespace orvel::eval {

namespace {

using Problem = std::string;
template <class T>
using Read = support::Result<T, Problem>;

// ---- Values ----

bool is_date_time(const toml::node& node) {
  return node.is_date() || node.is_time() || node.is_date_time();
}

// Gives an empty text for a node of any other kind, so callers test is_date_time first.
std::string date_time_text(const toml::node& node) {
  std::ostringstream out;
  if (auto d = node.as_date())
    out << d->get();
  else if (auto t = node.as_time())
    out << t->get();
  else if (auto dt = node.as_date_time())
    out << dt->get();
  return out.str();
}

std::string float_text(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, ec == std::errc() ? end : buf);
  // Marks whole numbers as floats: 2.0 is written as "2" and becomes "2.0", while "1.5" and
  // "1e+20" stay as they are. The `n` leaves "inf" and "nan" without a suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// How a value met where another kind was expected is named.
std::string found_text(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "string " + library::repr_string(
                             library::Value::str(library::Str(*node.value<std::string_view>())));
    case toml::node_type::integer:
      return "integer `" + std::to_string(*node.value<int64_t>()) + "`";
    case toml::node_type::floating_point:
      return "floating point `" + float_text(*node.value<double>()) + "`";
    case toml::node_type::boolean:
      return *node.value<bool>() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::array:
      return "sequence";
    default:
      return "map";  // tables, and date-times where a string is expected
  }
}

// The integer 3 where a string belongs gives: invalid type: integer `3`, expected a string.
Problem invalid_type(const toml::node& node, std::string_view expected) {
  return "invalid type: " + found_text(node) + ", expected " + std::string(expected);
}

Read<std::string> read_string(const toml::node& node) {
  if (auto s = node.value<std::string_view>(); s && node.is_string()) return std::string(*s);
  return support::err(invalid_type(node, "a string"));
}

// One item of another kind fails the whole list, and the message names the item: ["a", 1] gives
// integer `1`, expected a string. An empty array gives an empty list.
Read<std::vector<std::string>> read_strings(const toml::node& node) {
  const toml::array* array = node.as_array();
  if (!array) return support::err(invalid_type(node, "a sequence"));
  std::vector<std::string> out;
  out.reserve(array->size());
  for (const toml::node& item : *array) {
    LW_TRY(std::string s, read_string(item));
    out.push_back(std::move(s));
  }
  return out;
}

// "0.11" as a bound: up to three pieces split at ".", the fourth refused.
Read<syntax::VersionBound> read_bound(std::string_view text) {
  static constexpr std::string_view kParts[] = {"major", "minor", "patch"};
  // "0.11" splits into "0" and "11", which gives major 0, minor 11 and no patch. A text without a
  // dot is one piece, and an empty piece, as in "1.", is still passed on to the version parser.
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (true) {
    std::size_t dot = text.find('.', pos);
    pieces.push_back(text.substr(pos, dot == std::string_view::npos ? text.npos : dot - pos));
    // Stops at the fourth piece, as one is enough to refuse the bound: "1.2.3.4.5" is refused
    // naming `4`.
    if (dot == std::string_view::npos || pieces.size() == 4) break;
    pos = dot + 1;
  }
  // Past this test there are at most three pieces, which keeps the indexes into kParts and parts
  // in range.
  if (pieces.size() == 4)
    return support::err("version bound has unexpected fourth component: `" +
                        std::string(pieces[3]) + "`");
  std::optional<std::uint32_t> parts[3];
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto part = syntax::parse_version_bound(pieces[i], kParts[i]);
    if (!part) return support::err(std::move(part).error());
    parts[i] = *part;
  }
  // The split gives at least one piece even for an empty text, so the loop has set the major part
  // by now.
  return syntax::VersionBound{*parts[0], parts[1], parts[2]};
}

// ---- Tables ----

using Entry = std::pair<std::string_view, const toml::node*>;

// The reader keeps a table's keys sorted; the source positions give back
// the order in which they were written.
std::vector<Entry> in_document_order(const toml::table& table) {
  // Entries borrow the keys and nodes of `table` and are valid only while it lives unchanged.
  std::vector<Entry> entries;
  entries.reserve(table.size());
  for (const auto& [key, value] : table) entries.emplace_back(key.str(), &value);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const toml::source_position& pa = a.second->source().begin;
    const toml::source_position& pb = b.second->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return entries;
}

// A date-time stands where a table is expected as a table of no known key.
const toml::table& table_or_empty(const toml::node& node) {
  // Static, so the reference given back stays valid after the call. A date-time under `package`
  // thus ends as a missing `name` rather than as a wrong type.
  static const toml::table empty;
  if (const toml::table* t = node.as_table()) return *t;
  return empty;
}

Problem missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

Read<void> read_package(const toml::node& node, PackageManifestRecord& record) {
  // Optionals tell an absent key from an empty string: `name = ""` counts as present.
  std::optional<std::string> name, version, entrypoint;
  for (const auto& [key, value] : in_document_order(table_or_empty(node))) {
    if (key == "name" || key == "entrypoint") {
      LW_TRY(std::string s, read_string(*value));
      (key == "name" ? name : entrypoint) = std::move(s);
    } else if (key == "version") {
      LW_TRY(std::string s, read_string(*value));
      // Parsed as soon as it is met, so a bad version is reported ahead of problems in keys
      // written after it.
      auto parsed = syntax::parse_package_version(s);
      if (!parsed) return support::err(std::move(parsed).error());
      record.check.version = *parsed;
      // Kept only to show that the key was there; the record holds the parsed version.
      version = std::move(s);
    } else if (key == "license" || key == "description" || key == "homepage" ||
               key == "repository") {
      LW_TRY(std::string s, read_string(*value));
      (key == "license"       ? record.license
       : key == "description" ? record.description
       : key == "homepage"    ? record.homepage
                              : record.repository) = std::move(s);
    } else if (key == "authors" || key == "keywords" || key == "categories" ||
               key == "disciplines" || key == "exclude") {
      LW_TRY(std::vector<std::string> list, read_strings(*value));
      (key == "authors"      ? record.authors
       : key == "keywords"   ? record.keywords
       : key == "categories" ? record.categories
       : key == "disciplines" ? record.disciplines
                              : record.exclude) = std::move(list);
    } else if (key == "compiler") {
      LW_TRY(std::string s, read_string(*value));
      LW_TRY(syntax::VersionBound bound, read_bound(s));
      record.check.compiler = bound;
    }
  }
  // With several keys absent, the first in this fixed order is the one reported.
  if (!name) return support::err(missing("name"));
  if (!version) return support::err(missing("version"));
  if (!entrypoint) return support::err(missing("entrypoint"));
  record.check.name = std::move(*name);
  record.entrypoint = std::move(*entrypoint);
  return {};
}

Read<void> read_template(const toml::node& node, PackageManifestRecord& record) {
  std::optional<std::string> path, entrypoint, thumbnail;
  for (const auto& [key, value] : in_document_order(table_or_empty(node))) {
    // Unknown keys are skipped before their value is read, so they may hold a value of any kind.
    if (key != "path" && key != "entrypoint" && key != "thumbnail") continue;
    LW_TRY(std::string s, read_string(*value));
    (key == "path" ? path : key == "entrypoint" ? entrypoint : thumbnail) = std::move(s);
  }
  if (!path) return support::err(missing("path"));
  if (!entrypoint) return support::err(missing("entrypoint"));
  record.template_info = PackageTemplateInfo{std::move(*path), std::move(*entrypoint),
                                             std::move(thumbnail)};
  return {};
}

Read<void> read_tool(const toml::node& node, PackageManifestRecord& record) {
  // The caller's struct_like test also lets date-times through. They are refused here, which
  // leaves only tables for the unchecked as_table below.
  if (is_date_time(node))
    return support::err("invalid type: string " +
                        library::repr_string(library::Value::str(library::Str(date_time_text(node)))) +
                        ", expected a map");
  for (const auto& [key, value] : in_document_order(*node.as_table())) {
    // A section is kept as text, unread: a table is written back as TOML, a date-time as its plain
    // text, and anything else, such as `x = 5` under `tool`, fails as integer `5`, expected a map.
    std::ostringstream text;
    if (const toml::table* section = value->as_table())
      text << toml::toml_formatter(*section);
    else if (is_date_time(*value))
      text << date_time_text(*value);
    else
      return support::err(invalid_type(*value, "a map"));
    record.tool.emplace(std::string(key), text.str());
  }
  return {};
}

// Where a struct is expected: a table, or a date-time read as one.
bool struct_like(const toml::node& node) { return node.is_table() || is_date_time(node); }

}  // namespace

support::Result<PackageManifestRecord, std::string> read_package_manifest(std::string_view text) {
  // toml++ builds and frees its tables by recursion: deep key paths are
  // refused before it sees them.
  if (library::toml_too_deep_at(text, kMaxManifestKeyDepth))
    return support::err(std::string("too deeply nested"));
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return support::err(std::string(parsed.error().description()));
  const toml::table& root = parsed.table();
  PackageManifestRecord record;
  bool package = false;
  for (const auto& [key, value] : in_document_order(root)) {
    if (key == "package") {
      if (!struct_like(*value)) return support::err(invalid_type(*value, "struct PackageInfo"));
      LW_TRY_VOID(read_package(*value, record));
      package = true;
    } else if (key == "template") {
      if (!struct_like(*value)) return support::err(invalid_type(*value, "struct TemplateInfo"));
      LW_TRY_VOID(read_template(*value, record));
    } else if (key == "tool") {
      if (!struct_like(*value)) return support::err(invalid_type(*value, "struct ToolInfo"));
      LW_TRY_VOID(read_tool(*value, record));
    }
  }
  // Tested after the walk, so a problem inside `template` or `tool` is reported before an absent
  // `package`.
  if (!package) return support::err(missing("package"));
  return record;
}

}  // namespace orvel::eval

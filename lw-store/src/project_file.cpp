#include "lw-store/project_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "lw-json/fields.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"

namespace lw::store {
namespace {

using lw::json::Extra;
using lw::json::Fields;
using lw::json::Ordered;
using lw::json::Value;

constexpr const char* kFile = "project.json";

StoreError corrupt_project(const std::string& detail) { return corrupt(kFile, detail); }

// Files from before versioning, or with version 0: titles lived at the top,
// units were called chapters and had neither ids nor kinds.
void migrate(Value& doc) {
  if (!doc.contains("meta")) {
    Value meta = Value::object();
    auto title = doc.find("title");
    if (title != doc.end()) {
      meta["title"] = *title;
      doc.erase(title);
    } else {
      meta["title"] = "Untitled";
    }
    auto author = doc.find("author");
    if (author != doc.end()) {
      meta["author"] = *author;
      doc.erase(author);
    }
    doc["meta"] = std::move(meta);
  }
  auto chapters = doc.find("chapters");
  if (chapters != doc.end()) {
    Value taken = std::move(*chapters);
    doc.erase(chapters);
    if (!doc.contains("units")) doc["units"] = std::move(taken);
  }
  if (!doc.contains("units")) doc["units"] = Value::array();
  if (!doc.contains("id")) doc["id"] = random_id(16);
  std::string now = utc_timestamp(now_ms());
  if (!doc.contains("createdAt")) doc["createdAt"] = now;
  if (!doc.contains("modifiedAt")) doc["modifiedAt"] = now;
  Value& units = doc["units"];
  if (units.is_array()) {
    std::size_t position = 0;
    for (Value& unit : units) {
      ++position;
      if (!unit.is_object()) continue;
      if (!unit.contains("kind")) unit["kind"] = "chapter";
      if (!unit.contains("id")) {
        char id[32];
        std::snprintf(id, sizeof id, "u%04zu", position);
        unit["id"] = id;
      }
    }
  }
  doc["formatVersion"] = kProjectFormatVersion;
}

support::Result<Meta, std::string> read_meta(const Value& v) {
  if (!v.is_object())
    return support::err("invalid type for `meta`: " + lw::json::type_name(v) +
                        ", expected an object");
  Fields f(v);
  Meta meta;
  LW_TRY(meta.title, f.text("title"));
  LW_TRY(meta.author, f.text_or("author", ""));
  meta.extra = f.rest();
  return meta;
}

support::Result<UnitRef, std::string> read_unit(const Value& v) {
  if (!v.is_object())
    return support::err("invalid type: " + lw::json::type_name(v) + ", expected a unit object");
  Fields f(v);
  UnitRef unit;
  LW_TRY(unit.id, f.text("id"));
  LW_TRY(unit.file, f.text("file"));
  LW_TRY(unit.kind, f.text("kind"));
  LW_TRY(unit.title, f.text("title"));
  unit.flags = f.any("flags");
  unit.meta = f.any("meta");
  LW_TRY(auto level, f.optional_uint("level", 255));
  if (level) unit.level = static_cast<std::uint8_t>(*level);
  unit.extra = f.rest();
  return unit;
}

support::Result<ProjectFile, std::string> read_project(const Value& doc) {
  Fields f(doc);
  ProjectFile p;
  LW_TRY(auto version, f.uint("formatVersion", std::numeric_limits<std::uint32_t>::max()));
  p.format_version = static_cast<std::uint32_t>(version);
  LW_TRY(p.id, f.text("id"));
  LW_TRY(p.created_at, f.text("createdAt"));
  LW_TRY(p.modified_at, f.text("modifiedAt"));
  LW_TRY(Value meta, f.required("meta"));
  LW_TRY(p.meta, read_meta(meta));
  LW_TRY(Value units, f.required("units"));
  if (!units.is_array())
    return support::err("invalid type for `units`: " + lw::json::type_name(units) +
                        ", expected an array");
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto unit = read_unit(units[i]);
    if (!unit.ok()) return support::err("units[" + std::to_string(i) + "]: " + unit.error());
    p.units.push_back(std::move(unit).value());
  }
  p.settings = f.any("settings");
  LW_TRY(p.active_profile, f.optional_text("activeProfile"));
  p.extra = f.rest();
  return p;
}

Ordered unit_json(const UnitRef& u) {
  Ordered o = Ordered::object();
  o["id"] = u.id;
  o["file"] = u.file;
  o["kind"] = u.kind;
  o["title"] = u.title;
  o["flags"] = u.flags;
  if (!u.meta.is_null()) o["meta"] = u.meta;
  if (u.level) o["level"] = *u.level;
  lw::json::append_extra(o, u.extra);
  return o;
}

Ordered project_json(const ProjectFile& p) {
  Ordered o = Ordered::object();
  o["formatVersion"] = p.format_version;
  o["id"] = p.id;
  o["createdAt"] = p.created_at;
  o["modifiedAt"] = p.modified_at;
  Ordered meta = Ordered::object();
  meta["title"] = p.meta.title;
  meta["author"] = p.meta.author;
  lw::json::append_extra(meta, p.meta.extra);
  o["meta"] = std::move(meta);
  Ordered units = Ordered::array();
  for (const UnitRef& u : p.units) units.push_back(unit_json(u));
  o["units"] = std::move(units);
  o["settings"] = p.settings;
  if (p.active_profile) o["activeProfile"] = *p.active_profile;
  lw::json::append_extra(o, p.extra);
  return o;
}

}  // namespace

void order_units_by_section(std::vector<UnitRef>& units) {
  auto section = [](const UnitRef& u) { return u.kind == "front" ? 0 : u.kind == "back" ? 2 : 1; };
  std::stable_sort(units.begin(), units.end(),
                   [&](const UnitRef& a, const UnitRef& b) { return section(a) < section(b); });
}

StoreResult<ProjectRead> read_project_json(std::string_view bytes) {
  auto parsed = lw::json::parse(bytes);
  if (!parsed.ok()) return support::err(corrupt_project(parsed.error().text()));
  Value doc = std::move(parsed).value();
  if (!doc.is_object()) return support::err(corrupt_project("not a JSON object"));

  std::optional<std::uint32_t> migrated_from;
  auto version = doc.find("formatVersion");
  bool has_version = version != doc.end() && version->is_number_integer() &&
                     (version->is_number_unsigned() || version->get<std::int64_t>() >= 0);
  std::uint64_t found = has_version ? version->get<std::uint64_t>() : 0;
  if (has_version && found > kProjectFormatVersion) {
    std::uint64_t clamped =
        std::min<std::uint64_t>(found, std::numeric_limits<std::uint32_t>::max());
    return support::err(format_too_new(static_cast<std::uint32_t>(clamped), kProjectFormatVersion));
  }
  if (!has_version || found == 0) {
    migrate(doc);
    migrated_from = 0;
  }

  auto project = read_project(doc);
  if (!project.ok()) return support::err(corrupt_project(project.error()));
  order_units_by_section(project->units);
  return ProjectRead{std::move(project).value(), migrated_from};
}

std::string project_json_text(const ProjectFile& project) {
  return lw::json::write_pretty(project_json(project));
}

StoreResult<void> write_project_json(const OpenBook& book) {
  ProjectFile copy = book.project;
  copy.modified_at = utc_timestamp(now_ms());
  std::string text = project_json_text(copy);
  LW_TRY_VOID(backup_file(book.folder, kFile, book.policy));
  auto written = write_atomic(book.folder / kFile, text);
  if (!written.ok())
    return support::err(store_io_error("saving the book's contents list", written.error()));
  return {};
}

}  // namespace lw::store

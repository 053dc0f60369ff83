/*
 * Converts between the text of project.json and a ProjectFile, with one set of field tables
 * serving both directions. Reading parses the text, refuses formats that are too new, migrates
 * unversioned documents, reads the record and then puts the units in section order. Writing stamps
 * a copy with the current time, backs up the file and replaces it atomically.
 */
#include "lw-store/project_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "lw-json/record.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"
#include "project_records.h"

namespace lw::store {
namespace {

using lw::json::Value;

constexpr const char* kProjectFile = "project.json";

StoreError corrupt_project(const std::string& detail) { return corrupt(kProjectFile, detail); }

// Files from before versioning, or with version 0: titles lived at the top,
// units were called chapters and had neither ids nor kinds.
void migrate(Value& doc) {
  // A top-level title and author are moved only when meta is absent: {"title": "A"} becomes
  // {"meta": {"title": "A"}}.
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
    // The value is moved out before its key is erased. If units already exists, it wins and the
    // old chapters value is dropped.
    Value taken = std::move(*chapters);
    doc.erase(chapters);
    if (!doc.contains("units")) doc["units"] = std::move(taken);
  }
  if (!doc.contains("units")) doc["units"] = Value::array();
  if (!doc.contains("id")) doc["id"] = random_id(16);
  // One reading of the clock serves both fields, so a document without either gets equal times.
  std::string now = utc_timestamp(now_ms());
  if (!doc.contains("createdAt")) doc["createdAt"] = now;
  if (!doc.contains("modifiedAt")) doc["modifiedAt"] = now;
  Value& units = doc["units"];
  if (units.is_array()) {
    std::size_t position = 0;
    for (Value& unit : units) {
      // Counts skipped entries and those that have an id too, so a generated id follows the place
      // in the list: the third entry gets u0003.
      ++position;
      if (!unit.is_object()) continue;
      if (!unit.contains("kind")) unit["kind"] = "chapter";
      if (!unit.contains("id")) {
        char id[32];
        // Pads to at least four digits: 12 gives u0012 and 12345 gives u12345. The buffer has room
        // for the longest 64-bit number.
        std::snprintf(id, sizeof id, "u%04zu", position);
        unit["id"] = id;
      }
    }
  }
  doc["formatVersion"] = kProjectFormatVersion;
}

constexpr json::Field<Meta> kMetaFields[] = {
    json::field<&Meta::title>("title"),
    json::field<&Meta::author>("author", json::Need::Optional),
};
constexpr json::Record<Meta> kMeta{kMetaFields, &Meta::extra};

constexpr json::Field<UnitRef> kUnitFields[] = {
    json::field<&UnitRef::id>("id"),
    json::field<&UnitRef::file>("file"),
    json::field<&UnitRef::kind>("kind"),
    json::field<&UnitRef::title>("title"),
    json::field<&UnitRef::flags>("flags", json::Need::Optional),
    // Page notes and the level are left out of the file while they are unset.
    json::field<&UnitRef::meta>("meta", json::Need::Optional, json::Emit::UnlessNull),
    json::field<&UnitRef::level>("level", json::Need::Optional, json::Emit::UnlessNull),
};

}  // namespace

// Stands outside the unnamed namespaces because project_records.h declares it extern; that
// declaration also gives this const object external linkage.
const json::Record<UnitRef> kUnitRecord{kUnitFields, &UnitRef::extra};

namespace {

constexpr json::Field<ProjectFile> kProjectFields[] = {
    json::field<&ProjectFile::format_version>("formatVersion"),
    json::field<&ProjectFile::id>("id"),
    json::field<&ProjectFile::created_at>("createdAt"),
    json::field<&ProjectFile::modified_at>("modifiedAt"),
    json::field<&ProjectFile::meta, &kMeta>("meta"),
    json::field<&ProjectFile::units, &kUnitRecord>("units"),
    json::field<&ProjectFile::settings>("settings", json::Need::Optional),
    json::field<&ProjectFile::active_profile>("activeProfile", json::Need::Optional,
                                              json::Emit::UnlessNull),
};
constexpr json::Record<ProjectFile> kProject{kProjectFields, &ProjectFile::extra};

}  // namespace

// Puts front units first and back units last, with every other kind between them. The sort is
// stable, so order within a section stays: chapter A, back B, front C, chapter D becomes C, A, D,
// B.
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
  // A version such as "2", 1.5 or -1 is treated like a missing one and leads to migration. The
  // unsigned test comes first because a value beyond the signed 64-bit range could look negative
  // when read as signed.
  bool has_version = version != doc.end() && version->is_number_integer() &&
                     (version->is_number_unsigned() || version->get<std::int64_t>() >= 0);
  std::uint64_t found = has_version ? version->get<std::uint64_t>() : 0;
  if (has_version && found > kProjectFormatVersion) {
    // The error holds 32 bits, so 5000000000 is reported as 4294967295 instead of wrapping to
    // 705032704.
    std::uint64_t clamped =
        std::min<std::uint64_t>(found, std::numeric_limits<std::uint32_t>::max());
    return support::err(format_too_new(static_cast<std::uint32_t>(clamped), kProjectFormatVersion));
  }
  // Must run before the record is read, since the field table requires keys that these documents
  // may lack. The 0 tells the caller that a migration took place; otherwise migrated_from stays
  // empty.
  if (!has_version || found == 0) {
    migrate(doc);
    migrated_from = 0;
  }

  auto project = json::read_record(doc, kProject);
  if (!project.ok()) return support::err(corrupt_project(project.error()));
  order_units_by_section(project->units);
  return ProjectRead{std::move(project).value(), migrated_from};
}

std::string project_json_text(const ProjectFile& project) {
  return json::write_pretty(json::write_record(project, kProject));
}

StoreResult<void> write_project_json(const OpenBook& book) {
  // The new time goes into the copy alone; the open book in memory keeps its earlier modified_at.
  ProjectFile copy = book.project;
  copy.modified_at = utc_timestamp(now_ms());
  std::string text = project_json_text(copy);
  // Has to come before the write, while project.json still holds the previous version.
  LW_TRY_VOID(backup_file(book.folder, kProjectFile, book.policy));
  auto written = write_atomic(book.folder / kProjectFile, text);
  if (!written.ok())
    return support::err(store_io_error("saving the book's contents list", written.error()));
  return {};
}

}  // namespace lw::store

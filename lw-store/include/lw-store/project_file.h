// project.json: the book's identity and its binder, read with the version
// rule (newer refused, missing or 0 migrated) and written pretty in a fixed
// key order, keeping the keys it does not know.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/store_error.h"

namespace lw::store {

inline constexpr std::uint32_t kProjectFormatVersion = 1;

struct Meta {
  std::string title;
  std::string author;
  lw::json::Extra extra;
};

// One binder entry.
struct UnitRef {
  std::string id;    // "u" + 8 hex digits (or "u" + 4-digit position after a migration)
  std::string file;  // the chapter file's name inside units/
  std::string kind;  // "front", "back", "chapter", "part", ...
  std::string title;
  lw::json::Held flags;  // page options; null when none
  lw::json::Held meta;   // page notes; null when none (then not written)
  lw::json::Extra extra;
  std::optional<std::uint8_t> level;
};

struct ProjectFile {
  std::uint32_t format_version = kProjectFormatVersion;
  std::string id;
  std::string created_at;
  std::string modified_at;
  Meta meta;
  std::vector<UnitRef> units;  // binder order: front, then the rest, then back
  lw::json::Held settings;     // null when no setting was ever stored
  std::optional<std::string> active_profile;
  lw::json::Extra extra;
};

struct ProjectRead {
  ProjectFile project;
  std::optional<std::uint32_t> migrated_from;  // 0 when the file was migrated
};

// Reads the bytes of a project.json; Corrupt ("project.json" and the reader's
// text) or FormatTooNew. Reads and writes no file.
StoreResult<ProjectRead> read_project_json(std::string_view bytes);

// The file's text: pretty, two spaces, a final line feed.
std::string project_json_text(const ProjectFile& project);

// Puts the units in binder order: "front" first, "back" last, the file's
// order kept within each section.
void order_units_by_section(std::vector<UnitRef>& units);

struct OpenBook;
// Writes the book's project file with modifiedAt set to now, after a backup
// under the book's policy; Io "saving the book's contents list" or the
// backup's error, and then project.json is unchanged.
StoreResult<void> write_project_json(const OpenBook& book);

}  // namespace lw::store

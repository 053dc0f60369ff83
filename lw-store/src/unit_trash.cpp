// Deleting a unit into the book's own .trash/ folder and putting it back.
// The folder holds each deleted chapter file under <stamp>-<file> and beside
// it <stamp>-<file>.meta.json, a note of the entry and where it stood.
#include <algorithm>

#include "file_io.h"
#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "lw-store/chapter_files.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/unit_names.h"
#include "lw-store/write_atomic.h"

namespace lw::store {

using nlohmann::json;
using support::Result;

namespace {

constexpr std::string_view kTrashPrefix = ".trash/";
constexpr std::string_view kNoteSuffix = ".meta.json";
constexpr std::string_view kAlreadyBack = "That chapter is already back in the book.";

// The note's `unit`: the entry with the keys project.json gives it, all in
// ascending key order (a free JSON object keeps its keys sorted).
json unit_note(const UnitRef& u) {
  json out = json::object();
  for (const auto& [key, value] : u.extra) out[key] = value;
  out["file"] = u.file;
  out["flags"] = u.flags;
  out["id"] = u.id;
  out["kind"] = u.kind;
  if (u.level) out["level"] = *u.level;
  if (!u.meta.is_null()) out["meta"] = u.meta;
  out["title"] = u.title;
  return out;
}

// Reads a binder entry by the project file's own rules, as the only entry of
// a minimal project.
support::Result<UnitRef, std::string> read_unit_ref(const json& value) {
  const json project = {{"formatVersion", 1},      {"id", ""},
                        {"createdAt", ""},         {"modifiedAt", ""},
                        {"meta", {{"title", ""}}}, {"units", json::array({value})}};
  auto read = read_project_json(lw::json::write_compact(project));
  if (!read.ok()) {
    std::string detail = read.error().detail;
    constexpr std::string_view kEntry = "units[0]: ";
    if (detail.starts_with(kEntry)) detail.erase(0, kEntry.size());
    return support::err(std::move(detail));
  }
  return std::move(read->project.units.front());
}

bool valid_stored_name(std::string_view stored) {
  return stored.size() >= 5 && stored.find('/') == std::string_view::npos &&
         stored.find('\\') == std::string_view::npos &&
         stored.find("..") == std::string_view::npos && stored.ends_with(".json") &&
         !stored.ends_with(kNoteSuffix);
}

}  // namespace

Result<std::string, StoreError> remove_unit(OpenBook& book, std::string_view id) {
  const std::vector<UnitRef>& units = book.project.units;
  auto it = std::find_if(units.begin(), units.end(), [&](const UnitRef& u) { return u.id == id; });
  if (it == units.end()) return support::err(no_such_unit(std::string(id)));
  const auto index = static_cast<std::size_t>(it - units.begin());
  if (binder_child_count(units, index) > 0) {
    return support::err(
        invalid_input("This page has scenes or chapters under it. Move or delete those first."));
  }
  // The name goes into a path that is renamed: never let project.json point
  // the move outside units/.
  if (!is_unit_file_name(it->file)) {
    return support::err(corrupt("project.json", "unsafe file name " + it->file));
  }
  const UnitRef unit = *it;

  const std::filesystem::path trash = book.folder / ".trash";
  std::error_code ec;
  std::filesystem::create_directories(trash, ec);
  if (ec) return support::err(store_io_error("creating the trash folder", ec));

  const std::string stored = backup_stamp(now_ms()) + "-" + unit.file;
  json note = json::object();
  note["index"] = index;
  note["unit"] = unit_note(unit);
  std::string text = lw::json::write_pretty(note);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (auto w = write_atomic(trash / (stored + std::string(kNoteSuffix)), text); !w.ok()) {
    return support::err(store_io_error("noting the deleted chapter", w.error()));
  }

  LW_TRY_VOID(change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    p.units.erase(p.units.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
  }));

  std::filesystem::rename(book.folder / "units" / unit.file, trash / stored, ec);
  if (ec) return support::err(store_io_error("moving the chapter to the trash", ec));
  return std::string(kTrashPrefix) + stored;
}

Result<void, StoreError> restore_unit(OpenBook& book, std::string_view trashed) {
  if (!trashed.starts_with(kTrashPrefix) ||
      !valid_stored_name(trashed.substr(kTrashPrefix.size()))) {
    return support::err(invalid_input("That deleted chapter can't be restored."));
  }
  const std::string stored(trashed.substr(kTrashPrefix.size()));
  const std::filesystem::path trash = book.folder / ".trash";
  const std::string note_name = stored + std::string(kNoteSuffix);
  const std::string note_file = std::string(kTrashPrefix) + note_name;

  // Putting a chapter back takes both its file and its note out of the trash,
  // so a second try finds neither.
  std::error_code gone;
  if (std::filesystem::symlink_status(trash / note_name, gone).type() ==
          std::filesystem::file_type::not_found &&
      std::filesystem::symlink_status(trash / stored, gone).type() ==
          std::filesystem::file_type::not_found) {
    return support::err(invalid_input(kAlreadyBack));
  }
  auto text = detail::read_file(trash / note_name);
  if (!text.ok()) {
    return support::err(store_io_error("reading the deleted chapter's note", text.error()));
  }
  auto note = lw::json::parse(*text);
  if (!note.ok()) return support::err(corrupt(note_file, note.error().text()));
  if (!note->is_object() || !note->contains("unit")) {
    return support::err(corrupt(note_file, "missing field `unit`"));
  }
  auto read = read_unit_ref((*note)["unit"]);
  if (!read.ok()) return support::err(corrupt(note_file, read.error()));
  UnitRef unit = std::move(read).value();
  std::optional<std::size_t> index;
  if (auto i = note->find("index"); i != note->end() && i->is_number_integer()) {
    if (i->is_number_unsigned() || i->get<std::int64_t>() >= 0) index = i->get<std::size_t>();
  }

  const std::vector<UnitRef>& units = book.project.units;
  if (std::any_of(units.begin(), units.end(), [&](const UnitRef& u) { return u.id == unit.id; })) {
    return support::err(invalid_input(kAlreadyBack));
  }
  if (!is_unit_file_name(unit.file)) return support::err(corrupt(note_file, "unsafe file name"));

  const std::filesystem::path units_dir = book.folder / "units";
  std::error_code ec;
  if (std::filesystem::symlink_status(units_dir / unit.file, ec).type() !=
      std::filesystem::file_type::not_found) {
    auto file = next_free_unit_file(units_dir, units, unit.title);
    if (!file.ok()) return support::err(store_io_error("putting the chapter back", file.error()));
    unit.file = *file;
  }
  std::filesystem::rename(trash / stored, units_dir / unit.file, ec);
  if (ec) return support::err(store_io_error("putting the chapter back", ec));

  LW_TRY_VOID(binder_insert_unit(book, std::move(unit), index));
  std::filesystem::remove(trash / note_name, ec);  // a note left behind does no harm
  return {};
}

}  // namespace lw::store

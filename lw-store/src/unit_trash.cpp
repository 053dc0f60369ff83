// Deleting a unit into the book's own .trash/ folder and putting it back.
// The folder holds each deleted chapter file under <stamp>-<file> and beside
// it <stamp>-<file>.meta.json, a note of the entry and where it stood.
#include <algorithm>

#include "file_io.h"
#include "lw-json/record.h"
#include "lw-store/binder.h"
#include "lw-store/chapter_files.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/unit_names.h"
#include "lw-store/write_atomic.h"
#include "project_records.h"

namespace lw::store {

using support::Result;

namespace {

constexpr std::string_view kTrashPrefix = ".trash/";
constexpr std::string_view kNoteSuffix = ".meta.json";
constexpr std::string_view kAlreadyBack = "That chapter is already back in the book.";

// The note beside a deleted chapter: its binder entry, with the keys
// project.json gives it, and the position it held.
struct TrashNote {
  std::optional<std::size_t> index;  // none when the note holds no position
  UnitRef unit;
};

// A position that is no non-negative integer is none: the chapter then goes
// back where a new one would.
Result<void, std::string> read_index(std::string_view, const json::Value& value, TrashNote& note) {
  auto taken = json::take<std::size_t>(value);
  if (taken) note.index = *taken;
  return {};
}

json::Ordered write_index(const TrashNote& note) {
  return note.index ? json::Ordered(*note.index) : json::Ordered(nullptr);
}

// The entry's faults read as they do in project.json, without a path.
Result<void, std::string> read_unit(std::string_view key, const json::Value& value,
                                    TrashNote& note) {
  if (!value.is_object()) return support::err(json::invalid_type(key, value, "an object"));
  return json::read_into(value, kUnitRecord, note.unit);
}

json::Ordered write_unit(const TrashNote& note) {
  return json::write_record(note.unit, kUnitRecord);
}

constexpr json::Field<TrashNote> kTrashNoteFields[] = {
    json::custom<TrashNote>("index", json::Need::Optional, json::Emit::UnlessNull, read_index,
                            write_index),
    json::custom<TrashNote>("unit", json::Need::Required, json::Emit::Always, read_unit,
                            write_unit),
};
constexpr json::Record<TrashNote> kTrashNote{kTrashNoteFields};

// The note's text: pretty, every object's keys in ascending order, no final
// line feed.
std::string trash_note_text(const TrashNote& note) {
  std::string text = json::write_pretty(json::Value(json::write_record(note, kTrashNote)));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

Result<TrashNote, std::string> read_trash_note(std::string_view text) {
  auto value = json::parse(text);
  if (!value.ok()) return support::err(value.error().text());
  // A note that is no object holds no entry.
  if (!value->is_object()) return support::err(json::missing_field("unit"));
  return json::read_record(*value, kTrashNote);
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
  const std::string text = trash_note_text(TrashNote{index, unit});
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
  auto note = read_trash_note(*text);
  if (!note.ok()) return support::err(corrupt(note_file, note.error()));
  UnitRef unit = std::move(note->unit);
  const std::optional<std::size_t> index = note->index;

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

/*
 * Adds a new, empty unit to a book: a file in units/ and an entry in the binder. add_unit settles
 * the kind and checks it, new_unit picks the place, writes the file and records the entry, and
 * flags are set last because they need the new id. The file comes before the entry, so a failed
 * write leaves the binder as it was.
 */
#include <algorithm>

#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "lw-store/chapter_files.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/title_text.h"
#include "lw-store/write_atomic.h"
#include "lw-text/unicode.h"

namespace lw::store {

using support::Result;

Result<std::string, StoreError> new_unit(OpenBook& book, std::string_view kind,
                                         std::string_view title,
                                         std::optional<std::string_view> after) {
  const std::string clean = clean_title(title);
  if (clean.empty()) return support::err(invalid_input(kNoUnitTitle));
  const std::vector<UnitRef>& units = book.project.units;
  // Where the entry goes is settled before any file is written, so an
  // unknown `after` leaves nothing behind in units/.
  std::optional<std::size_t> after_end;
  if (after) {
    auto it =
        std::find_if(units.begin(), units.end(), [&](const UnitRef& u) { return u.id == *after; });
    if (it == units.end()) return support::err(no_such_unit(std::string(*after)));
    const auto pos = static_cast<std::size_t>(it - units.begin());
    // The place right after the unit and its children: at position 3 with 2 children this is 6.
    after_end = pos + binder_child_count(units, pos) + 1;
  }

  // The next number after the binder's highest, moved on past any file that
  // already lies in units/ (an orphan must never be overwritten).
  const std::filesystem::path units_dir = book.folder / "units";
  auto file = next_free_unit_file(units_dir, units, clean);
  if (!file.ok()) return support::err(store_io_error("creating the chapter", file.error()));

  UnitRef unit;
  unit.id = "u" + random_id(8);
  unit.file = *file;
  unit.kind = std::string(kind);
  unit.title = clean;
  if (auto w = write_atomic(units_dir / unit.file, kEmptyChapterDocument); !w.ok()) {
    return support::err(store_io_error("creating the chapter", w.error()));
  }

  // Copied now, since `unit` is moved into the project below.
  std::string id = unit.id;
  LW_TRY_VOID(change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    const auto range = section_range(p.units, section_rank(unit.kind));
    // Keeps the unit within its own section. If that spans 2 to 5, an `after_end` of 7 becomes 5
    // and one of 1 becomes 2; without `after` it goes to the end.
    const std::size_t at = std::clamp(after_end.value_or(range.second), range.first, range.second);
    p.units.insert(p.units.begin() + static_cast<std::ptrdiff_t>(at), std::move(unit));
    return {};
  }));
  return id;
}

}  // namespace lw::store

namespace lw::store {

Result<std::string, StoreError> add_unit(OpenBook& book, std::optional<std::string_view> kind,
                                         std::string_view title,
                                         std::optional<std::string_view> after,
                                         const nlohmann::json& flags) {
  std::string k(kind.value_or(""));
  // Without a kind, the new unit takes that of the unit it follows. An unknown `after` leaves `k`
  // empty, so it becomes "chapter" here and is then refused by new_unit.
  if (!kind && after) {
    for (const auto& u : book.project.units)
      if (u.id == *after) k = u.kind;
  }
  if (k.empty()) k = "chapter";
  if (k != "front" && k != "chapter" && k != "back")
    return support::err(invalid_input("That isn't a part of the book."));
  LW_TRY(std::string id, new_unit(book, k, title, after));
  if (!flags.is_null()) {
    LW_TRY_VOID(binder_set_flags(book, id, flags));
  }
  return id;
}

}  // namespace lw::store

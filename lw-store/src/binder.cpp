/*
 * Changes the book's list of units and its metadata and settings, saving project.json with each
 * change. The operations hand a function to change_project, which applies it to a copy of the
 * project and keeps the result only if the function and the write both succeed. The units are kept
 * in sections by rank, and within the body a level makes a unit a part, a chapter or a scene. A
 * scene has to follow a chapter or another scene; inserting repairs a breach of this, while moving
 * a unit or setting its level refuses it.
 */
#include "lw-store/binder.h"

#include <algorithm>

#include "lw-json/json.h"
#include "lw-store/title_text.h"
#include "lw-text/unicode.h"

namespace lw::store {

using nlohmann::json;
using support::Result;

namespace {

std::vector<UnitRef>::iterator find_unit(std::vector<UnitRef>& units, std::string_view id) {
  return std::find_if(units.begin(), units.end(), [&](const UnitRef& u) { return u.id == id; });
}

std::size_t clamp_into(std::size_t pos, std::pair<std::size_t, std::size_t> range) {
  return std::clamp(pos, range.first, range.second);
}

bool is_store_kind(std::string_view kind) {
  return kind == "front" || kind == "chapter" || kind == "back";
}

// Makes the rule of scenes hold by turning every scene that may not stand
// where it is into a chapter.
void repair_levels(std::vector<UnitRef>& units) {
  // The level the next unit is judged by. A scene leaves it at chapter, so several scenes may
  // follow one chapter. For part, scene, scene the first scene becomes a chapter and the second
  // may then stay, giving part, chapter, scene.
  int remembered = kChapterLevel;
  for (std::size_t i = 0; i < units.size(); ++i) {
    UnitRef& u = units[i];
    int level = effective_level(u);
    if (level == kSceneLevel && (i == 0 || remembered != kChapterLevel)) {
      u.level.reset();
      level = kChapterLevel;
    }
    remembered = level == kSceneLevel ? kChapterLevel : level;
  }
}

}  // namespace

// Unknown kinds count as body here; is_store_kind is the strict check for a kind that is about to
// be stored.
int section_rank(std::string_view kind) {
  if (kind == "front") return kFrontSection;
  if (kind == "back") return kBackSection;
  return kBodySection;
}

// The stored level counts only in the body. A unit without one is a chapter, and a stored value
// above the scene level is read as a scene.
int effective_level(const UnitRef& unit) {
  if (section_rank(unit.kind) != kBodySection || !unit.level) return kChapterLevel;
  return std::min<int>(*unit.level, kSceneLevel);
}

bool levels_valid(const std::vector<UnitRef>& units) {
  int remembered = kChapterLevel;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int level = effective_level(units[i]);
    if (level == kSceneLevel) {
      // The test for i == 0 is needed because remembered starts at chapter level, which would let
      // a scene open the book.
      if (i == 0 || remembered != kChapterLevel) return false;
      remembered = kChapterLevel;
    } else {
      remembered = level;
    }
  }
  return true;
}

// Counts the unbroken run of deeper units right after pos: for a chapter followed by two scenes
// and another chapter the result is 2. The position must exist.
std::size_t binder_child_count(const std::vector<UnitRef>& units, std::size_t pos) {
  support::expect(pos < units.size(), "a binder position inside the binder");
  const int level = effective_level(units[pos]);
  std::size_t n = 0;
  while (pos + 1 + n < units.size() && effective_level(units[pos + 1 + n]) > level) ++n;
  return n;
}

// Returns the half-open range of a section, provided the units are sorted by rank. Two units of
// lower rank and three of the asked rank give {2, 5}; with none of the asked rank it is {2, 2},
// still a usable place to insert.
std::pair<std::size_t, std::size_t> section_range(const std::vector<UnitRef>& units, int rank) {
  std::size_t first = 0, count = 0;
  for (const UnitRef& u : units) {
    const int r = section_rank(u.kind);
    if (r < rank) ++first;
    if (r == rank) ++count;
  }
  return {first, first + count};
}

Result<void, StoreError> change_project(OpenBook& book, const ProjectChange& change) {
  ProjectFile changed = book.project;
  // The change works on the copy, so it may fail halfway, even after erasing units, without
  // touching the open book.
  LW_TRY_VOID(change(changed));
  // write_project_json is given only the book, so the new project has to be in place before the
  // write. The old one is kept to be put back if the write fails, so that memory and file don't
  // drift apart.
  ProjectFile previous = std::exchange(book.project, std::move(changed));
  auto written = write_project_json(book);
  if (!written.ok()) {
    book.project = std::move(previous);
    return written;
  }
  return {};
}

Result<void, StoreError> binder_insert_unit(OpenBook& book, UnitRef unit,
                                            std::optional<std::size_t> position) {
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    const auto range = section_range(p.units, section_rank(unit.kind));
    // Without a position the unit goes to the end of its section; a position outside the section
    // is pulled to the nearer end.
    const std::size_t at = clamp_into(position.value_or(range.second), range);
    p.units.insert(p.units.begin() + static_cast<std::ptrdiff_t>(at), std::move(unit));
    // A part put between a chapter and its scene would leave the scene without a chapter, so that
    // scene becomes a chapter.
    repair_levels(p.units);
    return {};
  });
}

Result<void, StoreError> binder_move_unit(OpenBook& book, std::string_view id, std::size_t target) {
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    auto it = find_unit(p.units, id);
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    const std::size_t from = static_cast<std::size_t>(it - p.units.begin());
    // The deeper units after the moved one travel with it, so a chapter keeps its scenes.
    const std::size_t n = binder_child_count(p.units, from);
    const auto first = p.units.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = first + static_cast<std::ptrdiff_t>(n + 1);
    std::vector<UnitRef> block(std::make_move_iterator(first), std::make_move_iterator(last));
    p.units.erase(first, last);
    // The target counts positions in the list without the block. In a body of six units, moving a
    // chapter with one scene to target 4 puts both at the end of the four that remain.
    const std::size_t at = clamp_into(target, section_range(p.units, section_rank(block[0].kind)));
    p.units.insert(p.units.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    // Moving a part between a chapter and its scene ends here; the erased and reinserted units
    // were only in the copy, so nothing is lost.
    if (!levels_valid(p.units)) {
      return support::err(
          invalid_input("A scene has to come after a chapter, so it can't be moved there."));
    }
    return {};
  });
}

Result<void, StoreError> binder_set_level(OpenBook& book, std::string_view id, unsigned level) {
  if (level > kSceneLevel) return support::err(invalid_input("That isn't a level of the book."));
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    auto it = find_unit(p.units, id);
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    if (section_rank(it->kind) != kBodySection) {
      return support::err(invalid_input(
          "Only the chapters of the story can be parts or scenes, not front or back matter."));
    }
    if (level == kChapterLevel) {
      // A chapter is stored as having no level, which effective_level reads as chapter.
      it->level.reset();
    } else {
      it->level = static_cast<std::uint8_t>(level);
    }
    // This also catches the units after the changed one: a chapter with scenes can't become a
    // part, since its first scene would then follow a part.
    if (!levels_valid(p.units)) {
      return support::err(invalid_input(
          "A scene has to come after a chapter. Make the page a chapter first, or move it below "
          "one."));
    }
    return {};
  });
}

Result<void, StoreError> binder_set_kind(OpenBook& book, std::string_view id,
                                         std::string_view kind) {
  if (!is_store_kind(kind)) return support::err(invalid_input("That isn't a part of the book."));
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    auto it = find_unit(p.units, id);
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    // Taken out first, so that the range below is counted without it.
    UnitRef unit = std::move(*it);
    p.units.erase(it);
    const int old_rank = section_rank(unit.kind);
    const int new_rank = section_rank(kind);
    const auto range = section_range(p.units, new_rank);
    // A higher rank takes the unit in at the start of its new section, a lower or equal one at the
    // end. Setting the kind a unit already has therefore still moves it to the end of its section.
    const std::size_t at = new_rank > old_rank ? range.first : range.second;
    unit.kind = std::string(kind);
    unit.level.reset();
    p.units.insert(p.units.begin() + static_cast<std::ptrdiff_t>(at), std::move(unit));
    return {};
  });
}

Result<void, StoreError> binder_set_flags(OpenBook& book, std::string_view id, const json& flags) {
  if (!flags.is_null() && !flags.is_object()) {
    return support::err(invalid_input("Those page options couldn't be saved."));
  }
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    auto it = find_unit(p.units, id);
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    // Replaces the flags as a whole: options absent from the new value are gone, and null is
    // accepted too.
    it->flags = flags;
    return {};
  });
}

Result<void, StoreError> binder_rename_unit(OpenBook& book, std::string_view id,
                                            std::string_view title) {
  std::string clean = clean_title(title);
  // Tested after cleaning, so a title of nothing but blanks or control characters is refused as
  // well.
  if (clean.empty()) return support::err(invalid_input(kNoUnitTitle));
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    auto it = find_unit(p.units, id);
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    it->title = clean;
    return {};
  });
}

Result<void, StoreError> set_book_meta(OpenBook& book, std::string_view title,
                                       std::string_view author) {
  std::string clean = clean_title(title);
  if (clean.empty()) return support::err(invalid_input("Give your book a title first."));
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    p.meta.title = clean;
    // Unlike the title, the author may be left empty.
    p.meta.author = clean_title(author);
    return {};
  });
}

Result<void, StoreError> set_project_setting(OpenBook& book, std::string_view key, json value) {
  return change_project(book, [&](ProjectFile& p) -> Result<void, StoreError> {
    // Settings of another type, such as an array, can't be indexed by a key, so they are replaced
    // by an empty object first.
    if (!p.settings->is_object()) p.settings = json::object();
    (*p.settings)[std::string(key)] = std::move(value);
    return {};
  });
}

}  // namespace lw::store

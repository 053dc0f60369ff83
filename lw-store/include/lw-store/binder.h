// The binder: the book's ordered list of units in three sections (front
// matter, body, back matter), with parts, chapters and scenes in the body,
// and every operation that changes it. A change is written to project.json
// before the open book holds it; a refused change writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lw-json/value.h"

#include "lw-store/open_book.h"
#include "lw-store/project_file.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

// What adding or renaming a unit answers when its title is empty once cleaned.
inline constexpr std::string_view kNoUnitTitle = "Give the chapter a title first.";

// Section ranks: front matter, body, back matter.
inline constexpr int kFrontSection = 0;
inline constexpr int kBodySection = 1;
inline constexpr int kBackSection = 2;

// Outline levels of body units.
inline constexpr int kPartLevel = 0;
inline constexpr int kChapterLevel = 1;
inline constexpr int kSceneLevel = 2;

// The section of a kind: "front" 0, "back" 2, any other kind the body.
int section_rank(std::string_view kind);
// 1 for front and back matter; for the body 1 without a level, else min(level, 2).
int effective_level(const UnitRef& unit);

// False when a scene comes first or follows a part.
bool levels_valid(const std::vector<UnitRef>& units);
// How many entries directly after `pos` lie deeper than it (its units under it).
std::size_t binder_child_count(const std::vector<UnitRef>& units, std::size_t pos);
// (first, end) of the section: inserting anywhere in it keeps the section order.
std::pair<std::size_t, std::size_t> section_range(const std::vector<UnitRef>& units, int rank);

// Adds an empty chapter file and its entry; returns the new unit's id. The
// new entry goes to the end of the kind's section, or directly after the
// units under `after`, kept inside the section.
support::Result<std::string, StoreError> new_unit(OpenBook& book, std::string_view kind,
                                                  std::string_view title,
                                                  std::optional<std::string_view> after = {});
// What the add_unit command does: the kind given, else the kind of the unit
// `after`, else a chapter (only front matter, chapters and back matter may
// be added); then `new_unit`, and the page options when `flags` is not null.
support::Result<std::string, StoreError> add_unit(OpenBook& book,
                                                  std::optional<std::string_view> kind,
                                                  std::string_view title,
                                                  std::optional<std::string_view> after,
                                                  const nlohmann::json& flags);
// Inserts an entry inside its section (at its end without a position) and
// turns scenes that may not stand there into chapters.
support::Result<void, StoreError> binder_insert_unit(OpenBook& book, UnitRef unit,
                                                     std::optional<std::size_t> position = {});
// Moves a unit with its units under it; the target counts positions in the
// binder without them and is kept inside the unit's section.
support::Result<void, StoreError> binder_move_unit(OpenBook& book, std::string_view id,
                                                   std::size_t target);
support::Result<void, StoreError> binder_set_level(OpenBook& book, std::string_view id,
                                                   unsigned level);
support::Result<void, StoreError> binder_set_kind(OpenBook& book, std::string_view id,
                                                  std::string_view kind);
support::Result<void, StoreError> binder_set_flags(OpenBook& book, std::string_view id,
                                                   const nlohmann::json& flags);
support::Result<void, StoreError> binder_rename_unit(OpenBook& book, std::string_view id,
                                                     std::string_view title);
support::Result<void, StoreError> set_book_meta(OpenBook& book, std::string_view title,
                                                std::string_view author);
support::Result<void, StoreError> set_project_setting(OpenBook& book, std::string_view key,
                                                      nlohmann::json value);

// Deletes a unit into the book's .trash/ folder with a note of where it
// stood; returns ".trash/" + the stored name, which `restore_unit` takes.
support::Result<std::string, StoreError> remove_unit(OpenBook& book, std::string_view id);
support::Result<void, StoreError> restore_unit(OpenBook& book, std::string_view trashed);

// Makes `change` to a copy of the project, writes project.json and keeps the
// copy only when the write succeeded. `change` may refuse with an error.
using ProjectChange = std::function<support::Result<void, StoreError>(ProjectFile&)>;
support::Result<void, StoreError> change_project(OpenBook& book, const ProjectChange& change);

}  // namespace lw::store

/*
 * Replaces the notes of one unit in an open book: the value's type is checked and its content
 * cleaned first, then the result is stored through change_project.
 */
#include "lw-store/page_notes.h"

#include <algorithm>

#include "lw-json/json.h"
#include "lw-store/binder.h"

namespace lw::store {

support::Result<void, StoreError> save_page_notes(OpenBook& book, std::string_view id,
                                                  const nlohmann::json& value) {
  if (!value.is_null() && !value.is_object()) {
    return support::err(invalid_input("Those page notes couldn't be saved."));
  }
  // Null bypasses the cleaner and is stored as null, the same value the cleaner returns for notes
  // with nothing left.
  nlohmann::json stored = value.is_null() ? value : clean_page_notes(value);
  return change_project(book, [&](ProjectFile& p) -> support::Result<void, StoreError> {
    auto it =
        std::find_if(p.units.begin(), p.units.end(), [&](const UnitRef& u) { return u.id == id; });
    if (it == p.units.end()) return support::err(no_such_unit(std::string(id)));
    it->meta = std::move(stored);
    return {};
  });
}

}  // namespace lw::store

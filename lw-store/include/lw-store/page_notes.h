// Page notes of a binder entry (its `meta`): the index-card facts an author
// keeps for a chapter or scene, cleaned before they are stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lw-json/value.h"

#include "lw-store/open_book.h"
#include "lw-store/store_error.h"

namespace lw::store {

// The words of `text` (split at Unicode white space) joined by single blanks,
// cut to its first `max_chars` characters.
std::string clean_note_text(std::string_view text, std::size_t max_chars = 80);

// The stored form of a page-notes object: known members cleaned (and left out
// when empty), other members kept as given; null when nothing is left. The
// value must be an object.
nlohmann::json clean_page_notes(const nlohmann::json& notes);

// Cleans the page notes (null, or an object) and stores them as the unit's
// `meta` in project.json.
StoreResult<void> save_page_notes(OpenBook& book, std::string_view id, const nlohmann::json& value);

}  // namespace lw::store

// A note's picture map: one of the book's pictures with cleaned pins.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lw-store/notes.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct OpenBook;

inline constexpr std::size_t kMaxMapPins = 500;

// The pins as stored: the first 500 looked at, those with a coordinate that
// is not finite dropped, ids cut to their first 40 ASCII letters and digits,
// coordinates clamped to 0..1, labels cleaned to 80 characters, a linked
// note id that breaks the id rule made empty.
std::vector<MapPin> clean_map_pins(const std::vector<MapPin>& pins);

// Sets (or with none, removes) the map of a note; the picture must be a file
// of the book's assets folder.
support::Result<void, StoreError> set_note_map(OpenBook& book, std::string_view id,
                                               const std::optional<NoteMap>& map);

}  // namespace lw::store

/*
 * Checks and stores the map picture of a note together with its pins. set_note_map reads the note,
 * replaces or clears its map, and writes the whole note back, passing the pins through
 * clean_map_pins on the way.
 */
#include "lw-store/note_maps.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "lw-store/open_book.h"
#include "lw-store/picture_types.h"
#include "lw-store/side_file.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotABookPicture = "That picture isn't kept with this book.";

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// Only the first kMaxMapPins entries are looked at, so a dropped pin doesn't make room for one
// beyond the limit.
std::vector<MapPin> clean_map_pins(const std::vector<MapPin>& pins) {
  std::vector<MapPin> out;
  const std::size_t looked_at = std::min(pins.size(), kMaxMapPins);
  for (std::size_t i = 0; i < looked_at; ++i) {
    const MapPin& pin = pins[i];
    // Must come before the clamp, which would pass NaN through unchanged.
    if (!std::isfinite(pin.x) || !std::isfinite(pin.y)) continue;
    MapPin clean;
    // Keeps at most 40 ASCII letters and digits, so "pin-7" becomes "pin7".
    for (char c : pin.id) {
      if (clean.id.size() == 40) break;
      if (is_ascii_alnum(c)) clean.id.push_back(c);
    }
    clean.x = std::clamp(pin.x, 0.0, 1.0);
    clean.y = std::clamp(pin.y, 0.0, 1.0);
    clean.label = excerpt_text(pin.label, 80);
    // Checks only the form of the id, not whether such a note exists; a malformed one leaves the
    // pin without a note.
    clean.note = is_note_id(pin.note) ? pin.note : std::string();
    out.push_back(std::move(clean));
  }
  return out;
}

// No map given means the note's map is removed.
support::Result<void, StoreError> set_note_map(OpenBook& book, std::string_view id,
                                               const std::optional<NoteMap>& map) {
  LW_TRY(Note note, read_note(book, id));
  if (!map) {
    note.map.reset();
  } else {
    std::error_code ec;
    // The name is checked before it becomes part of a path. With ec, a file system error counts as
    // no such picture instead of throwing.
    if (!is_picture_name(map->image) ||
        !fs::is_regular_file(book.folder / "assets" / map->image, ec)) {
      return support::err(invalid_input(kNotABookPicture));
    }
    note.map = NoteMap{map->image, clean_map_pins(map->pins)};
  }
  note.modified_at = timestamp_now();
  return write_note(book, note, BackupPolicy{30, std::chrono::seconds(0)});
}

}  // namespace lw::store

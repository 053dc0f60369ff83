// Notes: one side file per note, notes/<id>.json, with its header (title,
// kind, aliases, tags, fields), its document and an optional picture map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/backups.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct OpenBook;

struct MapPin {
  std::string id;
  double x = 0;
  double y = 0;
  std::string label;
  std::string note;
};

struct NoteMap {
  std::string image;
  std::vector<MapPin> pins;
};

struct Note {
  std::uint32_t format_version = 1;
  std::string id;
  std::uint64_t seq = 0;
  std::string created_at;
  std::string modified_at;
  std::string type = "idea";
  std::string title;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::map<std::string, std::string> fields;
  json::Held content;
  std::optional<NoteMap> map;
  json::Extra extra;
};

// The editable header of a note, as `update_note` sends it.
struct NoteDetails {
  std::string title;
  std::string type;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::map<std::string, std::string> fields;
};

struct NoteSummary {
  std::string id;
  std::string type;
  std::string title;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::string modified_at;
  std::uint64_t words = 0;
  std::string excerpt;
  std::map<std::string, std::string> fields;
};

inline constexpr std::size_t kMaxNotes = 5000;
inline constexpr std::size_t kMaxNoteDocBytes = 12'000'000;

// 1 to 40 ASCII letters or digits: the ids that may name a file.
bool is_note_id(std::string_view id);
// 1 to 40 lower-case ASCII letters, digits or hyphens.
bool is_note_kind(std::string_view kind);

// Words of `text` joined by single blanks, then its first `n` characters.
std::string excerpt_text(std::string_view text, std::size_t n);
// Aliases and tags: cleaned to 80 characters, empty and repeated ones (ASCII
// case aside) dropped, at most 30.
std::vector<std::string> clean_name_list(const std::vector<std::string>& names);
// Field names cleaned to 80 characters, texts trimmed and cut to 2000; empty
// pairs dropped; of two names that clean alike the later one wins.
std::map<std::string, std::string> clean_note_fields(
    const std::map<std::string, std::string>& fields);

// The note file's JSON form, also what `get_note` and `delete_note` send.
support::Result<Note, std::string> note_from_json(const nlohmann::json& value);
nlohmann::ordered_json note_to_json(const Note& note);
support::Result<NoteMap, std::string> note_map_from_json(const nlohmann::json& value);
support::Result<NoteDetails, std::string> note_details_from_json(const nlohmann::json& value);
nlohmann::ordered_json note_summary_to_json(const NoteSummary& summary);

NoteSummary make_note_summary(const Note& note);

support::Result<Note, StoreError> read_note(const OpenBook& book, std::string_view id);
// Every readable note of the book in `seq` order. Never fails.
std::vector<Note> load_all_notes(const OpenBook& book);
support::Result<void, StoreError> write_note(OpenBook& book, const Note& note,
                                             const BackupPolicy& policy);

support::Result<NoteSummary, StoreError> create_note_file(OpenBook& book, std::string_view kind,
                                                          std::string_view title);
support::Result<NoteSummary, StoreError> update_note_details(OpenBook& book, std::string_view id,
                                                             const NoteDetails& details);
support::Result<void, StoreError> save_note_doc(OpenBook& book, std::string_view id,
                                                const nlohmann::json& doc);
support::Result<Note, StoreError> delete_note_file(OpenBook& book, std::string_view id);
support::Result<void, StoreError> restore_note_file(OpenBook& book, const Note& note);
// Summaries sorted by fully lower-cased title, byte order, stable.
std::vector<NoteSummary> list_note_summaries(const OpenBook& book);

}  // namespace lw::store

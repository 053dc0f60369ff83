#include "lw-store/notes.h"

#include <algorithm>
#include <system_error>

#include "lw-json/json.h"
#include "lw-store/doc_text.h"
#include "lw-store/side_file.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteGone = "That note is no longer in the book.";
constexpr std::string_view kBadKind = "That isn't a kind of note.";
constexpr std::string_view kNoTitle = "Give the note a name first.";
constexpr std::string_view kTooMany =
    "There are too many notes. Delete the ones you no longer need first.";
constexpr std::string_view kNotADoc = "That doesn't look like a note, so it was not saved.";
constexpr std::string_view kTooLarge =
    "This note is too large to save as one piece. Split it into smaller notes.";
constexpr std::string_view kCannotPutBack = "That note couldn't be put back.";
constexpr std::string_view kBadIdToWrite =
    "That note's name on disk isn't valid, so it was not saved.";

constexpr BackupPolicy kEveryChange{30, std::chrono::seconds(0)};
constexpr BackupPolicy kDocumentSave{30, std::chrono::seconds(300)};

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string note_rel(std::string_view id) { return "notes/" + std::string(id) + ".json"; }

SideFile note_file(std::string_view id) { return SideFile{note_rel(id), "a note"}; }

support::Result<Note, std::string> parse_note_bytes(std::string_view bytes) {
  return parse_record_with_content<Note>(bytes,
                                         [](const nlohmann::json& v) { return note_from_json(v); });
}

nlohmann::ordered_json pin_to_json(const MapPin& pin) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = pin.id;
  j["x"] = pin.x;
  j["y"] = pin.y;
  j["label"] = pin.label;
  j["note"] = pin.note;
  return j;
}

}  // namespace

bool is_note_id(std::string_view id) {
  return !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), is_ascii_alnum);
}

bool is_note_kind(std::string_view kind) {
  return !kind.empty() && kind.size() <= 40 && std::all_of(kind.begin(), kind.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string excerpt_text(std::string_view text, std::size_t n) {
  return std::string(text::truncate_scalars(text::collapse_white_space(text), n));
}

std::vector<std::string> clean_name_list(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::vector<std::string> folded;
  for (const auto& name : names) {
    if (out.size() == 30) break;
    std::string clean = excerpt_text(name, 80);
    if (clean.empty()) continue;
    std::string key = text::ascii_lower(clean);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
    folded.push_back(std::move(key));
    out.push_back(std::move(clean));
  }
  return out;
}

std::map<std::string, std::string> clean_note_fields(
    const std::map<std::string, std::string>& fields) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : fields) {
    std::string clean_name = excerpt_text(name, 80);
    std::string clean_value(text::truncate_scalars(text::trim_white_space(value), 2000));
    if (clean_name.empty() || clean_value.empty()) continue;
    out[std::move(clean_name)] = std::move(clean_value);
  }
  return out;
}

support::Result<NoteMap, std::string> note_map_from_json(const nlohmann::json& value) {
  RecordReader r(value, "map");
  NoteMap map;
  map.image = r.text("image");
  if (const auto* pins = r.find("pins")) {
    if (!pins->is_array()) {
      r.fail("map: key \"pins\" must be an array");
    } else {
      for (std::size_t i = 0; i < pins->size() && r.ok(); ++i) {
        RecordReader p((*pins)[i], "pin " + std::to_string(i + 1));
        MapPin pin;
        pin.id = p.text("id");
        pin.x = p.number("x");
        pin.y = p.number("y");
        pin.label = p.text_or("label", "");
        pin.note = p.text_or("note", "");
        if (!p.ok()) r.fail(p.error());
        map.pins.push_back(std::move(pin));
      }
    }
  }
  if (!r.ok()) return support::err(r.error());
  return map;
}

support::Result<Note, std::string> note_from_json(const nlohmann::json& value) {
  RecordReader r(value, "note");
  Note n;
  n.format_version = r.u32_or("formatVersion", 0);
  n.id = r.text("id");
  n.seq = r.u64_or("seq", 0);
  n.created_at = r.text("createdAt");
  n.modified_at = r.text_or("modifiedAt", "");
  n.type = r.text_or("type", "idea");
  n.title = r.text("title");
  n.aliases = r.texts_or_empty("aliases");
  n.tags = r.texts_or_empty("tags");
  n.fields = r.text_map_or_empty("fields");
  n.content = r.any("content");
  if (const auto* map = r.find("map"); map && !map->is_null()) {
    auto m = note_map_from_json(*map);
    if (m) {
      n.map = std::move(m).value();
    } else {
      r.fail("note: " + m.error());
    }
  }
  if (!r.ok()) return support::err(r.error());
  n.extra = r.extra();
  return n;
}

nlohmann::ordered_json note_to_json(const Note& n) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["formatVersion"] = n.format_version;
  j["id"] = n.id;
  j["seq"] = n.seq;
  j["createdAt"] = n.created_at;
  j["modifiedAt"] = n.modified_at;
  j["type"] = n.type;
  j["title"] = n.title;
  j["aliases"] = n.aliases;
  j["tags"] = n.tags;
  j["fields"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : n.fields) j["fields"][k] = v;
  j["content"] = n.content;
  if (n.map) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["image"] = n.map->image;
    map["pins"] = nlohmann::ordered_json::array();
    for (const auto& pin : n.map->pins) map["pins"].push_back(pin_to_json(pin));
    j["map"] = std::move(map);
  }
  json::append_extra(j, n.extra);
  return j;
}

support::Result<NoteDetails, std::string> note_details_from_json(const nlohmann::json& value) {
  RecordReader r(value, "details");
  NoteDetails d;
  d.title = r.text("title");
  d.type = r.text("type");
  d.aliases = r.texts_or_empty("aliases");
  d.tags = r.texts_or_empty("tags");
  d.fields = r.text_map_or_empty("fields");
  if (!r.ok()) return support::err(r.error());
  return d;
}

nlohmann::ordered_json note_summary_to_json(const NoteSummary& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = s.id;
  j["type"] = s.type;
  j["title"] = s.title;
  j["aliases"] = s.aliases;
  j["tags"] = s.tags;
  j["modifiedAt"] = s.modified_at;
  j["words"] = s.words;
  j["excerpt"] = s.excerpt;
  j["fields"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : s.fields) j["fields"][k] = v;
  return j;
}

NoteSummary make_note_summary(const Note& n) {
  std::string plain;
  doc_plain_text(n.content, plain);
  return NoteSummary{n.id,
                     n.type,
                     n.title,
                     n.aliases,
                     n.tags,
                     n.modified_at,
                     count_doc_words(n.content),
                     excerpt_text(plain, 160),
                     n.fields};
}

support::Result<Note, StoreError> read_note(const fs::path& book, std::string_view id) {
  std::error_code ec;
  if (!is_note_id(id) || !fs::exists(book / note_rel(id), ec)) {
    return support::err(invalid_input(kNoteGone));
  }
  LW_TRY(auto note, read_side_file<Note>(book, note_file(id), parse_note_bytes));
  if (!note) {
    // Vanished between the check and the read.
    Note empty;
    empty.content = nullptr;
    return empty;
  }
  return std::move(*note);
}

std::vector<Note> load_all_notes(const fs::path& book) {
  std::vector<Note> notes;
  for (const std::string& name : list_side_folder(book / "notes")) {
    if (name.size() < 5 || !name.ends_with(".json")) continue;
    auto note = read_note(book, std::string_view(name).substr(0, name.size() - 5));
    if (note) notes.push_back(std::move(note).value());
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Note& a, const Note& b) { return a.seq < b.seq; });
  return notes;
}

support::Result<void, StoreError> write_note(const fs::path& book, const Note& note,
                                             const BackupPolicy& policy) {
  if (!is_note_id(note.id)) return support::err(invalid_input(kBadIdToWrite));
  std::error_code ec;
  fs::create_directories(book / "notes", ec);
  if (ec) return support::err(store_io_error("saving a note", ec));
  return write_side_file(book, note_file(note.id), policy, json::write_compact(note_to_json(note)));
}

support::Result<NoteSummary, StoreError> create_note_file(const fs::path& book,
                                                          std::string_view kind,
                                                          std::string_view title) {
  if (!is_note_kind(kind)) return support::err(invalid_input(kBadKind));
  std::string clean_title = excerpt_text(title, 120);
  if (clean_title.empty()) return support::err(invalid_input(kNoTitle));
  const std::vector<Note> notes = load_all_notes(book);
  if (notes.size() >= kMaxNotes) return support::err(invalid_input(kTooMany));
  Note n;
  n.format_version = 1;
  n.created_at = timestamp_now();
  n.modified_at = n.created_at;
  n.id = new_id('n');
  n.seq = notes.empty() ? 1 : notes.back().seq + 1;
  n.type = std::string(kind);
  n.title = std::move(clean_title);
  n.content = {{"type", "doc"}, {"content", {{{"type", "paragraph"}}}}};
  LW_TRY_VOID(write_note(book, n, kEveryChange));
  return make_note_summary(n);
}

support::Result<NoteSummary, StoreError> update_note_details(const fs::path& book,
                                                             std::string_view id,
                                                             const NoteDetails& details) {
  if (!is_note_kind(details.type)) return support::err(invalid_input(kBadKind));
  std::string clean_title = excerpt_text(details.title, 120);
  if (clean_title.empty()) return support::err(invalid_input(kNoTitle));
  LW_TRY(Note n, read_note(book, id));
  n.title = std::move(clean_title);
  n.type = details.type;
  n.aliases = clean_name_list(details.aliases);
  n.tags = clean_name_list(details.tags);
  n.fields = clean_note_fields(details.fields);
  n.modified_at = timestamp_now();
  LW_TRY_VOID(write_note(book, n, kEveryChange));
  return make_note_summary(n);
}

support::Result<void, StoreError> save_note_doc(const fs::path& book, std::string_view id,
                                                const nlohmann::json& doc) {
  const auto type = doc.is_object() ? doc.find("type") : doc.end();
  if (!doc.is_object() || type == doc.end() || *type != "doc") {
    return support::err(invalid_input(kNotADoc));
  }
  if (json::write_compact(doc).size() > kMaxNoteDocBytes) {
    return support::err(invalid_input(kTooLarge));
  }
  LW_TRY(Note n, read_note(book, id));
  n.content = doc;
  n.modified_at = timestamp_now();
  return write_note(book, n, kDocumentSave);
}

support::Result<Note, StoreError> delete_note_file(const fs::path& book, std::string_view id) {
  LW_TRY(Note n, read_note(book, id));
  LW_TRY_VOID(backup_file(book, note_rel(id), kEveryChange));
  std::error_code ec;
  fs::remove(book / note_rel(id), ec);
  if (ec) return support::err(store_io_error("deleting a note", ec));
  return n;
}

support::Result<void, StoreError> restore_note_file(const fs::path& book, const Note& note) {
  if (!is_note_id(note.id) || note.content.is_null()) {
    return support::err(invalid_input(kCannotPutBack));
  }
  std::error_code ec;
  if (fs::exists(book / note_rel(note.id), ec)) return {};
  return write_note(book, note, kEveryChange);
}

std::vector<NoteSummary> list_note_summaries(const fs::path& book) {
  struct Keyed {
    std::string key;
    NoteSummary summary;
  };
  std::vector<Keyed> keyed;
  for (const Note& n : load_all_notes(book)) {
    keyed.push_back({text::to_lower(n.title), make_note_summary(n)});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<NoteSummary> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.summary));
  return out;
}

}  // namespace lw::store

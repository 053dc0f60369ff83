/*
 * Keeps each note as one JSON file under notes/ and offers the operations to list, create, change,
 * delete and restore them. The record tables near the top tie struct members to JSON keys and
 * serve both reading and writing. Changes follow one pattern: check the input, read the stored
 * note, alter some members, and write the whole note back through write_note. User input passes
 * through the cleaning helpers first, which cut long text and drop blank entries.
 */
#include "lw-store/notes.h"

#include <algorithm>
#include <system_error>

#include "lw-json/record.h"
#include "lw-store/doc_text.h"
#include "lw-store/open_book.h"
#include "lw-store/side_file.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"
#include "record_content.h"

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

// Used for creating, changing details, deleting and restoring. Document saves use the policy
// below, which has the same count but a span of five minutes instead of zero.
constexpr BackupPolicy kEveryChange{30, std::chrono::seconds(0)};
constexpr BackupPolicy kDocumentSave{30, std::chrono::seconds(300)};

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The path relative to the book folder. The id goes in unchecked, so callers test it with
// is_note_id first.
std::string note_rel(std::string_view id) { return "notes/" + std::string(id) + ".json"; }

SideFile note_file(std::string_view id) { return SideFile{note_rel(id), "a note"}; }

support::Result<Note, std::string> parse_note_bytes(std::string_view bytes) {
  return parse_record_with_content<Note>(bytes,
                                         [](const nlohmann::json& v) { return note_from_json(v); });
}

// The tables for pins, maps and notes must stay in this order, because each later one takes the
// address of the record before it. The strings are the keys in the stored files; changing one
// would make existing notes lose that value or fail to read.
constexpr json::Field<MapPin> kPinFields[] = {
    json::field<&MapPin::id>("id"),
    json::field<&MapPin::x>("x"),
    json::field<&MapPin::y>("y"),
    json::field<&MapPin::label>("label", json::Need::Optional),
    json::field<&MapPin::note>("note", json::Need::Optional),
};
constexpr json::Record<MapPin> kPin{kPinFields};

constexpr json::Field<NoteMap> kMapFields[] = {
    json::field<&NoteMap::image>("image"),
    json::field<&NoteMap::pins, &kPin>("pins", json::Need::Optional),
};
constexpr json::Record<NoteMap> kMap{kMapFields};

// Id, creation time, title and content are required, and a file without one of them isn't a valid
// note. The map key is left out on writing when the note has no map.
constexpr json::Field<Note> kNoteFields[] = {
    json::field<&Note::format_version>("formatVersion", json::Need::Optional),
    json::field<&Note::id>("id"),
    json::field<&Note::seq>("seq", json::Need::Optional),
    json::field<&Note::created_at>("createdAt"),
    json::field<&Note::modified_at>("modifiedAt", json::Need::Optional),
    json::field<&Note::type>("type", json::Need::Optional),
    json::field<&Note::title>("title"),
    json::field<&Note::aliases>("aliases", json::Need::Optional),
    json::field<&Note::tags>("tags", json::Need::Optional),
    json::field<&Note::fields>("fields", json::Need::Optional),
    json::field<&Note::content>("content"),
    json::field<&Note::map, &kMap>("map", json::Need::Optional, json::Emit::UnlessNull),
};
constexpr json::Record<Note> kNote{kNoteFields, &Note::extra};

// Used for reading only. Title and type must be given; the lists and fields may be absent.
constexpr json::Field<NoteDetails> kDetailsFields[] = {
    json::field<&NoteDetails::title>("title"),
    json::field<&NoteDetails::type>("type"),
    json::field<&NoteDetails::aliases>("aliases", json::Need::Optional),
    json::field<&NoteDetails::tags>("tags", json::Need::Optional),
    json::field<&NoteDetails::fields>("fields", json::Need::Optional),
};
constexpr json::Record<NoteDetails> kDetails{kDetailsFields};

// Used for writing only, so no key is marked optional.
constexpr json::Field<NoteSummary> kSummaryFields[] = {
    json::field<&NoteSummary::id>("id"),
    json::field<&NoteSummary::type>("type"),
    json::field<&NoteSummary::title>("title"),
    json::field<&NoteSummary::aliases>("aliases"),
    json::field<&NoteSummary::tags>("tags"),
    json::field<&NoteSummary::modified_at>("modifiedAt"),
    json::field<&NoteSummary::words>("words"),
    json::field<&NoteSummary::excerpt>("excerpt"),
    json::field<&NoteSummary::fields>("fields"),
};
constexpr json::Record<NoteSummary> kSummary{kSummaryFields};

}  // namespace

// Ids become file names. Allowing only ASCII letters and digits rules out slashes and dots, so an
// id can't lead out of notes/. The empty id is refused as well.
bool is_note_id(std::string_view id) {
  return !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), is_ascii_alnum);
}

// Stricter than an id in case, but with hyphens allowed: "side-plot" passes, "Place" and "side
// plot" don't.
bool is_note_kind(std::string_view kind) {
  return !kind.empty() && kind.size() <= 40 && std::all_of(kind.begin(), kind.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// White space is collapsed before the cut, so runs of spaces or line breaks don't use up the n
// characters. The cut counts code points, not bytes, and so doesn't split a UTF-8 sequence.
std::string excerpt_text(std::string_view text, std::size_t n) {
  return std::string(text::truncate_scalars(text::collapse_white_space(text), n));
}

// Used for aliases and tags. Of names that differ only in ASCII case the first spelling stays:
// "Mira", "mira", "Ann" become "Mira", "Ann".
std::vector<std::string> clean_name_list(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::vector<std::string> folded;
  for (const auto& name : names) {
    // Counts the names kept, so blanks and repeats don't use up the limit of 30.
    if (out.size() == 30) break;
    std::string clean = excerpt_text(name, 80);
    if (clean.empty()) continue;
    // Made from the shortened name, so two long names that agree in their first 80 characters
    // count as the same.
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
    // Values are only trimmed at the ends, unlike names, so line breaks inside them survive.
    std::string clean_value(text::truncate_scalars(text::trim_white_space(value), 2000));
    if (clean_name.empty() || clean_value.empty()) continue;
    // If two names come out alike after cleaning, the later one in map order replaces the earlier.
    // Names that differ in case stay apart.
    out[std::move(clean_name)] = std::move(clean_value);
  }
  return out;
}

support::Result<NoteMap, std::string> note_map_from_json(const nlohmann::json& value) {
  return json::read_record(value, kMap);
}

support::Result<Note, std::string> note_from_json(const nlohmann::json& value) {
  Note start;
  // The reader starts from this object, so the zero stays when the key is absent. New notes get 1
  // in create_note_file.
  start.format_version = 0;  // a note that names no version is from before versioning
  return json::read_record(value, kNote, std::move(start));
}

nlohmann::ordered_json note_to_json(const Note& n) { return json::write_record(n, kNote); }

support::Result<NoteDetails, std::string> note_details_from_json(const nlohmann::json& value) {
  return json::read_record(value, kDetails);
}

nlohmann::ordered_json note_summary_to_json(const NoteSummary& s) {
  return json::write_record(s, kSummary);
}

// Flattens the document once for the excerpt, which holds at most 160 characters; the words are
// counted from the document itself.
NoteSummary make_note_summary(const Note& n) {
  std::string plain;
  doc_plain_text(*n.content, plain);
  return NoteSummary{n.id,
                     n.type,
                     n.title,
                     n.aliases,
                     n.tags,
                     n.modified_at,
                     count_doc_words(*n.content),
                     excerpt_text(plain, 160),
                     n.fields};
}

// A malformed id gives the same error as a missing note, and the form is tested before the path is
// built.
support::Result<Note, StoreError> read_note(const OpenBook& book, std::string_view id) {
  std::error_code ec;
  if (!is_note_id(id) || !fs::exists(book.folder / note_rel(id), ec)) {
    return support::err(invalid_input(kNoteGone));
  }
  LW_TRY(auto note, read_side_file<Note>(book.folder, note_file(id), parse_note_bytes));
  // The null content marks a note that wasn't there; restore_note_file refuses to write one like
  // it.
  if (!note) {
    // Vanished between the check and the read.
    Note empty;
    *empty.content = nullptr;
    return empty;
  }
  return std::move(*note);
}

// Returns the notes by ascending seq, which create_note_file relies on. A file that read_note
// reports as an error is left out, so one damaged note doesn't block the rest.
std::vector<Note> load_all_notes(const OpenBook& book) {
  std::vector<Note> notes;
  for (const std::string& name : list_side_folder(book.folder / "notes")) {
    if (name.size() < 5 || !name.ends_with(".json")) continue;
    // Cuts off ".json": "n12.json" is read as the note "n12". A file whose stem isn't a valid id
    // is refused by read_note and skipped.
    auto note = read_note(book, std::string_view(name).substr(0, name.size() - 5));
    if (note) notes.push_back(std::move(note).value());
  }
  // Notes with the same seq keep the order of the folder listing.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Note& a, const Note& b) { return a.seq < b.seq; });
  return notes;
}

// The common way to disk for all changes to notes. The id is checked here again because it comes
// from the note itself, which may have been read from a file or handed in by a caller.
support::Result<void, StoreError> write_note(OpenBook& book, const Note& note,
                                             const BackupPolicy& policy) {
  if (!is_note_id(note.id)) return support::err(invalid_input(kBadIdToWrite));
  std::error_code ec;
  // Makes the folder for the first note; an existing folder is no error.
  fs::create_directories(book.folder / "notes", ec);
  if (ec) return support::err(store_io_error("saving a note", ec));
  return write_side_file(book.folder, note_file(note.id), policy,
                         json::write_compact(note_to_json(note)));
}

// Both inputs are checked before any note is loaded. The title is cut to 120 characters, and one
// that comes out empty is refused.
support::Result<NoteSummary, StoreError> create_note_file(OpenBook& book, std::string_view kind,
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
  // The notes are sorted by seq, so the last has the highest: after 1, 2 and 5 the new note gets
  // 6. Gaps left by deleted notes in between aren't filled.
  n.seq = notes.empty() ? 1 : notes.back().seq + 1;
  n.type = std::string(kind);
  n.title = std::move(clean_title);
  *n.content = {{"type", "doc"}, {"content", {{{"type", "paragraph"}}}}};
  LW_TRY_VOID(write_note(book, n, kEveryChange));
  return make_note_summary(n);
}

// Replaces all the editable details at once, so a list left out of the request is emptied, not
// kept. Id, seq, creation time, content and map come from the stored note and stay as they are.
support::Result<NoteSummary, StoreError> update_note_details(OpenBook& book, std::string_view id,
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

support::Result<void, StoreError> save_note_doc(OpenBook& book, std::string_view id,
                                                const nlohmann::json& doc) {
  // The lookup runs only on an object; for anything else the end iterator stands in, and the test
  // below refuses the value.
  const auto type = doc.is_object() ? doc.find("type") : doc.end();
  if (!doc.is_object() || type == doc.end() || *type != "doc") {
    return support::err(invalid_input(kNotADoc));
  }
  // Measures the bytes of the compact form, which is also how write_note stores it. The limit
  // covers the document alone, without title or fields.
  if (json::write_compact(doc).size() > kMaxNoteDocBytes) {
    return support::err(invalid_input(kTooLarge));
  }
  LW_TRY(Note n, read_note(book, id));
  n.content = doc;
  n.modified_at = timestamp_now();
  return write_note(book, n, kDocumentSave);
}

// Returns the deleted note, so that the caller can hand it to restore_note_file to undo the
// deletion.
support::Result<Note, StoreError> delete_note_file(OpenBook& book, std::string_view id) {
  LW_TRY(Note n, read_note(book, id));
  // The backup must succeed first; if it fails, the note stays where it is.
  LW_TRY_VOID(backup_file(book.folder, note_rel(id), kEveryChange));
  std::error_code ec;
  fs::remove(book.folder / note_rel(id), ec);
  if (ec) return support::err(store_io_error("deleting a note", ec));
  return n;
}

support::Result<void, StoreError> restore_note_file(OpenBook& book, const Note& note) {
  if (!is_note_id(note.id) || note.content->is_null()) {
    return support::err(invalid_input(kCannotPutBack));
  }
  std::error_code ec;
  // A file that is already there wins: the call succeeds without writing, so newer content isn't
  // replaced by the older note.
  if (fs::exists(book.folder / note_rel(note.id), ec)) return {};
  return write_note(book, note, kEveryChange);
}

// Sorted by lower-cased title; equal titles stay in seq order, since the sort is stable and the
// notes arrive that way.
std::vector<NoteSummary> list_note_summaries(const OpenBook& book) {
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

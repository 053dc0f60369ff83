/*
 * Keeps named copies of a chapter's document as one JSON file each under snapshots/, and can put
 * such a copy back into the chapter. Saving goes from the binder entry through make_version to
 * write_version; listing, renaming, restoring and deleting go through read_version, which checks
 * the id before a path is built from it. Nothing is cached: the size of the list and the next
 * sequence number are worked out from the folder at each save. Going back to a version first saves
 * the current text as a version of its own.
 */
#include "lw-store/versions.h"

#include <algorithm>
#include <system_error>

#include "lw-json/record.h"
#include "lw-store/doc_text.h"
#include "lw-store/notes.h"
#include "lw-store/open_book.h"
#include "lw-store/side_file.h"
#include "lw-text/unicode.h"
#include "record_content.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGone = "That version is no longer saved.";
constexpr std::string_view kTooLarge =
    "That chapter is too large to keep as a version. Split it into smaller chapters.";
constexpr std::string_view kTooMany =
    "There are too many saved versions. Delete the ones you no longer need first.";
constexpr std::string_view kNoName = "Give this version a name first.";
constexpr std::string_view kChapterGone =
    "The chapter this version belongs to has been deleted. Restore the chapter first.";
constexpr std::string_view kCannotPutBack = "That version couldn't be put back.";

const BackupPolicy kVersionPolicy{5, std::chrono::seconds(0)};

// Does no checking itself, so the id has to pass is_note_id before the result is used on disk.
std::string version_rel(std::string_view id) { return "snapshots/" + std::string(id) + ".json"; }

SideFile version_file(std::string_view id) { return SideFile{version_rel(id), "a saved version"}; }

support::Result<Snapshot, std::string> parse_snapshot_bytes(std::string_view bytes) {
  return parse_record_with_content<Snapshot>(
      bytes, [](const nlohmann::json& v) { return snapshot_from_json(v); });
}

// The file holds the summary's keys in the same order, between the format
// and the document.
constexpr json::Field<Snapshot> kSnapshotFields[] = {
    json::field<&Snapshot::format_version>("formatVersion", json::Need::Optional),
    json::field<&Snapshot::id>("id"),
    json::field<&Snapshot::seq>("seq", json::Need::Optional),
    json::field<&Snapshot::created_at>("createdAt"),
    json::field<&Snapshot::unit_id>("unitId"),
    json::field<&Snapshot::unit_title>("unitTitle"),
    json::field<&Snapshot::name>("name"),
    json::field<&Snapshot::words>("words"),
    json::field<&Snapshot::content>("content"),
};
constexpr json::Record<Snapshot> kSnapshot{kSnapshotFields, &Snapshot::extra};

constexpr json::Field<VersionSummary> kSummaryFields[] = {
    json::field<&VersionSummary::id>("id"),
    json::field<&VersionSummary::seq>("seq"),
    json::field<&VersionSummary::created_at>("createdAt"),
    json::field<&VersionSummary::unit_id>("unitId"),
    json::field<&VersionSummary::unit_title>("unitTitle"),
    json::field<&VersionSummary::name>("name"),
    json::field<&VersionSummary::words>("words"),
};
constexpr json::Record<VersionSummary> kSummary{kSummaryFields};

// The pointer leads into the book's own unit list and holds only until that list changes; it is
// null when no unit has the id.
const UnitRef* find_unit(const OpenBook& book, std::string_view id) {
  for (const auto& u : book.project.units) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

}  // namespace

support::Result<Snapshot, std::string> snapshot_from_json(const nlohmann::json& value) {
  Snapshot start;
  start.format_version = 0;  // a version that names no format is from before versioning
  return json::read_record(value, kSnapshot, std::move(start));
}

nlohmann::ordered_json snapshot_to_json(const Snapshot& s) {
  return json::write_record(s, kSnapshot);
}

VersionSummary version_summary(const Snapshot& s) {
  // Values go in by position, and the unit id, unit title and name are neighbouring strings, so a
  // swapped pair would still compile.
  return VersionSummary{s.id, s.seq, s.created_at, s.unit_id, s.unit_title, s.name, s.words};
}

nlohmann::ordered_json version_summary_to_json(const VersionSummary& s) {
  return json::write_record(s, kSummary);
}

// The result can be empty: make_version then uses a stock name, while rename_version refuses it.
std::string clean_version_name(std::string_view name) { return excerpt_text(name, 120); }

support::Result<VersionSummary, StoreError> save_unit_version(OpenBook& book,
                                                              std::string_view unit_id,
                                                              std::string_view name) {
  const UnitRef* unit = find_unit(book, unit_id);
  if (!unit) return support::err(no_such_unit(unit_id));
  const std::string title = unit->title;
  LW_TRY(nlohmann::json doc, read_unit_doc(book, unit_id));
  return make_version(book, unit_id, title, clean_version_name(name), doc);
}

support::Result<VersionSummary, StoreError> make_version(OpenBook& book, std::string_view unit_id,
                                                         std::string_view unit_title,
                                                         std::string_view name,
                                                         const nlohmann::json& doc) {
  // Measures the document alone as compact JSON in bytes, without the id, title and name stored
  // around it; exactly kMaxVersionBytes still passes.
  if (json::write_compact(doc).size() > kMaxVersionBytes) {
    return support::err(invalid_input(kTooLarge));
  }
  // Versions of every chapter share one limit and one sequence, and files that can't be read count
  // towards neither.
  const std::vector<Snapshot> versions = list_versions(book);
  if (versions.size() >= kMaxVersions) return support::err(invalid_input(kTooMany));
  Snapshot s;
  s.format_version = 1;
  s.id = new_id('s');
  // The list is sorted by seq, so the last entry holds the highest: after 1, 2 and 5 the next is
  // 6, and gaps are not filled.
  s.seq = versions.empty() ? 1 : versions.back().seq + 1;
  s.created_at = timestamp_now();
  s.unit_id = std::string(text::truncate_scalars(unit_id, 60));
  s.unit_title = std::string(text::truncate_scalars(text::trim_white_space(unit_title), 200));
  s.name = name.empty() ? std::string("Saved version") : std::string(name);
  s.words = count_doc_words(doc);
  s.content = doc;
  LW_TRY_VOID(write_version(book, s));
  return version_summary(s);
}

std::vector<Snapshot> list_versions(const OpenBook& book) {
  std::vector<Snapshot> out;
  for (const std::string& name : list_side_folder(book.folder / "snapshots")) {
    if (name.size() <= 4 || !name.ends_with(".json")) continue;
    // Cutting off ".json" turns "s12.json" into the id "s12". A file that can't be read as a
    // version is left out, so one damaged file doesn't hide the others.
    auto s = read_version(book, std::string_view(name).substr(0, name.size() - 5));
    if (s) out.push_back(std::move(s).value());
  }
  // Versions with an equal seq stay in the order the folder listing gave them.
  std::stable_sort(out.begin(), out.end(),
                   [](const Snapshot& a, const Snapshot& b) { return a.seq < b.seq; });
  return out;
}

support::Result<Snapshot, StoreError> read_version(const OpenBook& book, std::string_view id) {
  std::error_code ec;
  // The id rule comes first so that no path is built from an unchecked id. An error while looking
  // for the file also counts as gone.
  if (!is_note_id(id) || !fs::exists(book.folder / version_rel(id), ec)) {
    return support::err(invalid_input(kGone));
  }
  LW_TRY(auto s, read_side_file<Snapshot>(book.folder, version_file(id), parse_snapshot_bytes));
  if (!s) return support::err(invalid_input(kGone));  // vanished since the check
  return std::move(*s);
}

support::Result<void, StoreError> write_version(OpenBook& book, const Snapshot& s) {
  // Callers pass ids made here or checked by the id rule; never build a path
  // from anything else.
  if (!is_note_id(s.id)) return support::err(invalid_input(kCannotPutBack));
  std::error_code ec;
  // A folder that already exists is no error here, so the first save and later ones take the same
  // path.
  fs::create_directories(book.folder / "snapshots", ec);
  if (ec) return support::err(store_io_error("saving a version", ec));
  return write_side_file(book.folder, version_file(s.id), kVersionPolicy,
                         json::write_compact(snapshot_to_json(s)));
}

support::Result<VersionSummary, StoreError> rename_version(OpenBook& book, std::string_view id,
                                                           std::string_view name) {
  // Rewrites the whole file under the same id with seq and creation time unchanged, so the version
  // keeps its place in the list.
  LW_TRY(Snapshot s, read_version(book, id));
  std::string clean = clean_version_name(name);
  if (clean.empty()) return support::err(invalid_input(kNoName));
  s.name = std::move(clean);
  LW_TRY_VOID(write_version(book, s));
  return version_summary(s);
}

support::Result<RestoredVersion, StoreError> restore_version(OpenBook& book, std::string_view id) {
  LW_TRY(Snapshot s, read_version(book, id));
  const UnitRef* unit = find_unit(book, s.unit_id);
  if (!unit) return support::err(invalid_input(kChapterGone));
  const std::string title = unit->title;
  LW_TRY(nlohmann::json current, read_unit_doc(book, s.unit_id));
  const std::string auto_name =
      clean_version_name("Before going back to \u201C" + s.name + "\u201D");
  // Must come before save_chapter: when this copy can't be made, for instance at the version
  // limit, the chapter is still untouched. If the save after it fails, the automatic version stays
  // in the list.
  LW_TRY(VersionSummary automatic, make_version(book, s.unit_id, title, auto_name, current));
  // Takes the book's own number of backups to keep, but with a zero duration in place of the
  // book's setting.
  const BackupPolicy policy{book.policy.keep, std::chrono::seconds(0)};
  LW_TRY(SaveResult saved, save_chapter(book, s.unit_id, *s.content, policy));
  return RestoredVersion{std::move(automatic), std::move(saved)};
}

support::Result<Snapshot, StoreError> delete_version(OpenBook& book, std::string_view id) {
  LW_TRY(Snapshot s, read_version(book, id));
  // The backup comes before the removal, and a failed backup leaves the version where it was. The
  // full snapshot is returned because restore_deleted_version needs its content to write the file
  // again.
  LW_TRY_VOID(backup_file(book.folder, version_rel(id), kVersionPolicy));
  std::error_code ec;
  fs::remove(book.folder / version_rel(id), ec);
  if (ec) return support::err(store_io_error("deleting a version", ec));
  return s;
}

support::Result<void, StoreError> restore_deleted_version(OpenBook& book, const Snapshot& s) {
  if (!is_note_id(s.id) || s.content->is_null()) return support::err(invalid_input(kCannotPutBack));
  std::error_code ec;
  // An existing file counts as success and is not overwritten, so a repeated undo changes nothing.
  // Otherwise the version returns with its old id and seq, and so to its old place.
  if (fs::exists(book.folder / version_rel(s.id), ec)) return {};
  return write_version(book, s);
}

}  // namespace lw::store

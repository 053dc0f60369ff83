/*
 * Keeps pieces of text set aside from a book in one JSON side file, from which they can be found,
 * deleted or put back. Operations load the whole file, and those that change it write the whole
 * list back; nothing is kept in memory between calls. New entries get a seq above all others and
 * go at the end, and an entry that is put back finds its place by that number.
 */
#include "lw-store/graveyard.h"

#include <algorithm>

#include "lw-json/record.h"
#include "lw-store/open_book.h"
#include "lw-store/side_file.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "graveyard.json";
constexpr std::string_view kGone = "That piece is no longer in the graveyard.";
constexpr std::string_view kTooLarge =
    "That text is too large for the graveyard. Cut it in smaller pieces.";
constexpr std::string_view kFull = "The graveyard is full. Delete pieces you no longer need first.";
constexpr std::string_view kNothing = "There was nothing selected to put in the graveyard.";

const SideFile kGraveyard{std::string(kFileName), "the graveyard"};

// Of the fields listed, seq alone may be missing, so an entry stored without one can still be
// read.
constexpr json::Field<GraveEntry> kEntryFields[] = {
    json::field<&GraveEntry::id>("id"),
    json::field<&GraveEntry::seq>("seq", json::Need::Optional),
    json::field<&GraveEntry::buried_at>("buriedAt"),
    json::field<&GraveEntry::from_id>("fromId"),
    json::field<&GraveEntry::from_title>("fromTitle"),
    json::field<&GraveEntry::words>("words"),
    json::field<&GraveEntry::text>("text"),
    json::field<&GraveEntry::content>("content"),
};
constexpr json::Record<GraveEntry> kEntry{kEntryFields, &GraveEntry::extra};

constexpr json::Field<GraveFile> kFileFields[] = {
    json::field<&GraveFile::format_version>("formatVersion", json::Need::Optional),
    json::field<&GraveFile::entries, &kEntry>("entries", json::Need::Optional),
};
constexpr json::Record<GraveFile> kFile{kFileFields, &GraveFile::extra};

constexpr json::Field<GraveSummary> kSummaryFields[] = {
    json::field<&GraveSummary::id>("id"),
    json::field<&GraveSummary::buried_at>("buriedAt"),
    json::field<&GraveSummary::from_id>("fromId"),
    json::field<&GraveSummary::from_title>("fromTitle"),
    json::field<&GraveSummary::words>("words"),
    json::field<&GraveSummary::text>("text"),
};
constexpr json::Record<GraveSummary> kSummary{kSummaryFields};

}  // namespace

support::Result<GraveEntry, std::string> grave_entry_from_json(const nlohmann::json& value) {
  return json::read_record(value, kEntry);
}

support::Result<GraveFile, std::string> grave_file_from_json(const nlohmann::json& value) {
  GraveFile start;
  start.format_version = 0;  // a file that names no version is from before versioning
  return json::read_record(value, kFile, std::move(start));
}

nlohmann::ordered_json grave_entry_to_json(const GraveEntry& e) {
  return json::write_record(e, kEntry);
}

nlohmann::ordered_json grave_file_to_json(const GraveFile& f) {
  return json::write_record(f, kFile);
}

// Leaves out content, seq and extra. The values are given by position, so their order has to match
// the members of GraveSummary.
GraveSummary grave_summary(const GraveEntry& e) {
  return GraveSummary{e.id, e.buried_at, e.from_id, e.from_title, e.words, e.text};
}

nlohmann::ordered_json grave_summary_to_json(const GraveSummary& s) {
  return json::write_record(s, kSummary);
}

support::Result<GraveFile, StoreError> load_graveyard(const OpenBook& book) {
  remove_file_temporaries(book.folder, kFileName);
  RecordParse<GraveFile> parse =
      [](std::string_view bytes) -> support::Result<GraveFile, std::string> {
    auto value = json::parse(bytes);
    if (!value) return support::err(value.error().text());
    return grave_file_from_json(*value);
  };
  LW_TRY(auto file, read_side_file<GraveFile>(book.folder, kGraveyard, parse));
  // No stored file means an empty graveyard, not an error.
  if (!file) return GraveFile{};
  return std::move(*file);
}

support::Result<void, StoreError> write_graveyard(OpenBook& book, const GraveFile& file) {
  return write_side_file(book.folder, kGraveyard, BackupPolicy{30, std::chrono::seconds(0)},
                         json::write_compact(grave_file_to_json(file)));
}

// Text and content have separate limits in bytes, the content measured as compact JSON, the form
// in which it is written. The entry must hold content, since it is dereferenced here.
support::Result<void, StoreError> check_grave_entry_size(const GraveEntry& entry) {
  if (entry.text.size() > kMaxGraveTextBytes ||
      json::write_compact(*entry.content).size() > kMaxGraveContentBytes) {
    return support::err(invalid_input(kTooLarge));
  }
  return {};
}

support::Result<GraveEntry, StoreError> find_grave_entry(const OpenBook& book,
                                                         std::string_view id) {
  LW_TRY(GraveFile file, load_graveyard(book));
  for (auto& e : file.entries) {
    if (e.id == id) return std::move(e);
  }
  return support::err(invalid_input(kGone));
}

// Hands back the whole removed entry, with its seq and content, which is what put_back_grave_entry
// needs to undo the deletion. If the write fails, the caller gets the error instead.
support::Result<GraveEntry, StoreError> delete_grave_entry(OpenBook& book, std::string_view id) {
  LW_TRY(GraveFile file, load_graveyard(book));
  auto it = std::find_if(file.entries.begin(), file.entries.end(),
                         [&](const GraveEntry& e) { return e.id == id; });
  if (it == file.entries.end()) return support::err(invalid_input(kGone));
  GraveEntry removed = std::move(*it);
  file.entries.erase(it);
  LW_TRY_VOID(write_graveyard(book, file));
  return removed;
}

support::Result<void, StoreError> put_back_grave_entry(OpenBook& book, const GraveEntry& entry) {
  LW_TRY_VOID(check_grave_entry_size(entry));
  LW_TRY(GraveFile file, load_graveyard(book));
  for (const auto& e : file.entries) {
    // An entry with this id is already there, so a repeated call succeeds without writing or
    // making a duplicate.
    if (e.id == entry.id) return {};
  }
  // Finds the first entry with a higher seq. With 1, 2 and 5 stored, an entry with 3 goes between
  // 2 and 5, and one with 6 goes at the end. This relies on the list being in order of seq.
  auto at = std::find_if(file.entries.begin(), file.entries.end(),
                         [&](const GraveEntry& e) { return e.seq > entry.seq; });
  file.entries.insert(at, entry);
  return write_graveyard(book, file);
}

support::Result<GraveSummary, StoreError> bury_text_worker(OpenBook& book, std::string_view from_id,
                                                           std::string_view from_title,
                                                           std::string_view text,
                                                           const nlohmann::json& content) {
  // The test is on content, not on text, so a piece that has content but no words can still be
  // buried.
  if (!content.is_array() || content.empty()) return support::err(invalid_input(kNothing));
  LW_TRY(GraveFile file, load_graveyard(book));
  GraveEntry e;
  e.id = new_id('g');
  std::uint64_t highest = 0;
  // Takes the highest seq and not the number of entries: with 1, 2 and 5 stored the new one gets
  // 6, where counting would give 4 and break the order. Once the highest entry is deleted its
  // number can be given out again, so entries are identified by id and not by seq.
  for (const auto& old : file.entries) highest = std::max(highest, old.seq);
  e.seq = highest + 1;
  e.buried_at = timestamp_now();
  e.from_id = std::string(text::truncate_scalars(from_id, 60));
  // Trimming comes before cutting, so that leading white space uses up none of the 200.
  e.from_title = std::string(text::truncate_scalars(text::trim_white_space(from_title), 200));
  e.words = text::count_words(text);
  e.text = std::string(text);
  e.content = content;
  LW_TRY_VOID(check_grave_entry_size(e));
  // A full graveyard refuses the new piece; no older entry is dropped to make room.
  if (file.entries.size() >= kMaxGraveEntries) return support::err(invalid_input(kFull));
  // Stores a copy, because e is still needed for the summary after the write.
  file.entries.push_back(e);
  LW_TRY_VOID(write_graveyard(book, file));
  return grave_summary(e);
}

}  // namespace lw::store

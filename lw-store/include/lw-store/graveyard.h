// The graveyard: pieces of text cut out of chapters, kept in graveyard.json
// in the order of burial.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

// Keeps cut text as whole entries inside one file record, with conversions to and from JSON and
// operations that work on an open book. JSON readers report a fault as plain text, the book
// operations as a StoreError. Loading and finding take the book as const; burying, deleting and
// putting back need it mutable.
struct OpenBook;

struct GraveEntry {
  std::string id;
  std::uint64_t seq = 0;
  std::string buried_at;
  std::string from_id;
  std::string from_title;
  std::uint64_t words = 0;
  std::string text;
  json::Held content;
  json::Extra extra;
};

struct GraveFile {
  // The side-file reader refuses 2 or more as too new, so 1 is the highest version it takes.
  std::uint32_t format_version = 1;
  std::vector<GraveEntry> entries;
  json::Extra extra;
};

// Lacks `seq`, `content` and `extra`, so an entry can't be put back from its summary.
struct GraveSummary {
  std::string id;
  std::string buried_at;
  std::string from_id;
  std::string from_title;
  std::uint64_t words = 0;
  std::string text;
};

inline constexpr std::size_t kMaxGraveEntries = 20'000;
// Bytes, not characters: text of two-byte UTF-8 letters reaches this at 1,500,000 letters.
inline constexpr std::size_t kMaxGraveTextBytes = 3'000'000;
inline constexpr std::size_t kMaxGraveContentBytes = 12'000'000;

support::Result<GraveFile, std::string> grave_file_from_json(const nlohmann::json& value);
nlohmann::ordered_json grave_file_to_json(const GraveFile& file);
// One entry, as a whole entry travels to and from the front end.
support::Result<GraveEntry, std::string> grave_entry_from_json(const nlohmann::json& value);
nlohmann::ordered_json grave_entry_to_json(const GraveEntry& entry);
GraveSummary grave_summary(const GraveEntry& entry);
nlohmann::ordered_json grave_summary_to_json(const GraveSummary& summary);

support::Result<GraveFile, StoreError> load_graveyard(const OpenBook& book);
support::Result<void, StoreError> write_graveyard(OpenBook& book, const GraveFile& file);
support::Result<GraveEntry, StoreError> find_grave_entry(const OpenBook& book, std::string_view id);
// Hands back the whole entry, the form `put_back_grave_entry` takes, so a deletion can be undone.
support::Result<GraveEntry, StoreError> delete_grave_entry(OpenBook& book, std::string_view id);
support::Result<void, StoreError> put_back_grave_entry(OpenBook& book, const GraveEntry& entry);
// Sees one entry and no book, so `kMaxGraveEntries` can't be judged here.
support::Result<void, StoreError> check_grave_entry_size(const GraveEntry& entry);
support::Result<GraveSummary, StoreError> bury_text_worker(OpenBook& book, std::string_view from_id,
                                                           std::string_view from_title,
                                                           std::string_view text,
                                                           const nlohmann::json& content);

}  // namespace lw::store

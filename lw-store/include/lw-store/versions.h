// Saved versions: named copies of one chapter's document, one side file each
// in snapshots/, numbered across the whole book.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/chapter_files.h"
#include "lw-store/open_book.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct Snapshot {
  std::uint32_t format_version = 1;
  std::string id;
  std::uint64_t seq = 0;
  std::string created_at;
  std::string unit_id;
  std::string unit_title;
  std::string name;
  std::uint64_t words = 0;
  json::Held content;
  json::Extra extra;
};

struct VersionSummary {
  std::string id;
  std::uint64_t seq = 0;
  std::string created_at;
  std::string unit_id;
  std::string unit_title;
  std::string name;
  std::uint64_t words = 0;
};

struct RestoredVersion {
  VersionSummary automatic;  // the version of the chapter as it was
  SaveResult saved;
};

inline constexpr std::size_t kMaxVersions = 2000;
inline constexpr std::size_t kMaxVersionBytes = 12'000'000;

support::Result<Snapshot, std::string> snapshot_from_json(const nlohmann::json& value);
nlohmann::ordered_json snapshot_to_json(const Snapshot& snapshot);
VersionSummary version_summary(const Snapshot& snapshot);
nlohmann::ordered_json version_summary_to_json(const VersionSummary& summary);

// White-space runs as one blank, ends trimmed, at most 120 characters.
std::string clean_version_name(std::string_view name);

support::Result<VersionSummary, StoreError> save_unit_version(OpenBook& book,
                                                              std::string_view unit_id,
                                                              std::string_view name);
support::Result<VersionSummary, StoreError> make_version(OpenBook& book, std::string_view unit_id,
                                                         std::string_view unit_title,
                                                         std::string_view name,
                                                         const nlohmann::json& doc);
// Every readable version, ascending by `seq`.
std::vector<Snapshot> list_versions(const OpenBook& book);
support::Result<Snapshot, StoreError> read_version(const OpenBook& book, std::string_view id);
support::Result<void, StoreError> write_version(OpenBook& book, const Snapshot& snapshot);
support::Result<VersionSummary, StoreError> rename_version(OpenBook& book, std::string_view id,
                                                           std::string_view name);
support::Result<RestoredVersion, StoreError> restore_version(OpenBook& book, std::string_view id);
// Backs the version's file up and deletes it; returns the deleted version.
support::Result<Snapshot, StoreError> delete_version(OpenBook& book, std::string_view id);
support::Result<void, StoreError> restore_deleted_version(OpenBook& book, const Snapshot& snapshot);

}  // namespace lw::store

// Chapter files: each unit's rich-text document in units/<file>, read, saved
// with its backup copy, and put back from one of those copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"

#include "lw-store/open_book.h"
#include "lw-store/project_file.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

// The document every new chapter starts with, as written.
inline constexpr std::string_view kEmptyChapterDocument =
    R"({"content":[{"type":"paragraph"}],"type":"doc"})";

// Largest chapter file a save writes: 256 MiB.
inline constexpr std::size_t kMaxChapterBytes = 268'435'456;

struct SaveResult {
  std::uint64_t bytes = 0;
  bool backed_up = false;
  std::string saved_at;  // utc_timestamp of the end of the save
};

// The highest chapter number among the binder's file names, if any has one.
std::optional<std::uint32_t> max_unit_number(const std::vector<UnitRef>& units);

// A file name for a new chapter that no file in `units_dir` has: numbered
// from the binder's highest number plus 1 (computed in 64 bits) upwards.
support::Result<std::string, std::error_code> next_free_unit_file(
    const std::filesystem::path& units_dir, const std::vector<UnitRef>& units,
    std::string_view title);

// "units/" + the unit's file, without any check of the name.
support::Result<std::string, StoreError> unit_rel_path(const std::vector<UnitRef>& units,
                                                       std::string_view id);

// The unit's document as whatever JSON value the file holds.
support::Result<nlohmann::json, StoreError> read_unit_doc(const OpenBook& book,
                                                          std::string_view id);

// Checks that `doc` is a chapter document, backs up the current file under
// `policy` and writes the document compactly.
support::Result<SaveResult, StoreError> save_chapter(OpenBook& book, std::string_view id,
                                                     const nlohmann::json& doc,
                                                     const BackupPolicy& policy);

// Puts the backup copy `name` back as the unit's chapter file, after copying
// the current file.
support::Result<void, StoreError> restore_file_backup(OpenBook& book, std::string_view id,
                                                      std::string_view name);

}  // namespace lw::store

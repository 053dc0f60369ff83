// The one way side files of a book (notes, graveyard.json, saved versions,
// cover.json) are read and written: leftover temporaries cleared, a missing
// file reported as such, a newer format refused untouched, a damaged file
// replaced for that read by its newest readable backup, and every write
// preceded by a backup under the file's policy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lw-store/backups.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct SideFile {
  std::string rel;          // path relative to the book folder, e.g. "notes/n1a2b3c4d.json"
  std::string description;  // for error contexts, e.g. "a note"
};

// Entry names of a side-file folder as text (bytes that are no UTF-8 become
// U+FFFD); leftover temporaries (a leading "." and ".lwtmp-" anywhere) are
// deleted and left out, as are empty names. An unlistable folder gives none.
std::vector<std::string> list_side_folder(const std::filesystem::path& folder);

// Deletes the leftover temporaries of the single file `name` in `folder`.
void remove_file_temporaries(const std::filesystem::path& folder, std::string_view name);

// Reads a record from bytes, or says why it can't.
template <class R>
using RecordParse = std::function<support::Result<R, std::string>(std::string_view bytes)>;

namespace detail {
// Tries the file, then its backups newest first; `parse` keeps the record it
// read and returns its fault. Returns false for a missing file.
support::Result<bool, StoreError> read_side_file(
    const std::filesystem::path& book, const SideFile& file,
    const std::function<std::optional<std::string>(std::string_view)>& parse,
    const std::function<std::uint32_t()>& version);
}  // namespace detail

// The record of the file, or none when the file does not exist. A record
// whose `format_version` is 2 or more is refused as too new; backups are
// taken as they are.
template <class R>
support::Result<std::optional<R>, StoreError> read_side_file(const std::filesystem::path& book,
                                                             const SideFile& file,
                                                             const RecordParse<R>& parse) {
  std::optional<R> record;
  auto found = detail::read_side_file(
      book, file,
      [&](std::string_view bytes) -> std::optional<std::string> {
        auto r = parse(bytes);
        if (!r) return std::move(r).error();
        record = std::move(r).value();
        return std::nullopt;
      },
      [&] { return record->format_version; });
  if (!found) return support::err(std::move(found).error());
  if (!*found) return std::optional<R>();
  return record;
}

// Backs the current file up under `policy`, then writes `bytes` atomically.
// The file's folder must exist.
support::Result<void, StoreError> write_side_file(const std::filesystem::path& book,
                                                  const SideFile& file, const BackupPolicy& policy,
                                                  const std::string& bytes);

// Small helpers shared by the side-file records.
std::string timestamp_now();
// `prefix` followed by 8 random lower-case hexadecimal digits.
std::string new_id(char prefix);

}  // namespace lw::store

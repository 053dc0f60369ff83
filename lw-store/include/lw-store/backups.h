// The book's hidden backup folder: before the store overwrites or deletes a
// file of a book it copies the file's bytes into .backup/<file>/.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lw-store/store_error.h"

namespace lw::store {

struct BackupPolicy {
  std::uint64_t keep = 30;  // copies that stay after a new one; 0 counts as 1
  std::chrono::nanoseconds min_interval = std::chrono::seconds(300);  // zero: always copy
};

// The open book's policy: keep 30, at most one copy every 300 seconds.
inline constexpr BackupPolicy kDefaultBackupPolicy{30, std::chrono::seconds(300)};

// One listed copy.
struct BackupEntry {
  std::string name;  // e.g. 20250307T090501042Z.bak
  std::uint64_t bytes = 0;
  std::uint64_t modified_ms = 0;  // last-write time; 0 when it cannot be read
};

// book/.backup/ + the relative path with each "/" and "\" as "__".
std::filesystem::path backup_dir(const std::filesystem::path& book, std::string_view rel_path);

// Copies the file's current bytes under the policy; true when a copy was
// written. A missing, unreadable or empty file gives false. Fails (Io
// "creating the backup folder" or "writing a backup") only when a copy was
// due and could not be made; the caller then must not change the file.
StoreResult<bool> backup_file(const std::filesystem::path& book, std::string_view rel_path,
                              const BackupPolicy& policy);

// The copies of a file, newest first; empty when there are none or the folder
// cannot be read.
std::vector<BackupEntry> list_file_backups(const std::filesystem::path& book,
                                           std::string_view rel_path);

// The bytes of one copy. A name with "/", "\" or "..", or not ending in
// ".bak", gives InvalidInput "That backup name isn't valid."
StoreResult<std::string> read_backup(const std::filesystem::path& book, std::string_view rel_path,
                                     std::string_view name);

}  // namespace lw::store

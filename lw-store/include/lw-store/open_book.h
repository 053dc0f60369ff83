// Opening a book: the lock, the repair of what interrupted saves left
// behind, the project file (from a backup when it is damaged) and a report
// of what was found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/backups.h"
#include "lw-store/book_lock.h"
#include "lw-store/project_file.h"
#include "lw-store/store_error.h"

namespace lw::store {

// The book the application holds open; dropping it releases the lock.
struct OpenBook {
  std::filesystem::path folder;
  ProjectLock lock;
  ProjectFile project;
  BackupPolicy policy = kDefaultBackupPolicy;
};

// A temporary of an interrupted write, moved into .recovery/<stamp>/.
struct RecoveredDraft {
  std::string for_file;  // e.g. "units/0003-the-storm.json" or "project.json"
  std::string saved_as;  // ".recovery/<stamp>/<name>"
  std::uint64_t bytes = 0;
  bool valid_json = false;
};

// A unit whose chapter file cannot be used.
struct UnitProblem {
  std::string unit_id;
  std::string title;
  std::string file;     // "units/" + the unit's file
  std::string problem;  // "missing" or "damaged"
  std::optional<std::string> newest_backup;
};

struct OpenReport {
  std::optional<std::uint32_t> migrated_from;
  std::optional<std::string> restored_project_file_from;
  std::vector<RecoveredDraft> recovered_drafts;
  std::vector<UnitProblem> problems;
  std::vector<std::string> orphan_files;  // "units/<name>", ascending by bytes
};

struct OpenedBook {
  OpenBook book;
  OpenReport report;
};

// NotAProject, Locked, Io, Corrupt or FormatTooNew; on failure nothing stays
// locked.
StoreResult<OpenedBook> open_book(const std::filesystem::path& folder);

// The report as the open_project command sends it (keys in their order).
lw::json::Ordered open_report_json(const OpenReport& report);

}  // namespace lw::store

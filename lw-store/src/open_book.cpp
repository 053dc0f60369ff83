/*
 * Opens a book folder, puts right what an interrupted or damaged write left behind, and gathers
 * what was found in an OpenReport. open_book takes the lock first, then moves leftover temporaries
 * away, then reads project.json or, failing that, a backup of it. Only with a usable project does
 * it look at the chapter files, which it checks and reports on but doesn't change.
 * open_report_json turns the report into JSON for the caller.
 */
#include "lw-store/open_book.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "file_io.h"
#include "lw-json/json.h"
#include "lw-store/clock.h"
#include "lw-store/write_atomic.h"

namespace lw::store {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMarker = ".lwtmp-";

// Both tests must hold: ".ch1.json.lwtmp-7" is a temporary, "ch1.json.lwtmp-7" is not.
bool is_temporary(std::string_view name) {
  return name.starts_with('.') && name.find(kTempMarker) != std::string_view::npos;
}

// Sorted names of a folder's entries; empty when it cannot be listed.
std::vector<std::string> entry_names(const fs::path& dir) {
  // The names are collected before callers move or delete anything, so the folder doesn't change
  // under the iterator. If the listing breaks off midway, the names read so far are returned.
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Moves a file without replacing what is already there: two temporaries of
// one file found in the same opening must not overwrite each other's draft.
bool move_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes mean that the flag or the call isn't supported. Any other failure, such as a
  // target that already exists, is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace; the book is locked, so a check
  // first is enough.
  std::error_code ec;
  // symlink_status doesn't follow links, so a link that points nowhere still counts as something
  // in the way.
  if (fs::exists(fs::symlink_status(to, ec))) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Step 4: temporaries of interrupted writes in the book folder and units/
// go to .recovery/<stamp>/ under the name of the file they were meant for.
StoreResult<void> set_aside_drafts(const fs::path& folder, const std::string& stamp,
                                   std::vector<RecoveredDraft>& found) {
  const std::string recovery_rel = ".recovery/" + stamp;
  // The empty string stands for the book folder itself. Both places share one recovery folder per
  // opening.
  for (const char* sub : {"", "units"}) {
    fs::path dir = *sub ? folder / sub : folder;
    for (const std::string& entry : entry_names(dir)) {
      if (!is_temporary(entry)) continue;
      std::string_view name = entry;
      // ".ch1.json.lwtmp-7" loses its leading dot and then everything from the marker on, which
      // leaves "ch1.json".
      name.remove_prefix(name.find_first_not_of('.'));
      name = name.substr(0, name.find(kTempMarker));
      if (name.empty()) continue;  // nothing to say what it was for

      fs::path temp = dir / entry;
      // Read before the move, while it is still at this path. A temporary that can't be read is
      // set aside all the same, reported with size 0 and as invalid JSON.
      auto bytes = detail::read_file(temp);
      std::uint64_t size = bytes.ok() ? bytes->size() : 0;
      bool valid = bytes.ok() && lw::json::is_valid(*bytes);

      std::error_code ec;
      // Created only once there is a draft to move, so an ordinary opening leaves no empty folder.
      fs::create_directories(folder / recovery_rel, ec);
      if (ec) return support::err(store_io_error("creating the recovery folder", ec));
      // If the name is already taken, the temporary stays where it is and isn't reported; the next
      // opening comes across it again.
      if (!move_no_replace(temp, folder / recovery_rel / std::string(name))) continue;

      // For a draft from units/ the report names "units/ch1.json", while the saved copy lies
      // directly in the recovery folder as "ch1.json".
      std::string for_file = *sub ? std::string(sub) + "/" + std::string(name) : std::string(name);
      found.push_back({for_file, recovery_rel + "/" + std::string(name), size, valid});
    }
  }
  return {};
}

// Step 5: an interrupted backup is only a copy; its temporary goes.
void delete_backup_temporaries(const fs::path& folder) {
  // Looks exactly one folder deep, at the entries of each subfolder of .backup. A failed removal
  // is ignored and doesn't stop the opening.
  fs::path backups = folder / ".backup";
  for (const std::string& sub : entry_names(backups)) {
    fs::path dir = backups / sub;
    for (const std::string& entry : entry_names(dir)) {
      std::error_code ec;
      if (is_temporary(entry)) fs::remove(dir / entry, ec);
    }
  }
}

// A unit's file comes from project.json; one that names anything but a
// plain file inside units/ is not followed.
bool plain_file_name(std::string_view name) {
  // The length 3 is given because the set ends in a NUL character, at which a plain C string would
  // stop.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

StoreResult<OpenedBook> open_book(const fs::path& folder) {
  std::error_code ec;
  const fs::path project_path = folder / "project.json";
  // A folder without project.json still counts as a book if backups of that file exist, because it
  // can be restored from them.
  if (!fs::is_regular_file(project_path, ec) && list_file_backups(folder, "project.json").empty())
    return support::err(not_a_project(folder.string()));

  // Taken before the first change to the folder. Failing to get it ends the opening with nothing
  // touched.
  LW_TRY(ProjectLock lock, lock_project(folder));
  const std::string stamp = backup_stamp(now_ms());
  OpenReport report;

  LW_TRY_VOID(set_aside_drafts(folder, stamp, report.recovered_drafts));
  delete_backup_temporaries(folder);

  std::optional<ProjectRead> read;
  // Keeps the reason why project.json itself failed. That is the error returned if no backup helps
  // either.
  StoreError first_error;
  auto bytes = detail::read_file(project_path);
  if (!bytes.ok()) {
    first_error = store_io_error("reading project.json", bytes.error());
  } else {
    auto parsed = read_project_json(*bytes);
    if (parsed.ok()) {
      read = std::move(parsed).value();
      if (read->migrated_from) {
        // Keeps the bytes as they were before migration, since project.json is rewritten further
        // down. Migrating from version 2 gives "project.json.v2.bak". A failure here doesn't stop
        // the opening.
        std::string name = "project.json.v" + std::to_string(*read->migrated_from) + ".bak";
        (void)write_atomic(folder / name, *bytes);
      }
    } else if (parsed.error().kind == StoreErrorKind::FormatTooNew) {
      // A file from a newer format isn't damaged. Falling back to a backup here would replace it
      // with older data, so the opening stops.
      return support::err(std::move(parsed).error());
    } else {
      first_error = std::move(parsed).error();
    }
  }

  bool from_copy = false;
  if (!read) {
    // Takes the first copy that can be both read and parsed, and passes over the others without
    // reporting them.
    for (const BackupEntry& copy : list_file_backups(folder, "project.json")) {
      auto copy_bytes = read_backup(folder, "project.json", copy.name);
      if (!copy_bytes.ok()) continue;
      auto parsed = read_project_json(*copy_bytes);
      if (!parsed.ok()) continue;
      read = std::move(parsed).value();
      from_copy = true;
      report.restored_project_file_from = copy.name;
      break;
    }
    if (!read) return support::err(std::move(first_error));
    // Moves the unusable file aside under a stamped name, so that the restored one doesn't
    // overwrite it. There is nothing to move if the file was missing.
    if (fs::exists(fs::symlink_status(project_path, ec))) {
      fs::path aside = folder / ("project.json.damaged-" + backup_stamp(now_ms()));
      (void)move_no_replace(project_path, aside);
    }
  }
  report.migrated_from = read->migrated_from;

  // The lock moves into the book and is held as long as the book keeps it. The report is moved
  // too, so later findings must go to opened.report and not to `report`.
  OpenedBook opened{
      OpenBook{folder, std::move(lock), std::move(read->project), kDefaultBackupPolicy},
      std::move(report)};
  OpenBook& book = opened.book;
  // An ordinary opening doesn't rewrite project.json; only a migrated or restored project has to
  // reach the disk.
  if (opened.report.migrated_from || from_copy) {
    LW_TRY_VOID(write_project_json(book));
  }

  std::set<std::string, std::less<>> named;
  for (const UnitRef& unit : book.project.units) {
    // Added before the file is checked, so a damaged chapter isn't listed as an orphan as well.
    named.insert(unit.file);
    std::string rel = "units/" + unit.file;
    std::string problem;
    // A name that isn't plain is reported as missing without being joined to a path, and no
    // backups are looked up for it.
    if (!plain_file_name(unit.file)) {
      problem = "missing";
    } else {
      auto unit_bytes = detail::read_file(folder / "units" / unit.file);
      if (!unit_bytes.ok())
        problem = "missing";
      else if (!lw::json::is_valid(*unit_bytes))
        problem = "damaged";
    }
    if (problem.empty()) continue;
    std::optional<std::string> newest;
    if (plain_file_name(unit.file)) {
      auto copies = list_file_backups(folder, rel);
      // The front entry is taken as the newest. It is only reported; the chapter isn't restored
      // here.
      if (!copies.empty()) newest = copies.front().name;
    }
    opened.report.problems.push_back({unit.id, unit.title, rel, problem, newest});
  }

  // JSON files in units/ that no chapter of the project names. They are reported and left in
  // place.
  for (const std::string& entry : entry_names(folder / "units"))
    if (entry.ends_with(".json") && !named.contains(entry))
      opened.report.orphan_files.push_back("units/" + entry);
  return opened;
}

lw::json::Ordered open_report_json(const OpenReport& r) {
  using lw::json::Ordered;
  Ordered o = Ordered::object();
  // A default Ordered is null, so an absent value still has its key and readers can rely on the
  // same set of keys in each report.
  o["migratedFrom"] = r.migrated_from ? Ordered(*r.migrated_from) : Ordered();
  o["restoredProjectFileFrom"] =
      r.restored_project_file_from ? Ordered(*r.restored_project_file_from) : Ordered();
  Ordered drafts = Ordered::array();
  for (const RecoveredDraft& d : r.recovered_drafts) {
    Ordered j = Ordered::object();
    j["forFile"] = d.for_file;
    j["savedAs"] = d.saved_as;
    j["bytes"] = d.bytes;
    j["validJson"] = d.valid_json;
    drafts.push_back(std::move(j));
  }
  o["recoveredDrafts"] = std::move(drafts);
  Ordered problems = Ordered::array();
  for (const UnitProblem& p : r.problems) {
    Ordered j = Ordered::object();
    j["unitId"] = p.unit_id;
    j["title"] = p.title;
    j["file"] = p.file;
    j["problem"] = p.problem;
    j["newestBackup"] = p.newest_backup ? Ordered(*p.newest_backup) : Ordered();
    problems.push_back(std::move(j));
  }
  o["problems"] = std::move(problems);
  Ordered orphans = Ordered::array();
  for (const std::string& f : r.orphan_files) orphans.push_back(f);
  o["orphanFiles"] = std::move(orphans);
  return o;
}

}  // namespace lw::store

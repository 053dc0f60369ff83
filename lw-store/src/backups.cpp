/*
 * Keeps earlier copies of a book's files, each file with a folder of its own under ".backup".
 * backup_file copies the current contents before a caller overwrites them, unless the newest copy
 * is too recent, and then deletes surplus copies. The copies are named by time stamp and listed by
 * name in descending order, and both the interval check and the pruning depend on that order.
 */
#include "lw-store/backups.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "file_io.h"
#include "lw-store/clock.h"
#include "lw-store/write_atomic.h"

namespace lw::store {
namespace fs = std::filesystem;

namespace {

// A failed stat or a time before 1970 gives 0, so such a copy looks very old to the interval
// check.
std::uint64_t modified_ms_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec / 1000000);
}

// A copy's last-write time is set to the instant its name carries, so that
// name and time agree even when the store's clock is not the system's.
void set_modified_ms(const fs::path& p, std::uint64_t ms) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(ms / 1000);
  // 12345 ms becomes 12 s and 345000000 ns.
  times[0].tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  times[1] = times[0];
  (void)::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

}  // namespace

// Separators are flattened, so "units/0003-intro.json" has its copies in
// ".backup/units__0003-intro.json/".
fs::path backup_dir(const fs::path& book, std::string_view rel_path) {
  std::string name;
  for (char c : rel_path) {
    if (c == '/' || c == '\\')
      name += "__";
    else
      name.push_back(c);
  }
  return book / ".backup" / name;
}

StoreResult<bool> backup_file(const fs::path& book, std::string_view rel_path,
                              const BackupPolicy& policy) {
  auto bytes = detail::read_file(book / fs::path(std::string(rel_path)));
  // An unreadable or empty file is no error: there is nothing worth keeping, and the caller's save
  // can go on.
  if (!bytes.ok() || bytes->empty()) return false;

  std::uint64_t now = now_ms();
  auto existing = list_file_backups(book, rel_path);
  if (!existing.empty()) {
    std::uint64_t newest = existing.front().modified_ms;
    // If the clock was set back, plain subtraction would wrap to a huge number; 0 counts as too
    // recent unless min_interval is zero.
    std::uint64_t since_ms = now > newest ? now - newest : 0;
    if (std::chrono::milliseconds(since_ms) < policy.min_interval) return false;
  }

  fs::path dir = backup_dir(book, rel_path);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return support::err(store_io_error("creating the backup folder", ec));

  fs::path copy = dir / (backup_stamp(now) + ".bak");
  auto written = write_atomic(copy, *bytes);
  if (!written.ok()) return support::err(store_io_error("writing a backup", written.error()));
  set_modified_ms(copy, now);

  // At least one copy stays even when policy.keep is 0. With keep 3 and five copies, indexes 3 and
  // 4 are removed; a failed removal is ignored.
  std::uint64_t keep = std::max<std::uint64_t>(policy.keep, 1);
  auto all = list_file_backups(book, rel_path);
  for (std::size_t i = keep; i < all.size(); ++i) fs::remove(dir / all[i].name, ec);
  return true;
}

std::vector<BackupEntry> list_file_backups(const fs::path& book, std::string_view rel_path) {
  std::vector<BackupEntry> out;
  fs::path dir = backup_dir(book, rel_path);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A folder that doesn't exist yet means no copies, which lets backup_file make the first one.
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!name.ends_with(".bak")) continue;
    std::error_code size_ec;
    std::uintmax_t size = it->file_size(size_ec);
    if (size_ec) continue;
    out.push_back({name, static_cast<std::uint64_t>(size), modified_ms_of(it->path())});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const BackupEntry& a, const BackupEntry& b) { return a.name > b.name; });
  return out;
}

StoreResult<std::string> read_backup(const fs::path& book, std::string_view rel_path,
                                     std::string_view name) {
  // The name is joined to a path, so it must be a plain ".bak" file name that can't lead out of
  // the backup folder.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos ||
      !name.ends_with(".bak"))
    return support::err(invalid_input("That backup name isn't valid."));
  auto bytes = detail::read_file(backup_dir(book, rel_path) / std::string(name));
  if (!bytes.ok()) return support::err(store_io_error("reading a backup", bytes.error()));
  return std::move(bytes).value();
}

}  // namespace lw::store

/*
 * Reads and writes a book's side files, and lists folders while clearing out leftover temporary
 * files. A read turns to the backups only when the file exists but doesn't parse; a write backs up
 * the present file before replacing it atomically.
 */
#include "lw-store/side_file.h"

#include "file_io.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/write_atomic.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMark = ".lwtmp-";

std::string shown_name(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) text::append_utf8(out, text::next_scalar(raw, pos));
  return out;
}

}  // namespace

// A folder that is missing or can't be opened gives an empty list. Names come in the directory's
// own order, which is unspecified, so a caller that needs an order must sort.
std::vector<std::string> list_side_folder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string raw = it->path().filename().string();
    if (raw.empty()) continue;
    // Both tests must hold: .a.lwtmp-1 is removed, while a.lwtmp-1 is listed like any other name.
    if (raw.front() == '.' && raw.find(kTempMark) != std::string::npos) {
      std::error_code ignored;
      // A failed removal is ignored, and the entry stays out of the list either way.
      fs::remove(it->path(), ignored);
      continue;
    }
    names.push_back(shown_name(raw));
  }
  return names;
}

void remove_file_temporaries(const fs::path& folder, std::string_view name) {
  // For a.json the two patterns match a.json.lwtmp-7 and .a.json.lwtmp-7; in the second, the last
  // dot of the prefix is also the first character of the mark.
  const std::string direct = std::string(name) + std::string(kTempMark);
  const std::string dotted = "." + std::string(name) + ".";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  // Removal waits until the walk is over, so the folder doesn't change under the iterator.
  std::vector<fs::path> doomed;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string entry = it->path().filename().string();
    if (entry.starts_with(direct) ||
        (entry.starts_with(dotted) && entry.find(kTempMark) != std::string::npos)) {
      doomed.push_back(it->path());
    }
  }
  for (const auto& p : doomed) {
    std::error_code ignored;
    fs::remove(p, ignored);
  }
}

namespace detail {

// Returns true once parse has accepted the file or a backup, and false if the file doesn't exist.
// The parse callback returns a fault text, or nothing on success, and has to keep the parsed
// result itself; version is asked only after the file itself has parsed.
support::Result<bool, StoreError> read_side_file(
    const fs::path& book, const SideFile& file,
    const std::function<std::optional<std::string>(std::string_view)>& parse,
    const std::function<std::uint32_t()>& version) {
  auto bytes = detail::read_file(book / file.rel);
  if (!bytes) {
    // A missing file is a normal answer, and its backups are not consulted.
    if (bytes.error() == std::errc::no_such_file_or_directory) return false;
    return support::err(store_io_error("reading " + file.description, bytes.error()));
  }
  const std::optional<std::string> fault = parse(*bytes);
  if (!fault) {
    const std::uint32_t v = version();
    // A newer format is refused as it stands: an older backup would silently
    // drop what the newer version wrote.
    if (v >= 2) return support::err(format_too_new(v, 1));
    return true;
  }
  // The first backup that can be read and parsed wins, in the order the list gives. The damaged
  // file on disk is left as it is.
  for (const BackupEntry& backup : list_file_backups(book, file.rel)) {
    auto copy = read_backup(book, file.rel, backup.name);
    if (copy && !parse(*copy)) return true;
  }
  // Reports what was wrong with the file itself, not with the backups tried after it.
  return support::err(corrupt(file.rel, *fault));
}

}  // namespace detail

support::Result<void, StoreError> write_side_file(const fs::path& book, const SideFile& file,
                                                  const BackupPolicy& policy,
                                                  const std::string& bytes) {
  LW_TRY_VOID(backup_file(book, file.rel, policy));
  auto written = write_atomic(book / file.rel, bytes);
  if (!written) return support::err(store_io_error("saving " + file.description, written.error()));
  return {};
}

std::string timestamp_now() { return utc_timestamp(now_ms()); }

std::string new_id(char prefix) { return std::string(1, prefix) + random_id(8); }

}  // namespace lw::store

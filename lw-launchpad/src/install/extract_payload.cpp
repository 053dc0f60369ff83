/*
 * Unpacks the installer's archive into the install folder, replacing files one at a time. A first
 * pass checks the header and name of each entry before the folder is even made; a second writes
 * each file to a temporary beside its target and renames it into place. The result lists the
 * written files as relative paths in archive order, without folders. An error stops the work but
 * leaves files already replaced as they are.
 */
#include "lw-launchpad/extract_payload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>

#include "lw-launchpad/zip_reader.h"
#include "folder_lock.h"
#include "write_all.h"

namespace lw::launchpad {
namespace fs = std::filesystem;

// The temporary lies in the target's own folder, so the rename stays within one file system.
// LICENSE.txt gives LICENSE.part, and .profile gives .profile.part because a leading dot starts no
// extension. Names that differ only in extension share a temporary, which works because each file
// is renamed before the next is begun.
fs::path temporary_path(const fs::path& target) {
  const std::string file = target.filename().string();
  const std::size_t dot = file.rfind('.');
  std::string stem = file;
  if (dot != std::string::npos && dot != 0 && file != "..") stem = file.substr(0, dot);
  return target.parent_path() / (stem + ".part");
}

// Copying fills the range 0 to 80 and leaves the rest to the later steps: 50 of 200 bytes give 20.
// The 128-bit product cannot overflow, and more bytes than announced stay at 80.
std::uint8_t copy_percent(std::uint64_t written, std::uint64_t total) {
  if (total == 0) total = 1;
  if (written >= total) return 80;
  return static_cast<std::uint8_t>(static_cast<unsigned __int128>(written) * 80 / total);
}

support::Result<void, InstallError> replace_file(const fs::path& temporary, const fs::path& target) {
  // Linux lets a running program's file be replaced, so the refusal that
  // keeps a running application intact is asked for here.
  if (in_use_as_program(target)) {
    ::unlink(temporary.c_str());
    return support::err(InstallError::app_running());
  }
  if (::rename(temporary.c_str(), target.c_str()) == 0) return {};
  // Second attempt: remove what stands in the way, then rename again. lstat looks at a link
  // itself, so a dangling one is found too; when nothing is there, the unlink is skipped.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && ::unlink(target.c_str()) != 0) {
    // Saved first, because the unlink below may overwrite errno.
    const int e = errno;
    ::unlink(temporary.c_str());
    return support::err(InstallError::disk(system_error_text(e)));
  }
  if (::rename(temporary.c_str(), target.c_str()) == 0) return {};
  const int e = errno;
  ::unlink(temporary.c_str());
  return support::err(InstallError::disk(system_error_text(e)));
}

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

support::Result<std::vector<std::string>, InstallError> extract_payload(
    std::span<const std::uint8_t> payload, const fs::path& folder, const ProgressSink& sink) {
  return extract_payload_with(payload, folder, sink, [] {});
}

support::Result<std::vector<std::string>, InstallError> extract_payload_with(
    std::span<const std::uint8_t> payload, const fs::path& folder, const ProgressSink& sink,
    const std::function<void()>& folder_made) {
  auto opened = ZipArchive::open(payload);
  // A damaged archive and an empty one give the same answer; the reader's own error text is
  // dropped.
  if (!opened || opened->size() == 0) return support::err(InstallError::no_payload());
  const ZipArchive& zip = *opened;

  std::vector<std::string> paths;
  paths.reserve(zip.size());
  for (std::size_t i = 0; i < zip.size(); ++i) {
    // Opening an entry checks its header only. Damaged data shows up in the second pass, when
    // earlier files may already be in place.
    auto entry = zip.entry(i);
    if (!entry) return support::err(InstallError::disk(std::move(entry).error()));
    auto safe = safe_relative_path(zip.record(i).name);
    if (!safe) return support::err(InstallError::disk("the installer's file list is not safe"));
    // Folders are kept here as well, so that paths[i] matches record i.
    paths.push_back(std::move(*safe));
  }

  if (int e = make_folders(folder.string()); e != 0)
    return support::err(InstallError::disk(system_error_text(e)));
  folder_made();

  std::uint64_t total = 0;
  for (std::size_t i = 0; i < zip.size(); ++i)
    if (zip.entry(i)) total += zip.record(i).size;
  if (total == 0) total = 1;

  const mode_t mask = process_umask();
  std::uint64_t written = 0;
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < zip.size(); ++i) {
    auto entry = zip.entry(i);
    if (!entry) return support::err(InstallError::disk(std::move(entry).error()));
    const ZipRecord& record = zip.record(i);
    if (record.is_folder()) continue;
    const fs::path target = folder / paths[i];
    if (target.has_parent_path())
      if (int e = make_folders(target.parent_path().string()); e != 0)
        return support::err(InstallError::disk(system_error_text(e)));
    // The stored Unix mode decides only whether the file may run; no other
    // bit (setuid and the like) of an archive is ever applied.
    const auto stored = record.unix_mode();
    // fchmod ignores the umask, so it is applied by hand: 0755 under a umask of 077 becomes 0700.
    const mode_t mode = ((stored && (*stored & 0111) != 0) ? 0755 : 0644) & ~mask;
    const fs::path temporary = temporary_path(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return support::err(InstallError::disk(system_error_text(errno)));
    FileCloser closer{fd};
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    for (;;) {
      auto got = entry->read(std::span(buffer.get(), kBufferSize));
      // The checksum is compared at the end of the data, so a mismatch returns here, before the
      // target is replaced.
      if (!got) return support::err(InstallError::disk(std::move(got).error()));
      if (*got == 0) break;
      if (auto w = write_all(fd, buffer.get(), *got); !w)
        return support::err(InstallError::disk(std::move(w).error()));
      written += *got;
      if (sink) sink(Progress{copy_percent(written, total), kStepCopy});
    }
    buffer.reset();
    // A file truncated from an earlier run keeps its old mode unless told.
    if (::fchmod(fd, mode) != 0) return support::err(InstallError::disk(system_error_text(errno)));
    // Closed before the rename, because close can still report a failed write.
    if (int e = closer.close(); e != 0) return support::err(InstallError::disk(system_error_text(e)));
    LW_TRY_VOID(replace_file(temporary, target));
    listed.push_back(paths[i]);
  }
  return listed;
}

}  // namespace lw::launchpad

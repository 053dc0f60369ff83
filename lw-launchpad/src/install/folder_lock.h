// An exclusive lock on the install folder's own descriptor, so that two
// installer processes on one folder take turns instead of sharing the
// temporary files. No lock file is made.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lw-launchpad/install_error.h"
#include "support/result.h"

namespace lw::launchpad {

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FolderLock& operator=(FolderLock&& o) noexcept;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Waits for the lock. A folder that cannot be opened, or a file system
  // that refuses flock (some network ones), gives no lock and the work goes on.
  static FolderLock take(const std::filesystem::path& folder);

 private:
  int fd_ = -1;
};

// Extraction that calls `folder_made` once the install folder exists, before
// anything is written into it.
support::Result<std::vector<std::string>, InstallError> extract_payload_with(
    std::span<const std::uint8_t> payload, const std::filesystem::path& folder,
    const ProgressSink& sink, const std::function<void()>& folder_made);

}  // namespace lw::launchpad

// The exclusive lock one running application holds on an open book: flock on
// the book's .lock file, per open file description, so a second opening in
// the same process is refused as well as one in another process.
#pragma once

#include <filesystem>

#include "lw-store/store_error.h"

namespace lw::store {

class ProjectLock {
 public:
  ProjectLock() = default;
  ProjectLock(int fd, std::filesystem::path info_path)
      : fd_(fd), info_path_(std::move(info_path)) {}
  ProjectLock(ProjectLock&& other) noexcept;
  ProjectLock& operator=(ProjectLock&& other) noexcept;
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;
  // Deletes .lock-info (a failure is ignored) and closes the handle, which
  // releases the lock. The .lock file stays.
  ~ProjectLock();

  bool held() const { return fd_ >= 0; }
  const std::filesystem::path& info_path() const { return info_path_; }

 private:
  void release();
  int fd_ = -1;
  std::filesystem::path info_path_;
};

// Opens (creating, never truncating) folder/.lock and locks it without
// waiting; writes .lock-info ("pid=<pid>\nsince=<utc time>\n"). Fails with
// Locked when another holder has it, or Io ("opening the project lock",
// "locking the project").
StoreResult<ProjectLock> lock_project(const std::filesystem::path& folder);

}  // namespace lw::store

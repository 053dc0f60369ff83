/*
 * Holds an exclusive flock on the book folder's ".lock" file for as long as a ProjectLock lives,
 * so a second attempt to open the book fails at once instead of waiting. ".lock-info" beside it
 * only tells who holds the lock and since when; it is removed on release, while ".lock" stays.
 */
#include "lw-store/book_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lw-store/clock.h"

namespace lw::store {

ProjectLock::ProjectLock(ProjectLock&& other) noexcept
    : fd_(other.fd_), info_path_(std::move(other.info_path_)) {
  other.fd_ = -1;
}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
  if (this != &other) {
    // Gives up the lock held so far, whose descriptor would otherwise leak.
    release();
    fd_ = other.fd_;
    info_path_ = std::move(other.info_path_);
    other.fd_ = -1;
  }
  return *this;
}

ProjectLock::~ProjectLock() { release(); }

void ProjectLock::release() {
  // -1 marks an object that was moved from or released, so release may run repeatedly.
  if (fd_ < 0) return;
  (void)::unlink(info_path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

StoreResult<ProjectLock> lock_project(const std::filesystem::path& folder) {
  std::filesystem::path lock_path = folder / ".lock";
  // O_CLOEXEC: a program the application starts must not inherit the lock.
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return support::err(store_io_error("opening the project lock", errno_code(errno)));
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return support::err(locked(folder.string()));
    return support::err(store_io_error("locking the project", errno_code(e)));
  }

  std::filesystem::path info = folder / ".lock-info";
  std::string text =
      "pid=" + std::to_string(::getpid()) + "\nsince=" + utc_timestamp(now_ms()) + "\n";
  int info_fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Failure is ignored: the flock alone decides.
  if (info_fd >= 0) {
    (void)!::write(info_fd, text.data(), text.size());
    ::close(info_fd);
  }
  return ProjectLock(fd, info);
}

}  // namespace lw::store

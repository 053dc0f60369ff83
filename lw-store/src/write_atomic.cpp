// POSIX form of the atomic write: O_EXCL creation, fsync of the file before
// the rename and of the folder after it, so that after a crash the target
// holds either all of the old bytes or all of the new ones.
#include "lw-store/write_atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "lw-store/ids.h"
#include "lw-store/store_error.h"

namespace lw::store {
namespace {

std::atomic<bool> g_has_hooks{false};
std::mutex g_hooks_mutex;
std::shared_ptr<const WriteAtomicHooks> g_hooks;

std::shared_ptr<const WriteAtomicHooks> current_hooks() {
  if (!g_has_hooks.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(g_hooks_mutex);
  return g_hooks;
}

int injected(const std::shared_ptr<const WriteAtomicHooks>& hooks, WriteStep step,
             const std::filesystem::path& target) {
  return hooks && hooks->fault ? hooks->fault(step, target) : 0;
}

// A target still in use by someone else may free itself shortly; on this
// platform that shows as a denied permission or a busy file.
bool worth_retrying(int e) { return e == EACCES || e == EPERM || e == EBUSY || e == ETXTBSY; }

constexpr int kRenameAttempts = 7;
constexpr int kFirstWaitMs = 15;

int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// After the rename the new bytes are in place; flushing the folder makes the
// rename itself survive a power cut. Some file systems cannot flush a
// folder, and the write has happened, so a failure here is not reported.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target,
                                       std::string_view suffix) {
  std::string name = target.filename().string();
  if (name.empty()) name = "file";
  return target.parent_path() / ("." + name + ".lwtmp-" + std::string(suffix));
}

support::Result<void, std::error_code> write_atomic(const std::filesystem::path& target,
                                                    std::string_view bytes) {
  auto hooks = current_hooks();
  const std::filesystem::path temp = atomic_temp_path(target, random_id(8));

  if (int e = injected(hooks, WriteStep::Create, target)) return support::err(errno_code(e));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return support::err(errno_code(errno));

  auto give_up = [&](int e, bool open) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return support::err(errno_code(e));
  };

  int e = injected(hooks, WriteStep::Write, target);
  if (!e) e = write_all(fd, bytes);
  if (e) return give_up(e, true);
  e = injected(hooks, WriteStep::Flush, target);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (e) return give_up(e, true);
  if (::close(fd) != 0) return give_up(errno, false);

  int wait_ms = kFirstWaitMs;
  for (int attempt = 1;; ++attempt) {
    e = injected(hooks, WriteStep::Rename, target);
    if (!e && ::rename(temp.c_str(), target.c_str()) != 0) e = errno;
    if (!e) break;
    if (!worth_retrying(e) || attempt == kRenameAttempts) return give_up(e, false);
    if (hooks && hooks->sleep)
      hooks->sleep(std::chrono::milliseconds(wait_ms));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    wait_ms *= 2;
  }
  sync_folder(target.parent_path());
  return {};
}

void set_write_atomic_hooks_for_testing(WriteAtomicHooks hooks) {
  std::lock_guard lock(g_hooks_mutex);
  bool any = hooks.fault || hooks.sleep;
  g_hooks = any ? std::make_shared<const WriteAtomicHooks>(std::move(hooks)) : nullptr;
  g_has_hooks.store(any, std::memory_order_release);
}

}  // namespace lw::store

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "lw-launchpad/extract_payload.h"

namespace lw::launchpad {

bool in_use_as_program(const std::filesystem::path& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const int proc_fd = ::dirfd(proc);
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (const dirent* d = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(d->d_name[0]))) continue;
    if (self == d->d_name) continue;
    char exe[300];
    std::snprintf(exe, sizeof exe, "%s/exe", d->d_name);
    struct stat st {};
    // Another user's process answers EACCES and a kernel thread ENOENT: neither runs our file.
    if (::fstatat(proc_fd, exe, &st, 0) != 0) continue;
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace lw::launchpad

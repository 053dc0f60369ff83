/*
 * Finds out whether a file is being run, by comparing its device and inode with those behind each
 * process's exe link in /proc. Names play no part, so a program started through another link to
 * the same file still matches. One query walks /proc afresh; a scan keeps a snapshot for repeated
 * questions.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "lw-launchpad/extract_payload.h"

namespace lw::launchpad {

namespace {

// Calls `seen` with the program file of every other process until it answers true.
template <class F>
void each_running_program(F seen) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  const int proc_fd = ::dirfd(proc);
  const std::string self = std::to_string(::getpid());
  while (const dirent* d = ::readdir(proc)) {
    // Only the entries named by a number are processes.
    if (!std::isdigit(static_cast<unsigned char>(d->d_name[0]))) continue;
    if (self == d->d_name) continue;
    char exe[300];
    std::snprintf(exe, sizeof exe, "%s/exe", d->d_name);
    struct stat st {};
    // Another user's process answers EACCES and a kernel thread ENOENT: neither runs our file.
    if (::fstatat(proc_fd, exe, &st, 0) != 0) continue;
    if (seen(st)) break;
  }
  ::closedir(proc);
}

}  // namespace

bool in_use_as_program(const std::filesystem::path& path) {
  struct stat target {};
  // A path that cannot be examined, such as a missing file, counts as not in use.
  if (::stat(path.c_str(), &target) != 0) return false;
  bool found = false;
  each_running_program([&](const struct stat& st) {
    found = st.st_dev == target.st_dev && st.st_ino == target.st_ino;
    return found;
  });
  return found;
}

// Programs started after the scan are not in it. The sort is what lets runs() use a binary search.
RunningPrograms RunningPrograms::scan() {
  RunningPrograms r;
  each_running_program([&](const struct stat& st) {
    r.files_.emplace_back(st.st_dev, st.st_ino);
    return false;
  });
  std::sort(r.files_.begin(), r.files_.end());
  return r;
}

bool RunningPrograms::runs(const std::filesystem::path& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return std::binary_search(files_.begin(), files_.end(),
                            std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino));
}

}  // namespace lw::launchpad

// File helpers the install steps share: whole writes, folders with their
// parents, the process's umask.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

namespace lw::launchpad {

// Writes all `size` bytes, again after EINTR and short writes; a write that
// takes 0 bytes fails with "failed to write whole buffer".
support::Result<void, std::string> write_all(int fd, const void* data, std::size_t size);

// mkdir for `path` and every missing parent; a folder that exists is no
// error. Gives 0 or the errno of the first failure.
int make_folders(const std::string& path);

// The umask, read without changing it (from /proc/self/status).
mode_t process_umask();

// Closes its descriptor once: explicitly, to see the error, or when it goes.
struct FileCloser {
  int fd = -1;
  int close();  // 0 or the errno
  ~FileCloser();
  FileCloser(int f) : fd(f) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
};

}  // namespace lw::launchpad

namespace lw::launchpad {

// Writes `bytes` to `target` through its temporary file beside it (the
// ".part" name), with `mode` less the umask, then renames it into place; the
// target's folder is made with its parents. Fails with the system error text.
support::Result<void, std::string> write_file_replacing(const std::string& target,
                                                        std::string_view bytes, mode_t mode);

// The same with the bytes of the file `source`, read while the temporary is
// written: a running program's own file can be its source and its target.
support::Result<void, std::string> copy_file_replacing(const std::string& source,
                                                       const std::string& target, mode_t mode);

}  // namespace lw::launchpad

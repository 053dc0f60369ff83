/*
 * Reads a whole file into memory through POSIX calls and returns its bytes or the system error.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lw-store/store_error.h"

namespace lw::store::detail {

support::Result<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::err(errno_code(errno));
  struct stat st {};
  // Opening a directory for reading succeeds, so it is turned away here with a clear error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return support::err(errno_code(EISDIR));
  }
  std::string out;
  // The size is only a hint for the buffer; the loop reads on until read returns 0.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may change errno.
      int e = errno;
      ::close(fd);
      return support::err(errno_code(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace lw::store::detail
